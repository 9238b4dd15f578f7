// ?watch=ID: the page plays run ID of the board that serves it, read-only, as `moxyl --watch`
// plays a recording on a PC. Loaded by index.html in the game's place, it fetches the run's
// recording from the board (/runs/ID.keys, the page's own origin), writes it into the
// module's memory (never the player's storage) and loads the watching module
// (moxyl-watch.js), which plays it: the player's keys never reach the game; Space pauses,
// Right plays faster (2x, 4x), Left slower, Escape ends. A run that cannot be had, or a
// recording the game cannot read, is said on the page.
(function () {
  'use strict';

  var page = window.moxylPage;
  var LIMIT = 64 * 1024;  // the board's cap for a recording
  var loading = document.getElementById('loading');
  var hint = document.getElementById('hint');
  var printed = document.getElementById('printed');
  var again = document.getElementById('again');

  function wantedRun() {
    var match = /(?:^|[?&])watch=([^&]*)/.exec(location.search);
    return match ? match[1] : '';
  }

  var id = wantedRun();
  var name = 'run ' + id;
  // Where the module finds it, named as the board's download names it.
  var FILE = '/watch/run-' + id + '.keys';

  // Said where the picture would be, and as a notice.
  function cannot(why) {
    var words = 'This run cannot be watched: ' + why;
    loading.textContent = words;
    page.notice(words, 'error', 'watch');
    page.state = 'watch-failed';
  }

  function showState(paused, speed) {
    var state = paused ? 'paused (Space goes on)' : speed > 1 ? speed + 'x (Left is slower)' : 'playing';
    hint.textContent = 'Watching ' + name + ' of the board: ' + state +
                       ' \u00b7 Space pause \u00b7 Right faster \u00b7 Left slower \u00b7 Esc ends';
  }

  function play(bytes) {
    // A watching page plays no ride of its own.
    var daily = document.getElementById('daily');
    if (daily) daily.hidden = true;
    page.watchState = showState;
    var stopped = false;
    page.watchStopped = function () { stopped = true; };
    showState(false, 1);
    document.title = 'MOXYL II - watching ' + name;
    var ended = page.ended;
    page.ended = function (status) {
      ended(status);
      var words = status !== 0 ? 'Run ' + id + ' could not be played (see the notices above).'
                  : stopped ? 'Watching run ' + id + ' was ended (Esc) before the run\'s end.'
                            : 'Run ' + id + ' has been played to its end.';
      printed.textContent += words + '\n';
      hint.textContent = words;
      again.textContent = 'Watch again';
    };
    // The game's messages (a recording it cannot read) stay on the page when it ends.
    var printErr = Module.printErr;
    Module.printErr = function (line) {
      printed.textContent += line + '\n';
      printErr(line);
    };
    Module.arguments = [FILE];
    Module.preRun = Module.preRun || [];
    Module.preRun.push(function () {
      FS.mkdir('/watch');
      FS.writeFile(FILE, bytes);
    });
    var script = document.createElement('script');
    script.src = 'moxyl-watch.js';
    script.onerror = function () { cannot('the watching module could not be loaded (moxyl-watch.js).'); };
    document.body.appendChild(script);
  }

  if (!/^[1-9][0-9]{0,17}$/.test(id)) {
    cannot('"' + id.slice(0, 40) + '" is not the number of a run (?watch=ID).');
    return;
  }
  loading.textContent = 'Fetching ' + name + ' from the board\u2026';
  fetch('/runs/' + id + '.keys', { cache: 'no-store', credentials: 'omit', redirect: 'error' })
    .then(function (response) {
      if (response.ok) return response.arrayBuffer();
      return response.text().then(function (text) {
        var said = '';
        try { said = JSON.parse(text).error || ''; } catch (e) { said = ''; }
        throw new Error(response.status === 404 ? 'the board has no ' + name + '.'
                                                : 'the board answered ' + response.status +
                                                  (said ? ' (' + said + ')' : '') + '.');
      });
    }, function (e) {
      throw new Error('the board could not be reached (' + e.message + ').');
    })
    .then(function (buffer) {
      if (buffer.byteLength > LIMIT) throw new Error('its recording is larger than a run can be.');
      play(new Uint8Array(buffer));
    })
    .catch(function (e) { cannot(e.message); });
})();
