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
  // Paused by the help (F1, the page's Help button): the page shows the help, not the words.
  var helping = false;
  // Set by a pause; the next wait that returns tells the game to re-base its clock.
  var pausedSinceWait = false;
  // The game's wait while paused: what resume goes on with, and how the saved keyboard map
  // wakes it without going on.
  var resumers = [];
  var ticks = 0;
  var KEYBOARD_SAVED = 2;
  var keyboardChanged = false;

  function pause(help) {
    if (paused || !running || page.state !== 'playing') return;
    paused = true;
    helping = !!help;
    pausedSinceWait = true;
    input.setPaused(true);
    page.paused(true, helping);
  }

  function resume() {
    if (!paused) return;
    paused = false;
    helping = false;
    input.setPaused(false);
    page.paused(false, false);
    var waiting = resumers;
    resumers = [];
    waiting.forEach(function (wait) { wait.go(); });
  }

  // keyboard.txt was saved: the game reads it at its next retrace, or at once while paused,
  // and stays paused.
  function keyboardSaved() {
    keyboardChanged = true;
    var waiting = resumers;
    resumers = [];
    waiting.forEach(function (wait) { wait.wake(); });
  }

  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden') pause(false);
  });
  window.addEventListener('blur', function () { pause(false); });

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
        if (paused) resumers.push({ go: done, wake: function () { resolve(KEYBOARD_SAVED); } });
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

  // --- Screenshots: the page as the game drew it, as an 8-bit PNG ------------------------

  // The game hands over the shown page's palette indices and its 256 colour registers at
  // its next retrace after the request; the page gets the PNG, as --shot writes it on a PC.
  var shotWanted = false;
  var shotUrl = null;
  var shots = 0;

  var CRC_TABLE = (function () {
    var table = new Uint32Array(256);
    for (var n = 0; n < 256; n++) {
      var c = n;
      for (var k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
      table[n] = c >>> 0;
    }
    return table;
  })();

  function crc32(bytes) {
    var c = 0xffffffff;
    for (var i = 0; i < bytes.length; i++) c = CRC_TABLE[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  }

  function adler32(bytes) {
    var a = 1;
    var b = 0;
    for (var i = 0; i < bytes.length; i++) {
      a = (a + bytes[i]) % 65521;
      b = (b + a) % 65521;
    }
    return ((b << 16) | a) >>> 0;
  }

  function chunk(type, data) {
    var out = new Uint8Array(12 + data.length);
    var view = new DataView(out.buffer);
    view.setUint32(0, data.length);
    for (var i = 0; i < 4; i++) out[4 + i] = type.charCodeAt(i);
    out.set(data, 8);
    view.setUint32(8 + data.length, crc32(out.subarray(4, 8 + data.length)));
    return out;
  }

  // The zlib stream of `raw`: compressed where the browser can, else in stored blocks.
  function zlib(raw) {
    if (window.CompressionStream) {
      return new Response(new Blob([raw]).stream().pipeThrough(new CompressionStream('deflate')))
        .arrayBuffer().then(function (buffer) { return new Uint8Array(buffer); });
    }
    var blocks = Math.ceil(raw.length / 65535) || 1;
    var out = new Uint8Array(2 + raw.length + 5 * blocks + 4);
    out[0] = 0x78;
    out[1] = 0x01;
    var at = 2;
    for (var i = 0; i < blocks; i++) {
      var part = raw.subarray(i * 65535, Math.min(raw.length, (i + 1) * 65535));
      out[at] = i === blocks - 1 ? 1 : 0;
      out[at + 1] = part.length & 0xff;
      out[at + 2] = part.length >> 8;
      out[at + 3] = ~part.length & 0xff;
      out[at + 4] = (~part.length >> 8) & 0xff;
      out.set(part, at + 5);
      at += 5 + part.length;
    }
    new DataView(out.buffer).setUint32(at, adler32(raw));
    return Promise.resolve(out);
  }

  // 800 x 600 indices and 6-bit registers, widened to 8 bits as v << 2 | v >> 4.
  function indexedPng(indices, registers) {
    var header = new Uint8Array(13);
    var view = new DataView(header.buffer);
    view.setUint32(0, WIDTH);
    view.setUint32(4, HEIGHT);
    header.set([8, 3, 0, 0, 0], 8);
    var palette = new Uint8Array(768);
    for (var i = 0; i < 768; i++) palette[i] = ((registers[i] & 63) << 2) | ((registers[i] & 63) >> 4);
    var raw = new Uint8Array(HEIGHT * (WIDTH + 1));
    for (var y = 0; y < HEIGHT; y++) raw.set(indices.subarray(y * WIDTH, (y + 1) * WIDTH), y * (WIDTH + 1) + 1);
    return zlib(raw).then(function (data) {
      var signature = new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10]);
      return new Blob([signature, chunk('IHDR', header), chunk('PLTE', palette), chunk('IDAT', data),
                       chunk('IEND', new Uint8Array(0))], { type: 'image/png' });
    });
  }

  function stamp() {
    var now = new Date();
    function two(n) { return (n < 10 ? '0' : '') + n; }
    return now.getFullYear() + two(now.getMonth() + 1) + two(now.getDate()) + '-' +
           two(now.getHours()) + two(now.getMinutes()) + two(now.getSeconds());
  }

  function deliverShot(indices, registers) {
    indexedPng(indices, registers).then(function (png) {
      if (shotUrl) URL.revokeObjectURL(shotUrl);
      shotUrl = URL.createObjectURL(png);
      shots += 1;
      page.shotReady(shotUrl, 'moxyl-' + stamp() + '.png');
    }).catch(function (e) {
      page.shotFailed(e.message);
    });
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
      if (presented === 0) {
        // The moment the page's own measurement (bench/page_load.mjs) and test read.
        if (window.performance && performance.mark) performance.mark('moxyl-first-picture');
        page.gameShown();
        // The run keeper loads once the first picture is up (web/keeper.js); a watched run
        // has none.
        if (Module.moxylKeeper) Module.moxylKeeper.afterFirstPicture();
      }
      presented += 1;
    },
    takeKey: input.take,
    wait: wait,
    keyboardSaved: keyboardSaved,
    takeKeyboardChange: function () {
      var changed = keyboardChanged;
      keyboardChanged = false;
      return changed;
    },
    running: function () {
      return running;
    },
    pause: pause,
    resume: resume,
    togglePause: function () {
      if (paused) resume();
      else pause(false);
    },
    paused: function () {
      return paused;
    },
    helping: function () {
      return paused && helping;
    },
    contrast: function () {
      return !!page.contrastOn;
    },
    wantShot: function () {
      shotWanted = true;
    },
    takeShotRequest: function () {
      var wanted = shotWanted;
      shotWanted = false;
      return wanted;
    },
    deliverShot: deliverShot,
    bell: bell,
    closeDisplay: function () {
      page.textScreen();
    },
    showError: function (message) {
      page.fatal(message);
    },
    ended: function (status) {
      running = false;
      // A program that ended before its first picture is recorded too.
      if (Module.moxylKeeper) Module.moxylKeeper.load();
      input.stop();
      resume();
      page.ended(status);
    },
    persist: files.persist,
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
    // A watched run plays paused or not, at 1, 2 or 4 times its speed.
    watchState: function (isPaused, speed) {
      page.watchState(isPaused, speed);
    },
    // The player ended a watched run before its end.
    watchStopped: function () {
      page.watchStopped();
    },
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
        shots: shots,
        helping: paused && helping,
        clipMaker: clipMaker !== null,
      };
    },
  };
})();
