// The page's keys: one queue that the game reads (web/backend.js hands it over),
// filled from the keyboard, the touch controls of index.html and game controllers.
// Every source enters the very key the keyboard would, so the game cannot tell
// them apart. Runs inside the game's module, before backend.js.

Module.moxylInput = (function () {
  'use strict';

  var page = window.moxylPage;
  var ESCAPE = 27;
  // More keys than this waiting means nobody is reading them: the rest are dropped.
  var KEY_QUEUE_LIMIT = 64;
  // A held touch control repeats as a held key does on a PC: after this long, this often.
  var REPEAT_DELAY_MS = 500;
  var REPEAT_EVERY_MS = 1000 / 30;
  // How far a controller's stick must lean to count as an arrow.
  var STICK_THRESHOLD = 0.5;
  // A controller's buttons in the standard mapping's order, as the keys they enter:
  // A, B, X, Y, LB, RB, LT, RT, Back, Start, L3, R3, then the pad's up, down, left, right.
  var PAD_KEYS = [' ', 'b', 'h', 'g', 'v', 'n', 'q', 'm', 'Escape', 'Enter', 'q', 'm',
                  'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'];
  var PAD_UP = 12;
  var PAD_DOWN = 13;
  var PAD_LEFT = 14;
  var PAD_RIGHT = 15;

  var keys = [];
  var running = true;
  var paused = false;
  // What went into the queue, for the page's own test.
  var entered = 0;
  var recent = [];

  // --- Keys, as the window turns them into key texts ---------------------------

  // KeyboardEvent.key of each key that has a name, and its key: the game's own key table
  // (machine/key_table.h), handed over as the game starts (nameKey). Until then no key
  // has a use.
  var namedKeys = {};

  // The player's keyboard map (keyboard.txt), as the game hands it over: the key each key
  // pressed enters instead (-1: none), for the keys it moves; and the keys the help lists,
  // as [key, label]. The game reads the file as it starts and whenever its editor saves it.
  var keyboardMap = {};
  var helpKeys = [];
  var keyboardError = '';
  var keyboardReads = 0;

  // The key for a key name as KeyboardEvent.key gives it; -1 for one the game has no text for.
  function keyCode(name) {
    if (Object.prototype.hasOwnProperty.call(namedKeys, name)) return namedKeys[name];
    // Printable characters as typed, so the keyboard layout and Shift are respected.
    if (name.length === 1) {
      var c = name.charCodeAt(0);
      if (c >= 32 && c < 127) return c;
    }
    return -1;
  }

  function enterKey(code) {
    if (!running || code < 0) return;
    // In full screen, Escape first leaves it (paused or not); the game hears it only outside.
    if (code === ESCAPE && document.fullscreenElement) {
      page.leaveFullscreen();
      return;
    }
    if (paused || keys.length >= KEY_QUEUE_LIMIT) return;
    keys.push(code);
    entered += 1;
    recent.push(code);
    if (recent.length > 32) recent.shift();
  }

  // --- The keyboard ----------------------------------------------------------------

  // The key that closed the help: its own repeats do not reach the game either.
  var closingKey = null;
  window.addEventListener('keyup', function (event) {
    if (event.key === closingKey) closingKey = null;
  });

  window.addEventListener('keydown', function (event) {
    if (!running || event.isComposing) return;
    // Keys typed into the page's own fields and dialogs (the keyboard map's editor) are theirs.
    var target = event.target;
    if (target && /^(INPUT|TEXTAREA|SELECT)$/.test(target.tagName)) return;
    if (target && target.closest && target.closest('[data-own-keys]')) return;
    // The browser keeps its own shortcuts (reload, find, developer tools ...).
    if (event.ctrlKey || event.metaKey) return;
    // While the help shows, any key closes it, and no more.
    if (page.helpShown()) {
      event.preventDefault();
      closingKey = event.key;
      page.closeHelp();
      return;
    }
    if (event.repeat && event.key === closingKey) {
      event.preventDefault();
      return;
    }
    if (event.key === 'F1') {
      event.preventDefault();
      page.openHelp();
      return;
    }
    if (event.key === 'F12') {
      // Where the browser lets the page have it; the Screenshot button does the same.
      event.preventDefault();
      page.takeShot();
      return;
    }
    if (event.key === 'Pause') {
      event.preventDefault();
      Module.moxylWeb.togglePause();
      return;
    }
    if (event.altKey) {
      if (event.key === 'Enter') {
        event.preventDefault();
        page.toggleFullscreen();
      }
      return;
    }
    var code = keyCode(event.key);
    if (code < 0) return;
    // Space and the arrows would scroll the page, Tab move the focus.
    event.preventDefault();
    if (Object.prototype.hasOwnProperty.call(keyboardMap, code)) code = keyboardMap[code];
    enterKey(code);
  });

  // --- Touch controls: a tap is a key press, a hold repeats ---------------------------

  // As on a keyboard, only the control pressed last repeats.
  var repeating = null;

  function stopRepeat(button) {
    if (!repeating || (button && repeating.button !== button)) return;
    clearTimeout(repeating.timer);
    repeating.button.classList.remove('held');
    repeating = null;
  }

  function bindTouchControl(button) {
    button.addEventListener('pointerdown', function (event) {
      var code = keyCode(button.dataset.key);
      // No focus ring, no text selection, no zoom on a double tap.
      event.preventDefault();
      if (page.helpShown()) {
        page.closeHelp();
        return;
      }
      // Without the capture that touch takes by itself, a thumb sliding off lets go.
      if (button.hasPointerCapture && button.hasPointerCapture(event.pointerId)) {
        button.releasePointerCapture(event.pointerId);
      }
      stopRepeat();
      enterKey(code);
      if (!running || paused) return;
      button.classList.add('held');
      var held = { button: button, timer: 0 };
      held.timer = setTimeout(function again() {
        enterKey(code);
        held.timer = setTimeout(again, REPEAT_EVERY_MS);
      }, REPEAT_DELAY_MS);
      repeating = held;
    });
    ['pointerup', 'pointercancel', 'pointerleave'].forEach(function (type) {
      button.addEventListener(type, function () { stopRepeat(button); });
    });
  }

  Array.prototype.forEach.call(document.querySelectorAll('.pad [data-key]'), bindTouchControl);
  Array.prototype.forEach.call(document.querySelectorAll('.pad'), function (pad) {
    // A long press would open the browser's menu over the game.
    pad.addEventListener('contextmenu', function (event) { event.preventDefault(); });
  });

  // --- Game controllers: each press of a button enters its key once --------------------

  // The buttons held at the last look, per controller.
  var held = {};
  var polling = 0;

  function pressedNow(pad) {
    var now = PAD_KEYS.map(function (name, i) {
      var button = pad.buttons[i];
      return !!(button && button.pressed);
    });
    // The left stick leans as the pad's arrows.
    var x = pad.axes.length > 0 ? pad.axes[0] : 0;
    var y = pad.axes.length > 1 ? pad.axes[1] : 0;
    if (y < -STICK_THRESHOLD) now[PAD_UP] = true;
    if (y > STICK_THRESHOLD) now[PAD_DOWN] = true;
    if (x < -STICK_THRESHOLD) now[PAD_LEFT] = true;
    if (x > STICK_THRESHOLD) now[PAD_RIGHT] = true;
    return now;
  }

  function connectedPads() {
    var list = navigator.getGamepads ? navigator.getGamepads() : [];
    var pads = [];
    for (var i = 0; i < list.length; i++) if (list[i] && list[i].connected) pads.push(list[i]);
    return pads;
  }

  // Looks at every controller once a frame while one is connected.
  function pollPads() {
    polling = 0;
    var pads = connectedPads();
    var seen = {};
    pads.forEach(function (pad) {
      var now = pressedNow(pad);
      var before = held[pad.index] || [];
      // Pressed since the last look; a press held through a pause is not entered after it.
      now.forEach(function (down, i) {
        if (!down || before[i]) return;
        if (page.helpShown()) page.closeHelp();
        else enterKey(keyCode(PAD_KEYS[i]));
      });
      held[pad.index] = now;
      seen[pad.index] = true;
    });
    Object.keys(held).forEach(function (index) {
      if (!seen[index]) delete held[index];
    });
    if (pads.length > 0 && running) polling = window.requestAnimationFrame(pollPads);
  }

  function padsChanged() {
    var count = connectedPads().length;
    page.controllersChanged(count);
    if (count > 0 && running && !polling) polling = window.requestAnimationFrame(pollPads);
  }

  window.addEventListener('gamepadconnected', padsChanged);
  window.addEventListener('gamepaddisconnected', function (event) {
    if (event.gamepad) delete held[event.gamepad.index];
    padsChanged();
  });
  // A controller the browser already knew of before the page loaded.
  if (connectedPads().length > 0) padsChanged();

  return {
    keyCode: keyCode,
    // The game's key table, one key at a time: KeyboardEvent.key and the key it enters.
    nameKey: function (name, code) {
      namedKeys[name] = code;
    },
    // The keyboard map as the game read it, and why the default keys play ('' when not).
    useKeyboard: function (map, help, error) {
      keyboardMap = map;
      helpKeys = help;
      keyboardError = error;
      keyboardReads += 1;
      // For the map's editor, which waits for the game's word on the file it saved.
      window.dispatchEvent(new CustomEvent('moxyl-keyboard', { detail: { error: error, reads: keyboardReads } }));
    },
    // The keys of the map as the help lists them, [key, label], the arrows as arrows.
    helpKeys: function () {
      var arrows = { '\x18': '\u2191', '\x19': '\u2193', '\x1a': '\u2192', '\x1b': '\u2190' };
      return helpKeys.map(function (k) {
        return [k[0], k[1].replace(/[\x18-\x1b]/g, function (c) { return arrows[c]; })];
      });
    },
    keyboard: function () {
      return { reads: keyboardReads, error: keyboardError };
    },
    // The key each of a controller's buttons enters, in the standard mapping's order.
    padKeys: function () {
      return PAD_KEYS.slice();
    },
    // The next key for the game, or -1.
    take: function () {
      return keys.length ? keys.shift() : -1;
    },
    // While paused nothing enters the queue; a held touch control stops repeating.
    setPaused: function (on) {
      paused = on;
      if (on) stopRepeat();
    },
    stop: function () {
      running = false;
      stopRepeat();
      if (polling) window.cancelAnimationFrame(polling);
      polling = 0;
    },
    counts: function () {
      return { keys: entered, recentKeys: recent.slice(), controllers: connectedPads().length, polling: polling !== 0 };
    },
  };
})();
