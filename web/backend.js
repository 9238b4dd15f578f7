// The page's half of the browser back end (src/platform/web_backend.cpp calls it):
// the canvas, the keys (web/input.js), the bell, the retrace clock's wait and its
// pause, the data files (web/storage.js) and the clip of a run (made in a worker). It
// runs inside the game's module, so FS is at hand; the words on the page itself belong
// to index.html (window.moxylPage).

Module.moxylWeb = (function () {
  'use strict';

  var page = window.moxylPage;
  var input = Module.moxylInput;
  var files = Module.moxylFiles;
  var WIDTH = 800;
  var HEIGHT = 600;
  var BELL_HZ = 800;
  var BELL_SECONDS = 0.25;

  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var running = true;
  var audio = null;
  var bellEnds = 0;
  var presented = 0;
  var bells = 0;
  var sounded = 0;

  // --- The bell: a short square tone, as from a PC speaker ---------------------

  // Browsers let a page make sound only after the player has pressed something.
  function startAudio() {
    if (!audio) {
      var Context = window.AudioContext || window.webkitAudioContext;
      if (!Context) return;
      try {
        audio = new Context();
      } catch (e) {
        return;
      }
    }
    if (audio.state === 'suspended') audio.resume().catch(function () {});
  }
  ['keydown', 'pointerdown', 'pointerup'].forEach(function (type) {
    window.addEventListener(type, function () {
      if (running) startAudio();
    }, true);
  });

  function bell() {
    bells += 1;
    if (!page.soundOn || !audio || audio.state !== 'running') return;
    var now = audio.currentTime;
    // A bell already sounding is not stacked up.
    if (now < bellEnds - BELL_SECONDS / 2) return;
    var tone = audio.createOscillator();
    var gain = audio.createGain();
    tone.type = 'square';
    tone.frequency.value = BELL_HZ;
    // Softened at both ends against clicks.
    gain.gain.setValueAtTime(0, now);
    gain.gain.linearRampToValueAtTime(0.12, now + 0.005);
    gain.gain.setValueAtTime(0.12, now + BELL_SECONDS - 0.005);
    gain.gain.linearRampToValueAtTime(0, now + BELL_SECONDS);
    tone.connect(gain);
    gain.connect(audio.destination);
    tone.start(now);
    tone.stop(now + BELL_SECONDS);
    bellEnds = now + BELL_SECONDS;
    sounded += 1;
  }

  // --- The retrace clock's wait, and the pause ---------------------------------------

  // A hidden tab or a page that lost the focus pauses the game; the Pause key, or a click
  // or tap on the words that say so, goes on. While paused the game's wait for the next
  // retrace does not return, so the game stands still wherever it is.
  var paused = false;
  // Set by a pause; the next wait that returns tells the game to re-base its clock.
  var pausedSinceWait = false;
  var resumers = [];
  var ticks = 0;

  function pause() {
    if (paused || !running || page.state !== 'playing') return;
    paused = true;
    pausedSinceWait = true;
    input.setPaused(true);
    page.paused(true);
  }

  function resume() {
    if (!paused) return;
    paused = false;
    input.setPaused(false);
    page.paused(false);
    var waiting = resumers;
    resumers = [];
    waiting.forEach(function (go) { go(); });
  }

  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') pause();
  });
  window.addEventListener('blur', pause);

  // Sleeps `ms` (and longer while paused), handing the browser its turn; resolves to 1 when
  // a pause came between, so that the clock starts afresh as after a stall, else to 0.
  function wait(ms) {
    return new Promise(function (resolve) {
      function done() {
        ticks += 1;
        var rebase = pausedSinceWait ? 1 : 0;
        pausedSinceWait = false;
        resolve(rebase);
      }
      setTimeout(function () {
        if (paused) resumers.push(done);
        else done();
      }, ms > 0 ? ms : 0);
    });
  }

  // --- The clip of a run, after a crash ---------------------------------------------------

  // The game offers the clip while its crash screens are up; the page's button asks for
  // it, and the game hands over the run's recording at its next retrace. The clip is drawn
  // by a program of its own (moxyl-clip.js, the game again with the clip encoder) in a
  // worker, started the first time it is needed and kept for the next: the page's first
  // picture never waits for it, and the game plays on while it works.
  var CLIP_NAME = 'moxyl-crash.gif';
  var clipWanted = false;
  var clipUrl = null;
  var clips = 0;
  var clipMaker = null;
  var clipJobs = 0;

  function offerClip(offered) {
    if (!offered) clipWanted = false;
    page.clipOffered(offered);
  }

  function deliverClip(bytes) {
    if (clipUrl) URL.revokeObjectURL(clipUrl);
    clipUrl = URL.createObjectURL(new Blob([bytes], { type: 'image/gif' }));
    clips += 1;
    page.clipReady(clipUrl, CLIP_NAME);
  }

  function startClipMaker() {
    var maker;
    try {
      maker = new Worker('moxyl-clip.js');
    } catch (e) {
      page.clipFailed('the clip maker could not be started (' + e.message + ')');
      return null;
    }
    maker.onmessage = function (event) {
      if (event.data.gif) deliverClip(event.data.gif);
      else page.clipFailed(event.data.error);
    };
    // A maker that could not be loaded (moxyl-clip.js or its WebAssembly) is started afresh
    // for the next clip.
    maker.onerror = function (event) {
      event.preventDefault();
      if (clipMaker === maker) clipMaker = null;
      maker.terminate();
      page.clipFailed('the clip maker could not be loaded (moxyl-clip.js' +
                      (event.message ? ': ' + event.message : '') + ')');
    };
    return maker;
  }

  function makeClip(recording, tail, from, to) {
    if (!clipMaker) clipMaker = startClipMaker();
    if (!clipMaker) return;
    clipJobs += 1;
    clipMaker.postMessage({ id: clipJobs, recording: recording, tail: tail, from: from, to: to });
  }

  // --- The rest of the back end ------------------------------------------------------

  return {
    present: function (pixels, bands, count) {
      // A view of the game's own pixels, made afresh each time: a grown memory moves them.
      var image = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, WIDTH * HEIGHT * 4), WIDTH, HEIGHT);
      // Only the bands that changed are painted, each as left, top, width and height.
      for (var i = 0; i < count; i++) {
        var at = (bands >> 2) + 4 * i;
        context.putImageData(image, 0, 0, HEAP32[at], HEAP32[at + 1], HEAP32[at + 2], HEAP32[at + 3]);
      }
      if (presented === 0) page.gameShown();
      presented += 1;
    },
    takeKey: input.take,
    wait: wait,
    pause: pause,
    resume: resume,
    togglePause: function () {
      if (paused) resume();
      else pause();
    },
    paused: function () {
      return paused;
    },
    bell: bell,
    closeDisplay: function () {
      page.textScreen();
    },
    showError: function (message) {
      page.fatal(message);
    },
    ended: function (status) {
      running = false;
      input.stop();
      resume();
      page.ended(status);
    },
    persist: files.persist,
    claim: files.claim,
    offerClip: offerClip,
    wantClip: function () {
      clipWanted = true;
    },
    takeClipRequest: function () {
      var wanted = clipWanted;
      clipWanted = false;
      return wanted;
    },
    makeClip: makeClip,
    // A run has begun or ended: the page shows the controls of play or of the title screen.
    riding: function (on) {
      page.riding(on);
    },
    eraseDataFiles: files.eraseDataFiles,
    readDataFile: files.readDataFile,
    storage: files.storage,
    // For the page's own test: pictures painted, bells rung and the sound's state, retrace
    // ticks waited, keys entered, controllers connected, files another tab's save brought in.
    counts: function () {
      var keys = input.counts();
      return {
        presented: presented,
        bells: bells,
        audio: audio ? audio.state : 'none',
        sounded: sounded,
        ticks: ticks,
        paused: paused,
        keys: keys.keys,
        recentKeys: keys.recentKeys,
        controllers: keys.controllers,
        polling: keys.polling,
        refreshed: files.counts().refreshed,
        clips: clips,
        clipMaker: clipMaker !== null,
      };
    },
  };
})();
