// The folder of data files (bikehigh.sco, rqvtpz.ini, and the runs/ of recorded games)
// kept in the browser's storage.
// The folder is read from IndexedDB once, before the game starts; after that each save
// writes only the file it saved, as one record, so two tabs of the game never write
// back each other's stale copies, and every tab is told of another's save and reads
// that file afresh. Runs inside the game's module, before backend.js.

Module.moxylFiles = (function () {
  'use strict';

  var page = window.moxylPage;
  // The folder that holds the data files; it becomes the current folder.
  var FOLDER = '/moxyl';
  // Tabs of the page say here which file they have just stored.
  var CHANNEL = 'moxyl-data-files';
  var STORAGE_TIMEOUT_MS = 10000;
  // The player's keyboard map: kept when the data files are erased, played at once when
  // another tab saves it.
  var KEYBOARD = 'keyboard.txt';
  // The names held on boards and their tokens, which a board shows once: kept when the data
  // files are erased.
  var BOARD = 'board.txt';

  // 'lasting': the folder is kept in IndexedDB; 'visit': it lives only as long as the page.
  var storage = 'visit';
  var db = null;
  var store = '';
  var channel = null;
  // What the storage holds of each file, to put back when a save cannot be kept.
  var kept = {};
  // How many files another tab's save brought in, for the page's own test.
  var refreshed = 0;

  function describe(cause) {
    if (!cause) return 'the storage refused it';
    if (cause.name === 'QuotaExceededError') return "the browser's storage for this page is full";
    if (cause.message) return cause.name && cause.name !== 'Error' ? cause.name + ': ' + cause.message : cause.message;
    return String(cause);
  }

  function pathOf(name) {
    return FOLDER + '/' + name;
  }

  function fileNames() {
    return FS.readdir(FOLDER).filter(function (name) {
      return name !== '.' && name !== '..' && FS.isFile(FS.stat(pathOf(name)).mode);
    });
  }

  function remember(name) {
    try {
      kept[name] = FS.readFile(pathOf(name));
    } catch (e) {
      delete kept[name];
    }
  }

  // A file's record in the store, laid out as the file system itself stores it (time,
  // mode and bytes under the file's full path), so that what earlier visits kept still loads.
  function record(name) {
    var path = pathOf(name);
    var stat = FS.stat(path);
    // A folder (runs/) is kept as the file system keeps one: its time and mode.
    if (FS.isDir(stat.mode)) return { timestamp: stat.mtime, mode: stat.mode };
    return { timestamp: stat.mtime, mode: stat.mode, contents: FS.readFile(path) };
  }

  function exists(name) {
    try {
      FS.stat(pathOf(name));
      return true;
    } catch (e) {
      return false;
    }
  }

  // Runs `work` on the store in one transaction; resolves to '' once the storage has it,
  // or to the cause of a refusal. An aborted transaction (a full storage abandons one) is
  // answered too, so the game never waits for ever.
  function change(work) {
    return new Promise(function (resolve) {
      var answered = false;
      function answer(cause) {
        if (answered) return;
        answered = true;
        resolve(cause);
      }
      try {
        var transaction = db.transaction([store], 'readwrite');
        var failure = null;
        transaction.addEventListener('error', function (event) {
          failure = failure || event.target.error;
        });
        transaction.addEventListener('abort', function () {
          answer(describe(transaction.error || failure || new Error('the write was abandoned')));
        });
        transaction.addEventListener('complete', function () { answer(''); });
        work(transaction.objectStore(store));
      } catch (e) {
        answer(describe(e));
      }
    });
  }

  function announce(name) {
    if (!channel) return;
    try {
      channel.postMessage({ saved: name });
    } catch (e) {
      // Another tab then sees the file at its next load.
    }
  }

  // Writes the one file `name` to the storage; resolves to '' or to the cause of a refusal,
  // after which `name` is put back as the storage still holds it. A file that is no longer
  // in the folder (an old run dropped) is removed from the storage.
  function persist(name) {
    if (storage !== 'lasting') return Promise.resolve('');
    if (!exists(name)) {
      return change(function (files) {
        files.delete(pathOf(name));
      }).then(function (cause) {
        if (!cause) delete kept[name];
        return cause;
      });
    }
    var entry;
    try {
      entry = record(name);
    } catch (e) {
      return Promise.resolve(describe(e));
    }
    return change(function (files) {
      files.put(entry, pathOf(name));
    }).then(function (cause) {
      if (!cause) {
        kept[name] = entry.contents;
        announce(name);
      } else if (kept[name]) {
        FS.writeFile(pathOf(name), kept[name]);
      }
      return cause;
    });
  }

  // Claims the name of a new file (a run's recording) for this tab: an empty record is added
  // unless the storage holds one already, in one transaction, so two tabs that begin a run
  // in the same second never write the same record. Resolves to 1 when it was free.
  function claim(name) {
    if (storage !== 'lasting') return Promise.resolve(1);
    return new Promise(function (resolve) {
      var answered = false;
      function answer(free) {
        if (answered) return;
        answered = true;
        resolve(free);
      }
      try {
        var transaction = db.transaction([store], 'readwrite');
        var request = transaction.objectStore(store).add(
          { timestamp: new Date(), mode: FS.stat(pathOf(name)).mode, contents: new Uint8Array(0) }, pathOf(name));
        // Taken: the add fails, and the transaction with it; nothing is written.
        request.addEventListener('error', function (event) {
          event.preventDefault();
          var error = event.target.error;
          // A refusal of another kind (a full storage) is met again when the run is kept.
          answer(error && error.name === 'ConstraintError' ? 0 : 1);
        });
        transaction.addEventListener('abort', function () { answer(0); });
        transaction.addEventListener('complete', function () { answer(1); });
      } catch (e) {
        // A storage that cannot answer keeps nothing of the run; the name is as good as any.
        answer(1);
      }
    });
  }

  // Another tab stored `name`: read it from the storage into the folder, so the game's next
  // read of it (the title screen reads the records at every start) finds it. The storage
  // answers in order, after any save of this tab that began before.
  function refresh(name) {
    if (!db || typeof name !== 'string' || !/^[A-Za-z0-9._-]+$/.test(name)) return;
    try {
      var request = db.transaction([store], 'readonly').objectStore(store).get(pathOf(name));
      request.onsuccess = function () {
        var entry = request.result;
        if (!entry || !(entry.contents instanceof Uint8Array)) return;
        FS.writeFile(pathOf(name), entry.contents);
        kept[name] = entry.contents;
        refreshed += 1;
        // Another tab's keyboard map plays here too.
        if (name === KEYBOARD && Module.moxylWeb) Module.moxylWeb.keyboardSaved();
      };
    } catch (e) {
      console.warn('MOXYL II: could not read ' + name + ' after another tab saved it: ' + describe(e));
    }
  }

  function listen() {
    if (typeof BroadcastChannel !== 'function') return;
    try {
      channel = new BroadcastChannel(CHANNEL);
      channel.onmessage = function (event) {
        if (event.data && event.data.saved) refresh(event.data.saved);
      };
    } catch (e) {
      channel = null;
    }
  }

  // Mounts the folder and reads back what the storage holds, before the game starts.
  function mount() {
    addRunDependency('moxyl-storage');
    FS.mkdir(FOLDER);
    var done = false;
    function ready(error) {
      if (done) return;
      done = true;
      clearTimeout(timer);
      var idbfs = FS.filesystems.IDBFS;
      if (!error && !idbfs.dbs[FOLDER]) error = new Error('the storage did not open');
      if (error) {
        page.storageMissing(describe(error));
      } else {
        storage = 'lasting';
        db = idbfs.dbs[FOLDER];
        store = idbfs.DB_STORE_NAME;
        // The file system would write the whole folder back whenever the game flushes a file;
        // each save writes its own file instead (persist), so that is turned off.
        var syncfs = idbfs.syncfs;
        idbfs.syncfs = function (mounted, populate, callback) {
          if (populate) syncfs(mounted, populate, callback);
          else callback(null);
        };
        fileNames().forEach(remember);
        listen();
        // Ask the browser not to clear the records to make room; it may say no.
        if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(function () {});
      }
      FS.chdir(FOLDER);
      removeRunDependency('moxyl-storage');
    }
    var timer = setTimeout(function () {
      ready(new Error('the storage did not answer'));
    }, STORAGE_TIMEOUT_MS);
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

  // Removes every data file of the folder from the storage and from the folder, for a page
  // that cannot start with them. The recorded runs stay: runs/ and runs.txt, which sort
  // between FOLDER/runs and FOLDER/runs0 ('.' and '/' come before '0'); and so do the
  // player's keyboard map and board.txt, which no start depends on.
  function eraseDataFiles() {
    fileNames().forEach(function (name) {
      if (name === 'runs.txt' || name === KEYBOARD || name === BOARD) return;
      FS.unlink(pathOf(name));
      delete kept[name];
    });
    if (storage !== 'lasting') return Promise.resolve('');
    return change(function (files) {
      files.delete(IDBKeyRange.bound(FOLDER + '/', pathOf(BOARD), false, true));
      files.delete(IDBKeyRange.bound(pathOf(BOARD), pathOf(KEYBOARD), true, true));
      files.delete(IDBKeyRange.bound(pathOf(KEYBOARD), FOLDER + '/runs', true, true));
      files.delete(IDBKeyRange.bound(FOLDER + '/runs0', FOLDER + '/\uffff'));
    });
  }

  Module.preRun = Module.preRun || [];
  Module.preRun.push(mount);

  return {
    // The folder of the data files, for the game to read and save them in.
    folder: function () {
      return FOLDER;
    },
    persist: persist,
    claim: claim,
    eraseDataFiles: eraseDataFiles,
    // A data file's bytes, one character each (the records file holds bytes above 127).
    readDataFile: function (name) {
      var bytes = FS.readFile(pathOf(name));
      var text = '';
      for (var i = 0; i < bytes.length; i++) text += String.fromCharCode(bytes[i]);
      return text;
    },
    storage: function () {
      return storage;
    },
    counts: function () {
      return { refreshed: refreshed };
    },
  };
})();
