// The clip maker's side in its worker (src/app/web_clip_main.cpp is the rest): the page
// posts { id, recording, tail, from, to } and hears back { id, gif } (the GIF's bytes)
// or { id, error }; or it posts { id, verify, name } (a recording's bytes, web/verify.js)
// and hears back { id, verdict } (src/app/web_verify.cpp). Jobs that come while the
// module is still loading wait for it.

(function () {
  'use strict';

  var waiting = [];
  var ready = false;

  // A string as a C string in the module's memory; the caller frees it.
  function cString(text) {
    var size = lengthBytesUTF8(text) + 1;
    var at = _malloc(size);
    stringToUTF8(text, at, size);
    return at;
  }

  function verify(job) {
    var at = _malloc(job.verify.length + 1);
    var name = cString(job.name);
    try {
      HEAPU8.set(job.verify, at);
      postMessage({ id: job.id, verdict: UTF8ToString(_moxylVerify(at, job.verify.length, name)) });
    } catch (e) {
      postMessage({ id: job.id, error: 'the verifier stopped: ' + e });
    } finally {
      _free(at);
      _free(name);
    }
  }

  function make(job) {
    if (job.verify) {
      verify(job);
      return;
    }
    var recording = cString(job.recording);
    var tail = cString(job.tail);
    var ok;
    try {
      ok = _moxylMakeClip(recording, tail, job.from, job.to);
    } catch (e) {
      // A throw that left the program (it reports its own errors through the result).
      postMessage({ id: job.id, error: 'the clip maker stopped: ' + e });
      return;
    } finally {
      _free(recording);
      _free(tail);
    }
    var at = _moxylClipData();
    var size = _moxylClipSize();
    if (ok) {
      var gif = HEAPU8.slice(at, at + size);
      postMessage({ id: job.id, gif: gif }, [gif.buffer]);
    } else {
      postMessage({ id: job.id, error: UTF8ToString(at, size) });
    }
  }

  Module.onRuntimeInitialized = function () {
    ready = true;
    var jobs = waiting;
    waiting = [];
    jobs.forEach(make);
  };
  Module.onAbort = function (what) {
    var jobs = waiting;
    waiting = [];
    jobs.forEach(function (job) { postMessage({ id: job.id, error: 'the clip maker stopped: ' + what }); });
  };
  // Its own words go to the page's console, not the game's text screen.
  Module.print = function (line) { console.log(line); };
  Module.printErr = function (line) { console.warn(line); };

  self.onmessage = function (event) {
    if (ready) make(event.data);
    else waiting.push(event.data);
  };
})();
