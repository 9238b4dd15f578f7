// The page's proofs of its kept runs: a recording of runs/ checked and played as
// `moxyl --verify` does it on a PC (src/app/web_verify.cpp, in the clip maker's module, in
// a worker of its own, so the game plays on meanwhile).
//   Module.moxylVerify.run('runs/best-arcade-score.keys').then((line) => ...)
// gives the same line of JSON, parsed (docs/VERIFY.md).

Module.moxylVerify = (function () {
  'use strict';

  var FOLDER = '/moxyl';
  var worker = null;
  var jobs = 0;
  var waiting = {};

  // Every job still waiting fails with `cause`.
  function failAll(cause) {
    var all = waiting;
    waiting = {};
    Object.keys(all).forEach(function (id) { all[id].reject(new Error(cause)); });
  }

  function start() {
    worker = new Worker('moxyl-clip.js');
    worker.onmessage = function (event) {
      var job = waiting[event.data.id];
      if (!job) return;
      delete waiting[event.data.id];
      if (typeof event.data.verdict === 'string') job.resolve(JSON.parse(event.data.verdict));
      else job.reject(new Error(event.data.error));
    };
    // A verifier that could not be loaded is started afresh for the next run.
    worker.onerror = function (event) {
      event.preventDefault();
      worker.terminate();
      worker = null;
      failAll('the verifier could not be loaded (moxyl-clip.js' + (event.message ? ': ' + event.message : '') + ')');
    };
  }

  // The verdict of the recording `name` (within the data folder: runs/...).
  function run(name) {
    return new Promise(function (resolve, reject) {
      var bytes;
      try {
        bytes = FS.readFile(FOLDER + '/' + name);
      } catch (e) {
        reject(new Error(name + ': cannot read the recording'));
        return;
      }
      if (!worker) start();
      jobs += 1;
      waiting[jobs] = { resolve: resolve, reject: reject };
      worker.postMessage({ id: jobs, verify: bytes, name: name }, [bytes.buffer]);
    });
  }

  return { run: run };
})();
