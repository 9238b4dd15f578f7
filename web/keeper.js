// The page's side of its run keeper: every program run recorded into runs/ and the record
// runs kept, by the PC's run keeper in a module of its own (moxyl-keeper.js, from
// src/app/web_keeper_main.cpp). The page loads it once the game's first picture is up (or
// at once when a clip is asked for first), so the game's module and its first picture
// never wait for it. The game hands over each moment the keeper needs as it comes (the
// start, a key, a record saved, a game over, a restart, the end, a clip asked for); they are told to
// the keeper in order, each with the data files as they were at that moment, and whatever
// the keeper writes in its folder is copied into the game's (/moxyl) and kept in the
// browser's storage as the game's own saves are (web/storage.js). Runs inside the game's
// module, after storage.js and backend.js.

Module.moxylKeeper = (function () {
  'use strict';

  var page = window.moxylPage;
  var files = Module.moxylFiles;
  var FOLDER = '/moxyl';
  // The data files a recording begins with (harness/recorded_files.cpp).
  var DATA_FILES = ['bikehigh.sco', 'rqvtpz.ini'];

  var moments = [];   // not yet told to the keeper, oldest first
  var keeper = null;  // the keeper's module, once loaded
  var loading = false;
  var failure = '';   // why the keeper could not be loaded
  var telling = false;
  var settledWaiters = [];
  var ownRun = '';    // this program's recording (runs/run-....keys), once the keeper made it

  // --- The two folders ----------------------------------------------------------------

  function readGame(name) {
    try {
      return FS.readFile(FOLDER + '/' + name);
    } catch (e) {
      return null;
    }
  }

  // The data files as they are now, to be put in the keeper's folder when it is told.
  function dataFiles() {
    var now = {};
    DATA_FILES.forEach(function (name) { now[name] = readGame(name); });
    return now;
  }

  function putInKeeper(name, bytes) {
    var path = FOLDER + '/' + name;
    if (bytes) {
      keeper.FS.writeFile(path, bytes);
    } else {
      try { keeper.FS.unlink(path); } catch (e) { /* it was not there either */ }
    }
  }

  // Copies the file or folder `name` of the keeper's folder into the game's, as it is there
  // now: written, made or removed.
  function copyToGame(name) {
    var path = FOLDER + '/' + name;
    var from = keeper.FS.analyzePath(path);
    if (!from.exists) {
      try { FS.unlink(path); } catch (e) { /* not there either */ }
      return;
    }
    var mode = from.object.mode;
    if (keeper.FS.isDir(mode)) {
      if (!FS.analyzePath(path).exists) FS.mkdir(path, mode & 4095);
      return;
    }
    var bytes = keeper.FS.readFile(path);
    FS.writeFile(path, bytes);
    FS.chmod(path, mode & 4095);
    if (name === ownRun) copiedSize = bytes.length;
  }

  // The keys the keeper has added to this program's recording since it was last copied,
  // appended to the game's copy: a recording only grows between the keeper's own saves.
  var copiedSize = 0;
  function appendOwnRun() {
    var path = FOLDER + '/' + ownRun;
    var size = keeper.FS.stat(path).size;
    if (!FS.analyzePath(path).exists || size < copiedSize) {
      copyToGame(ownRun);
    } else if (size > copiedSize) {
      var added = new Uint8Array(size - copiedSize);
      var from = keeper.FS.open(path, 'r');
      keeper.FS.read(from, added, 0, added.length, copiedSize);
      keeper.FS.close(from);
      var to = FS.open(path, 'r+');
      FS.write(to, added, 0, added.length, copiedSize);
      FS.close(to);
    }
    copiedSize = size;
  }

  // What the keeper's storage calls (src/platform/web_keeper_storage.cpp) reach.
  var host = {
    claim: function (name) {
      // Another tab's recording of that name, already in the game's folder, is taken.
      if (FS.analyzePath(FOLDER + '/' + name).exists) return Promise.resolve(0);
      copyToGame(name);
      return files.claim(name).then(function (free) {
        // Taken by another tab: the keeper tries the next name, and this copy goes.
        if (!free) {
          try { FS.unlink(FOLDER + '/' + name); } catch (e) { /* already gone */ }
        }
        return free;
      });
    },
    keep: function (name) {
      copyToGame(name);
      return files.persist(name).then(function (cause) {
        // A record's run or the day's game, kept: the page may offer it to the board.
        if (!cause) page.runKept(name);
        return cause;
      });
    },
  };

  // --- Loading the keeper -------------------------------------------------------------

  function giveUp(cause) {
    if (failure) return;
    failure = cause;
    page.notice('The runs of this visit cannot be recorded: ' + cause + '.', 'error', 'keeper');
    var left = moments;
    moments = [];
    left.forEach(function (moment) {
      if (moment.kind === 'clip') page.clipFailed('the run keeper could not be loaded');
    });
    settle();
  }

  // The keeper's folder: the runs and their setting as the game's folder holds them.
  function fillFolder() {
    keeper.FS.mkdir(FOLDER);
    keeper.FS.chdir(FOLDER);
    var settings = readGame('runs.txt');
    if (settings) putInKeeper('runs.txt', settings);
    if (!FS.analyzePath(FOLDER + '/runs').exists) return;
    keeper.FS.mkdir(FOLDER + '/runs', FS.stat(FOLDER + '/runs').mode & 4095);
    FS.readdir(FOLDER + '/runs').forEach(function (name) {
      var path = FOLDER + '/runs/' + name;
      if (FS.isFile(FS.stat(path).mode)) keeper.FS.writeFile(path, FS.readFile(path));
    });
  }

  function load() {
    if (loading || keeper || failure) return;
    loading = true;
    var script = document.createElement('script');
    script.src = 'moxyl-keeper.js';
    script.onerror = function () { giveUp('moxyl-keeper.js could not be loaded'); };
    script.onload = function () {
      if (typeof MoxylKeeper !== 'function') {
        giveUp('moxyl-keeper.js holds no run keeper');
        return;
      }
      MoxylKeeper({
        keeperHost: host,
        print: function (line) { console.log(line); },
        printErr: function (line) {
          console.warn(line);
          page.notice(line, 'error');
        },
        onAbort: function (what) { giveUp('the run keeper stopped (' + what + ')'); },
      }).then(function (module) {
        keeper = module;
        try {
          fillFolder();
        } catch (e) {
          giveUp('its folder could not be made (' + e.message + ')');
          return;
        }
        tellNext();
      }, function (e) {
        giveUp('the run keeper could not start (' + (e && e.message ? e.message : e) + ')');
      });
    };
    document.body.appendChild(script);
  }

  // The first picture is up: the keeper loads once the browser has painted it.
  function afterFirstPicture() {
    if (window.requestIdleCallback) window.requestIdleCallback(load, { timeout: 500 });
    else setTimeout(load, 0);
  }

  // --- Telling the keeper, in order ---------------------------------------------------

  // A call that may wait for the storage (the keeper claims and keeps files through it).
  function call(name, types, args) {
    return Promise.resolve(keeper.ccall(name, null, types, args, { async: true }));
  }

  function tell(moment) {
    switch (moment.kind) {
      case 'begin':
        DATA_FILES.forEach(function (name) { putInKeeper(name, moment.files[name]); });
        return call('moxylKeeperStart', ['number', 'number', 'string', 'number'],
          [moment.time, moment.master, moment.seed, moment.rideDay]);
      case 'key':
        return call('moxylKeeperKey', ['number', 'array', 'number'], [moment.tick, moment.key, moment.key.length]);
      case 'record':
        return call('moxylKeeperRecord', ['number', 'number', 'number', 'number'], moment.fields);
      case 'over':
        return call('moxylKeeperGameOver', ['number', 'number'], moment.fields);
      case 'restart':
        DATA_FILES.forEach(function (name) { putInKeeper(name, moment.files[name]); });
        return call('moxylKeeperRestart', ['number', 'string', 'array', 'number'],
          [moment.tick, moment.seed, moment.keys, moment.keys.length]);
      case 'end':
        return call('moxylKeeperFinish', ['number'], [moment.tick]);
      case 'clip': {
        var recording = keeper.ccall('moxylKeeperClip', 'string', ['number', 'number', 'string'],
          [moment.crashAt, moment.tick, moment.seed]);
        var from = keeper.ccall('moxylKeeperClipFrom', 'number', [], []);
        if (recording) Module.moxylWeb.makeClip(recording, moment.tail, from, moment.tick);
        else page.clipFailed('the run was not recorded');
        return Promise.resolve();
      }
    }
    return Promise.resolve();
  }

  function tellNext() {
    if (telling || !keeper) return;
    if (moments.length === 0) {
      settle();
      return;
    }
    telling = true;
    var moment = moments.shift();
    tell(moment).catch(function (e) {
      console.warn('MOXYL II: the run keeper failed at a ' + moment.kind + ': ' + e);
    }).then(function () {
      if (!ownRun) ownRun = keeper.ccall('moxylKeeperRecording', 'string', [], []);
      // The recording as it now stands, in the game's folder too: a hidden tab keeps it from
      // there, and the page reads it there.
      if (ownRun && moment.kind === 'key') {
        try {
          appendOwnRun();
        } catch (e) {
          console.warn('MOXYL II: could not copy ' + ownRun + ': ' + e);
        }
      }
      telling = false;
      tellNext();
    });
  }

  function add(moment) {
    if (failure) {
      if (moment.kind === 'clip') page.clipFailed('the run keeper could not be loaded');
      return;
    }
    moments.push(moment);
    tellNext();
  }

  function settle() {
    var waiting = settledWaiters;
    settledWaiters = [];
    waiting.forEach(function (done) { done(); });
  }

  // The keeper keeps its recording at the start, at each restart and at the end; a tab that
  // is hidden (the last moment a closing tab is sure to have) keeps the keys of the run under
  // way as well.
  document.addEventListener('visibilitychange', function () {
    if (document.visibilityState === 'hidden' && keeper && ownRun) files.persist(ownRun);
  });

  return {
    load: load,
    afterFirstPicture: afterFirstPicture,
    begin: function (time, master, seed, rideDay) {
      add({ kind: 'begin', time: time, master: master, seed: seed, rideDay: rideDay, files: dataFiles() });
    },
    key: function (tick, key) { add({ kind: 'key', tick: tick, key: key }); },
    record: function (highScore, gameMode, thisGames, raised) {
      add({ kind: 'record', fields: [highScore, gameMode, thisGames, raised] });
    },
    over: function (score, gameMode) { add({ kind: 'over', fields: [score, gameMode] }); },
    restart: function (tick, seed, keys) {
      add({ kind: 'restart', tick: tick, seed: seed, keys: keys, files: dataFiles() });
    },
    end: function (tick) { add({ kind: 'end', tick: tick }); },
    // The first clip asked for loads the keeper if the first picture has not yet.
    clip: function (tail, crashAt, tick, seed) {
      add({ kind: 'clip', tail: tail, crashAt: crashAt, tick: tick, seed: seed });
      load();
    },
    // Resolves once the keeper has been told of every moment so far (or could not be loaded).
    settled: function () {
      if (failure || (keeper && !telling && moments.length === 0)) return Promise.resolve();
      return new Promise(function (done) { settledWaiters.push(done); });
    },
    loaded: function () { return keeper !== null; },
    // This program's recording (runs/run-....keys), once the keeper has begun it, else ''.
    recording: function () { return ownRun; },
  };
})();
