// The keyboard map's editor: keyboard.txt in the page's storage, as on a PC beside the
// data files, written in a text area or imported from a file, and played on Save. The
// game reads the file and says what is wrong with it in the words it uses on a PC; the
// editor waits for that word. Runs inside the game's module, after backend.js; it makes
// its own button, dialog and style, so the page itself only loads it.

Module.moxylKeyboardEditor = (function () {
  'use strict';

  var page = window.moxylPage;
  var files = Module.moxylFiles;
  var NAME = 'keyboard.txt';
  // How long the editor waits for the game to read the file it saved.
  var ANSWER_TIMEOUT_MS = 2000;
  var SAVED_NOTICE_MS = 3000;

  var css =
    '#keyboard-editor { position: absolute; inset: 0; z-index: 3; overflow: auto; display: flex;' +
    ' align-items: flex-start; justify-content: center; background: rgba(0, 0, 0, 0.88); }' +
    '#keyboard-editor section { margin: 0.6em; padding: 0.6em 1em; max-width: 40em; background: #000;' +
    ' border: 2px solid #aaa; color: #fff; }' +
    '#keyboard-editor h2 { margin: 0 0 0.4em; font-size: 1.2em; color: #ff5; }' +
    '#keyboard-editor p { margin: 0.3em 0; }' +
    '#keyboard-editor textarea { box-sizing: border-box; width: 100%; min-height: 10em; font: inherit;' +
    ' background: #111; color: #fff; border: 1px solid #666; }' +
    '#keyboard-editor .status { min-height: 1.4em; color: #ff5; overflow-wrap: anywhere; }' +
    '#keyboard-editor .status.error { color: #f88; }' +
    '#keyboard-editor .actions { display: flex; flex-wrap: wrap; gap: 0.5em; }' +
    '#keyboard-editor button, #keyboard-editor label { padding: 0.1em 0.8em; background: #222; color: #ddd;' +
    ' border: 1px solid #444; border-radius: 3px; cursor: pointer; }' +
    '#keyboard-editor input[type=file] { display: none; }' +
    // A phone held upright has no keyboard, and no room in the header for the button.
    '@media (max-width: 480px) { body.touch #keys-button { display: none; } }';
  page.addStyle(css);

  var dialog = document.createElement('div');
  dialog.id = 'keyboard-editor';
  dialog.hidden = true;
  dialog.setAttribute('role', 'dialog');
  dialog.setAttribute('aria-label', 'Keyboard map');
  // The keys pressed here are the editor's, never the game's.
  dialog.dataset.ownKeys = '';
  dialog.innerHTML =
    '<section><h2>Keyboard map</h2>' +
    '<p>One <code>key = game key</code> a line, both named as in key scripts (<code>a</code>, ' +
    '<code>space</code>, <code>enter</code>, <code>up</code>, <code>f2</code>, <code>chr:35</code>); ' +
    '<code>none</code> unbinds a key; <code>#</code> starts a comment. Keys left out type ' +
    'themselves.</p>' +
    '<textarea spellcheck="false" autocomplete="off" aria-label="keyboard.txt" ' +
    'placeholder="# AZERTY&#10;a = q&#10;q = none"></textarea>' +
    '<p class="status" role="status" aria-live="polite"></p>' +
    '<p class="actions"><button type="button" class="save">Save</button>' +
    '<label>Import a file<input type="file" accept=".txt,text/plain"></label>' +
    '<button type="button" class="close">Close</button></p></section>';
  document.getElementById('game').appendChild(dialog);
  var text = dialog.querySelector('textarea');
  var status = dialog.querySelector('.status');
  var importer = dialog.querySelector('input[type=file]');

  var button = document.createElement('button');
  button.id = 'keys-button';
  button.type = 'button';
  button.title = 'Keyboard map (keyboard.txt)';
  button.textContent = 'Keys';
  var help = document.getElementById('help-button');
  help.parentNode.insertBefore(button, help.nextSibling);

  function say(words, error) {
    status.textContent = words;
    status.classList.toggle('error', !!error);
  }

  function path() {
    return files.folder() + '/' + NAME;
  }

  function savedText() {
    try {
      return FS.readFile(path(), { encoding: 'utf8' });
    } catch (e) {
      return '';
    }
  }

  function open() {
    page.closeHelp();
    text.value = savedText();
    say('', false);
    dialog.hidden = false;
    // The game stands still while the map is edited, as while the help shows.
    if (Module.moxylWeb) Module.moxylWeb.pause(true);
    text.focus();
  }

  function close() {
    if (dialog.hidden) return;
    dialog.hidden = true;
    if (Module.moxylWeb && Module.moxylWeb.helping()) Module.moxylWeb.resume();
  }

  // The game's word on the file: the number of its reads goes up once it has read it.
  function answer(readsBefore) {
    return new Promise(function (resolve) {
      function heard(event) {
        if (event.detail.reads <= readsBefore) return;
        finish(event.detail);
      }
      var timer = setTimeout(function () { finish(null); }, ANSWER_TIMEOUT_MS);
      function finish(detail) {
        clearTimeout(timer);
        window.removeEventListener('moxyl-keyboard', heard);
        resolve(detail);
      }
      window.addEventListener('moxyl-keyboard', heard);
    });
  }

  function save() {
    var saveButton = dialog.querySelector('.save');
    saveButton.disabled = true;
    say('Saving\u2026', false);
    try {
      FS.writeFile(path(), text.value);
    } catch (e) {
      saveButton.disabled = false;
      say(NAME + ' could not be written: ' + (e.message || e), true);
      return Promise.resolve();
    }
    var readsBefore = Module.moxylInput.keyboard().reads;
    return files.persist(NAME).then(function (cause) {
      var running = Module.moxylWeb && Module.moxylWeb.running() && page.state === 'playing';
      if (!running) return [cause, null, false];
      var heard = answer(readsBefore);
      Module.moxylWeb.keyboardSaved();
      return heard.then(function (detail) { return [cause, detail, true]; });
    }).then(function (result) {
      saveButton.disabled = false;
      var cause = result[0];
      var detail = result[1];
      var kept = cause ? ' It could not be kept in the browser\'s storage (' + cause +
                         '): it lasts until this page is closed.' : '';
      if (detail && detail.error) {
        say(detail.error, true);
        return;
      }
      if (!detail) {
        say('Saved. The game reads it the next time it starts.' + kept, !!cause);
        return;
      }
      if (cause) {
        say('The keys of this map play now.' + kept, true);
        return;
      }
      close();
      page.notice('Keyboard map saved: its keys play now.', 'info', 'keyboard');
      setTimeout(function () { page.dismiss('keyboard'); }, SAVED_NOTICE_MS);
    });
  }

  button.addEventListener('click', function () {
    button.blur();
    open();
  });
  dialog.querySelector('.close').addEventListener('click', close);
  dialog.querySelector('.save').addEventListener('click', save);
  dialog.addEventListener('keydown', function (event) {
    if (event.key === 'Escape') {
      event.preventDefault();
      close();
    }
  });
  importer.addEventListener('change', function () {
    var file = importer.files && importer.files[0];
    importer.value = '';
    if (!file) return;
    file.text().then(function (words) {
      text.value = words;
      say('Imported ' + file.name + ': Save plays it.', false);
    }).catch(function (e) {
      say(file.name + ' could not be read: ' + (e.message || e), true);
    });
  });

  return {
    open: open,
    close: close,
    save: save,
    shown: function () {
      return !dialog.hidden;
    },
  };
})();
