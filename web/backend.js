// The page's half of the browser back end (src/gfx/web_backend.cpp calls it):
// the canvas, the keys, the bell, and the folder of data files kept in the
// browser's storage. It runs inside the game's module, so FS is at hand; the
// words on the page itself belong to index.html (window.moxylPage).

Module.moxylWeb = (function () {
  'use strict';

  var page = window.moxylPage;
  var WIDTH = 800;
  var HEIGHT = 600;
  // The folder that holds bikehigh.sco and rqvtpz.ini; it becomes the current folder.
  var FOLDER = '/moxyl';
  var EXTENDED = 256;
  // More keys than this waiting means nobody is reading them: the rest are dropped.
  var KEY_QUEUE_LIMIT = 64;
  var BELL_HZ = 800;
  var BELL_SECONDS = 0.25;

  var canvas = document.getElementById('screen');
  var context = canvas.getContext('2d', { alpha: false });
  var keys = [];
  var running = true;
  var audio = null;
  var bellEnds = 0;
  var presented = 0;
  var bells = 0;
  var sounded = 0;

  // --- Keys, as the window turns them into key texts ---------------------------

  var NAMED_KEYS = {
    Enter: 13,
    Escape: 27,
    Backspace: 8,
    Tab: 9,
    ArrowUp: EXTENDED + 72,
    ArrowDown: EXTENDED + 80,
    ArrowLeft: EXTENDED + 75,
    ArrowRight: EXTENDED + 77,
  };
  var F1_SCAN = 59;

  function keyCode(event) {
    if (Object.prototype.hasOwnProperty.call(NAMED_KEYS, event.key)) return NAMED_KEYS[event.key];
    var f = /^F([1-9]|10)$/.exec(event.key);
    if (f) return EXTENDED + F1_SCAN + Number(f[1]) - 1;
    // Printable characters as typed, so the keyboard layout and Shift are respected.
    if (event.key.length === 1) {
      var c = event.key.charCodeAt(0);
      if (c >= 32 && c < 127) return c;
    }
    return -1;
  }

  function toggleFullscreen() {
    var area = document.getElementById('game');
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(function () {});
    } else if (area.requestFullscreen) {
      area.requestFullscreen().catch(function (e) {
        page.notice('Full screen was refused: ' + e.message, 'info');
      });
    }
  }

  window.addEventListener('keydown', function (event) {
    if (!running || event.isComposing) return;
    startAudio();
    // The browser keeps its own shortcuts (reload, find, developer tools ...).
    if (event.ctrlKey || event.metaKey) return;
    if (event.altKey) {
      if (event.key === 'Enter') {
        event.preventDefault();
        toggleFullscreen();
      }
      return;
    }
    var code = keyCode(event);
    if (code < 0) return;
    // Space and the arrows would scroll the page, Tab move the focus, F1 open help.
    event.preventDefault();
    if (keys.length < KEY_QUEUE_LIMIT) keys.push(code);
  });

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

  function bell() {
    bells += 1;
    if (!audio || audio.state !== 'running') return;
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

  // --- Storage -------------------------------------------------------------------

  // 'lasting': the folder is kept in IndexedDB; 'visit': it lives only as long as the page.
  var storage = 'visit';
  // What the storage holds of each file, to put back when a save cannot be kept.
  var kept = {};

  function describe(cause) {
    if (!cause) return 'the storage refused it';
    if (cause.name === 'QuotaExceededError') return "the browser's storage for this page is full";
    if (cause.message) return cause.name && cause.name !== 'Error' ? cause.name + ': ' + cause.message : cause.message;
    return String(cause);
  }

  function fileNames() {
    return FS.readdir(FOLDER).filter(function (name) {
      return name !== '.' && name !== '..' && FS.isFile(FS.stat(FOLDER + '/' + name).mode);
    });
  }

  function remember(name) {
    try {
      kept[name] = FS.readFile(FOLDER + '/' + name);
    } catch (e) {
      delete kept[name];
    }
  }

  // The file system writes the folder to the database both when the game flushes a file
  // (fsync, which waits for it but drops its error) and when a save is done (persist,
  // below, which tells the game). Its own handlers lose the cause of a failed write, and a
  // write that the browser abandons (a full storage) never reports back at all, which
  // would leave the game waiting for ever; so every write it makes is watched here and
  // answered exactly once.
  function watchWrites(idbfs, db) {
    var watching = null;
    var open = db.transaction.bind(db);
    db.transaction = function (stores, mode) {
      var transaction = open(stores, mode);
      if (watching && mode === 'readwrite') watching(transaction);
      return transaction;
    };
    var reconcile = idbfs.reconcile;
    idbfs.reconcile = function (src, dst, callback) {
      var answered = false;
      var failure = null;
      function answer(error) {
        if (answered) return;
        answered = true;
        callback(error || failure);
      }
      // The write transaction is opened inside reconcile, before it returns.
      watching = function (transaction) {
        transaction.addEventListener('error', function (event) {
          failure = failure || event.target.error || new Error('a write failed');
        });
        transaction.addEventListener('abort', function () {
          answer(transaction.error || failure || new Error('the write was abandoned'));
        });
      };
      try {
        reconcile(src, dst, answer);
      } catch (e) {
        answer(e);
      } finally {
        watching = null;
      }
    };
  }

  // Writes the folder to the storage; resolves to '' or to the cause of a refusal,
  // after which `name` is put back as the storage still holds it.
  function persist(name) {
    if (storage !== 'lasting') return Promise.resolve('');
    return new Promise(function (resolve) {
      function finish(error) {
        if (!error) {
          remember(name);
          resolve('');
          return;
        }
        if (kept[name]) FS.writeFile(FOLDER + '/' + name, kept[name]);
        resolve(describe(error));
      }
      try {
        FS.syncfs(false, finish);
      } catch (e) {
        finish(e);
      }
    });
  }

  // Mounts the folder and reads back what the storage holds, before the game starts.
  function mountStorage() {
    addRunDependency('moxyl-storage');
    FS.mkdir(FOLDER);
    var done = false;
    function ready(error) {
      if (done) return;
      done = true;
      clearTimeout(timer);
      if (error) {
        page.storageMissing(describe(error));
      } else {
        storage = 'lasting';
        var db = FS.filesystems.IDBFS.dbs[FOLDER];
        if (db) watchWrites(FS.filesystems.IDBFS, db);
        fileNames().forEach(remember);
        // Ask the browser not to clear the records to make room; it may say no.
        if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
      }
      FS.chdir(FOLDER);
      removeRunDependency('moxyl-storage');
    }
    var timer = setTimeout(function () {
      ready(new Error('the storage did not answer'));
    }, 10000);
    if (typeof indexedDB === 'undefined' || !indexedDB) {
      ready(new Error('this browser offers no IndexedDB'));
      return;
    }
    try {
      FS.mount(FS.filesystems.IDBFS, {}, FOLDER);
      FS.syncfs(true, ready);
    } catch (e) {
      ready(e);
    }
  }

  // Removes both data files from the storage, for a page that cannot start with them.
  function eraseDataFiles() {
    fileNames().forEach(function (name) {
      FS.unlink(FOLDER + '/' + name);
    });
    return persist('');
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(mountStorage);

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
    takeKey: function () {
      return keys.length ? keys.shift() : -1;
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
      page.ended(status);
    },
    persist: persist,
    eraseDataFiles: eraseDataFiles,
    // A data file's bytes, one character each (the records file holds bytes above 127).
    readDataFile: function (name) {
      var bytes = FS.readFile(FOLDER + '/' + name);
      var text = '';
      for (var i = 0; i < bytes.length; i++) text += String.fromCharCode(bytes[i]);
      return text;
    },
    storage: function () {
      return storage;
    },
    // For the page's own test: how many pictures were painted and bells rung, and the sound's state.
    counts: function () {
      return { presented: presented, bells: bells, audio: audio ? audio.state : 'none', sounded: sounded };
    },
  };
})();
