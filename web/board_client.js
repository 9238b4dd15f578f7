// The page's board client: a kept run of runs/ sent to a board (moxyl-board) to be
// verified, and its verdict shown, as `moxyl --submit` does on a PC. The page loads it
// only when the player first asks to submit (index.html), so nothing of it weighs on the
// first picture. The player's name on a board and its token are kept in board.txt in the
// page's storage, in the desktop's own format; a token goes only to the board that gave
// it. Everything a board says is put on the page as text.
window.moxylBoard = (function () {
  'use strict';

  var FOLDER = '/moxyl';
  var FILE = 'board.txt';
  // A recording's cap on the board.
  var RECORDING_BYTES = 64 * 1024;
  var POLL_MS = 500;
  var WAIT_LIMIT_MS = 15 * 60 * 1000;
  var REQUEST_MS = 30000;
  var ANSWER_BYTES = 1024 * 1024;

  // --- board.txt, as the desktop reads and writes it ------------------------------------

  function trimBlanks(s) {
    return s.replace(/^[ \t\r]+|[ \t\r]+$/g, '');
  }

  // The first word of `s` and what follows it, its blanks dropped.
  function takeWord(s) {
    var end = s.search(/[ \t]/);
    if (end < 0) return [s, ''];
    return [s.slice(0, end), trimBlanks(s.slice(end))];
  }

  function isBoardToken(t) {
    return /^[0-9A-Za-z\-_.~+\/=]+$/.test(t);
  }

  function isKeepableName(name) {
    return name !== '' && trimBlanks(name) === name && !/[\u0000-\u001f\u007f#]/.test(name);
  }

  // `address` with one '/' at its end, or null with why in out.cause.
  function boardAddress(address, out) {
    var web = /^https?:\/\//.test(address);
    var host = address.indexOf('://') + 3;
    if (!web || /[\u0000-\u0020\u007f]/.test(address) || host >= address.length || address[host] === '/') {
      out.cause = "'" + address + "' is not a board's address (http://HOST[:PORT]/ or https://...)";
      return null;
    }
    return address.replace(/\/+$/, '') + '/';
  }

  function keepPlayer(settings, player) {
    settings.players = settings.players.filter(function (p) { return p.board !== player.board; });
    settings.players.push(player);
  }

  function playerOn(settings, board) {
    for (var i = 0; i < settings.players.length; i++) {
      if (settings.players[i].board === board) return settings.players[i];
    }
    return null;
  }

  // The settings of the file's text, or null with the line and why in out.cause.
  function readBoardFile(text, out) {
    var settings = { board: '', players: [] };
    var lines = text.split('\n');
    // A last line with its newline leaves nothing after it.
    if (lines[lines.length - 1] === '') lines.pop();
    for (var i = 0; i < lines.length; i++) {
      var line = trimBlanks(lines[i].split('#')[0]);
      if (line === '') continue;
      var where = 'line ' + (i + 1) + ': ';
      var word = takeWord(line);
      var why = {};
      if (word[0] === 'board') {
        var next = takeWord(word[1]);
        var address = boardAddress(next[0], why);
        if (!address || next[1] !== '') {
          out.cause = where + (address ? "more than an address after 'board'" : why.cause);
          return null;
        }
        settings.board = address;
      } else if (word[0] === 'player') {
        var at = takeWord(word[1]);
        var board = boardAddress(at[0], why);
        var token = takeWord(at[1]);
        if (!board || !isBoardToken(token[0]) || token[1] === '') {
          out.cause = where + (board ? "'player' takes the board's address, a token and a name" : why.cause);
          return null;
        }
        if (!isKeepableName(token[1])) {
          out.cause = where + 'a name with a control character in it';
          return null;
        }
        keepPlayer(settings, { board: board, token: token[0], name: token[1] });
      } else {
        out.cause = where + "'" + word[0] + "' is neither 'board' nor 'player'";
        return null;
      }
    }
    return settings;
  }

  function boardFileText(settings) {
    var text = '# MOXYL II: the board runs are sent to (moxyl --submit), and the names held on\n' +
               '# boards with their tokens. Keep this file to yourself: a token is the name.\n';
    if (settings.board) text += 'board ' + settings.board + '\n';
    settings.players.forEach(function (p) {
      text += 'player ' + p.board + ' ' + p.token + ' ' + p.name + '\n';
    });
    return text;
  }

  // The settings kept in the page's storage (none yet: empty), or null with why in out.cause.
  function readSettings(out) {
    var bytes;
    try {
      bytes = FS.readFile(FOLDER + '/' + FILE);
    } catch (e) {
      return { board: '', players: [] };
    }
    var settings = readBoardFile(new TextDecoder().decode(bytes), out);
    if (!settings) out.cause = FILE + ': ' + out.cause + ' (the file is left as it is)';
    return settings;
  }

  // Resolves to '' once board.txt is kept, else to why not.
  function keepSettings(settings) {
    try {
      FS.writeFile(FOLDER + '/' + FILE, new TextEncoder().encode(boardFileText(settings)));
      FS.chmod(FOLDER + '/' + FILE, 384);
    } catch (e) {
      return Promise.resolve(e.message || String(e));
    }
    return Module.moxylWeb.persist(FILE);
  }

  // The board the runs go to: board.txt's, else the page's own origin's.
  function boardOf(settings) {
    if (settings.board) return settings.board;
    return /^https?:$/.test(location.protocol) ? location.origin + '/' : '';
  }

  // --- Asking a board -----------------------------------------------------------------------

  // Resolves to { status, body (JSON or null), retryAfter } or, when no answer came, to
  // { status: 0, cause }. No redirect is followed and no cookie sent; the answer is read
  // up to its cap.
  function ask(method, url, headers, body) {
    var stop = typeof AbortController === 'function' ? new AbortController() : null;
    var timer = stop ? setTimeout(function () { stop.abort(); }, REQUEST_MS) : 0;
    return fetch(url, {
      method: method, headers: headers, body: body, redirect: 'error', credentials: 'omit',
      cache: 'no-store', referrerPolicy: 'no-referrer', signal: stop ? stop.signal : undefined,
    }).then(function (reply) {
      return reply.arrayBuffer().then(function (bytes) {
        var parsed = null;
        if (bytes.byteLength <= ANSWER_BYTES) {
          try {
            parsed = JSON.parse(new TextDecoder().decode(bytes));
          } catch (e) {
            parsed = null;
          }
        }
        return { status: reply.status, body: parsed, retryAfter: reply.headers.get('Retry-After') };
      });
    }, function (e) {
      return { status: 0, cause: e && e.name === 'AbortError' ? 'no answer in 30 s' : 'no answer' };
    }).then(function (answer) {
      clearTimeout(timer);
      return answer;
    });
  }

  function text(object, key) {
    return object && typeof object[key] === 'string' ? object[key] : '';
  }

  function number(object, key) {
    return object && typeof object[key] === 'number' && isFinite(object[key]) ? object[key] : null;
  }

  // What a board that said no said, with its status.
  function refusal(answer) {
    var error = text(answer.body, 'error');
    return (error ? error : 'the board answered ' + answer.status) + ' (' + answer.status + ')';
  }

  function unreachable(board, answer) {
    return 'The board at ' + board + ' cannot be reached (' + answer.cause + '). Try again later.';
  }

  function busy(board, answer) {
    var wait = answer.retryAfter && /^\d+$/.test(answer.retryAfter) ? ' in ' + answer.retryAfter + ' s' : ' later';
    return 'The board at ' + board + ' is busy: ' + refusal(answer) + '. Try again' + wait + '.';
  }

  // Points as the game shows them: ten times what it holds, a "0" written after the number.
  function shown(points) {
    return String(points) + '0';
  }

  // "arcade 12340, sim 990": the best score of each mode the run's games played, as shown.
  function bestScores(games) {
    var out = [];
    ['arcade', 'sim'].forEach(function (mode) {
      var best = null;
      (Array.isArray(games) ? games : []).forEach(function (g) {
        var s = number(g, 'score');
        if (text(g, 'mode') === mode && s !== null && (best === null || s > best)) best = s;
      });
      if (best !== null) out.push(mode + ' ' + shown(best));
    });
    return out.length ? out.join(', ') : 'no game over';
  }

  function verdictLine(run, board, id) {
    var where = 'run ' + id + ' on ' + board;
    if (text(run, 'state') !== 'verified') {
      return 'Rejected: ' + where + ': ' + (text(run, 'reason') || 'no reason given');
    }
    var line = 'Verified: ' + where + ': score ' + bestScores(run.games);
    var trick = run.bestTrick;
    var score = number(trick, 'score');
    if (score !== null) {
      var name = (text(trick, 'name') + ' ' + text(trick, 'extras')).replace(/ +/g, ' ').trim();
      line += ', best trick ' + shown(score) + (name ? ' (' + name + ')' : '');
    }
    if (run.scriptedByPass === true) line += ', keys scripted by pass';
    if (run.master === true) line += ', code word (ranked apart)';
    return line + ', digest ' + text(run, 'digest');
  }

  // --- The panel on the page ----------------------------------------------------------

  var panel = null;
  var status = null;
  var form = null;
  var boardField = null;
  var nameField = null;
  var claimButton = null;
  var busyNow = false;
  var pending = '';  // the run the form claims a name for

  function element(tag, properties) {
    var made = document.createElement(tag);
    Object.keys(properties || {}).forEach(function (key) { made[key] = properties[key]; });
    return made;
  }

  // The panel's look, brought with the client: the page's first picture does without it.
  var STYLE = [
    '#board { order: 2; flex: 1 1 100%; display: flex; flex-wrap: wrap; align-items: flex-start;',
    '  gap: 0.2em 0.8em; min-width: 0; font-size: 0.85em; }',
    '#board p { flex: 1 1 20em; min-width: 0; margin: 0; color: #fff; overflow-wrap: anywhere; }',
    '#board p.error, #board p.rejected { color: #f77; }',
    '#board p.verified { color: #7f7; }',
    '#board form { order: 3; flex: 1 1 100%; display: flex; flex-wrap: wrap; gap: 0.3em 0.8em; align-items: center; }',
    '#board input { font: inherit; min-width: 0; max-width: 100%; background: #000; color: #fff; border: 1px solid #666; }',
    '#board button { padding: 0 0.6em; background: #222; color: #ddd; border: 1px solid #444; border-radius: 3px; }',
    '#board-address { width: 24em; }',
    '#board-close { order: 2; }',
  ].join('\n');

  function build(into) {
    if (!panel) window.moxylPage.addStyle(STYLE);
    panel = into;
    panel.textContent = '';
    status = element('p', { id: 'board-status' });
    status.setAttribute('role', 'status');
    status.setAttribute('aria-live', 'polite');
    form = element('form', { id: 'board-claim', hidden: true });
    form.noValidate = true;
    var boardLabel = element('label', { textContent: 'Board ' });
    boardField = element('input', { id: 'board-address', type: 'url', spellcheck: false, autocomplete: 'off' });
    boardLabel.appendChild(boardField);
    var nameLabel = element('label', { textContent: 'Your name ' });
    nameField = element('input', { id: 'board-name', type: 'text', maxLength: 64, autocomplete: 'nickname', spellcheck: false });
    nameField.placeholder = '3 to 16 letters';
    nameLabel.appendChild(nameField);
    claimButton = element('button', { id: 'board-claim-button', type: 'submit', textContent: 'Claim the name and submit' });
    form.appendChild(boardLabel);
    form.appendChild(nameLabel);
    form.appendChild(claimButton);
    form.addEventListener('submit', function (event) {
      event.preventDefault();
      claimAndSend();
    });
    var close = element('button', { id: 'board-close', type: 'button', textContent: '\u00d7' });
    close.setAttribute('aria-label', 'Close');
    close.addEventListener('click', function () {
      close.blur();
      panel.hidden = true;
    });
    panel.appendChild(close);
    panel.appendChild(status);
    panel.appendChild(form);
  }

  // Shows `words` (as `kind`: 'error', 'verified', 'rejected' or none); a progress line
  // (`quietly`) does not open the panel again once the player has closed it.
  function say(words, kind, quietly) {
    if (!quietly) panel.hidden = false;
    status.textContent = words;
    status.className = kind || '';
  }

  // The form to claim a name on `board`, under `words` (said as `kind`: 'error' for a refusal).
  function askForName(board, words, kind) {
    form.hidden = false;
    boardField.value = board;
    claimButton.disabled = false;
    say(words, kind);
    nameField.focus();
  }

  // The form goes away with whatever of it had the focus: the keys are the game's again.
  function hideForm() {
    if (form.contains(document.activeElement)) document.activeElement.blur();
    form.hidden = true;
  }

  function finish() {
    busyNow = false;
    if (claimButton) claimButton.disabled = false;
  }

  // --- Claiming a name, sending a run, waiting for its verdict ------------------------------

  function claimAndSend() {
    if (busyNow || !pending) return;
    var out = {};
    var settings = readSettings(out);
    if (!settings) return say(out.cause, 'error');
    var board = boardAddress(boardField.value.trim(), out);
    if (!board) return say(out.cause, 'error');
    var name = nameField.value;
    busyNow = true;
    claimButton.disabled = true;
    say('Claiming the name on ' + board + '\u2026');
    ask('POST', board + 'api/v1/players', { 'Content-Type': 'application/json' }, JSON.stringify({ name: name }))
      .then(function (answer) {
        if (answer.status === 0) return fail(unreachable(board, answer));
        if (answer.status === 409) return retry(board, "The name '" + name + "' is taken on " + board + ': choose another.');
        if (answer.status === 429 || answer.status === 503) return fail(busy(board, answer));
        if (answer.status !== 201) return retry(board, 'The board did not give the name: ' + refusal(answer));
        var token = text(answer.body, 'token');
        var given = text(answer.body, 'name') || name;
        if (!isBoardToken(token) || !isKeepableName(given)) {
          return fail(board + ' answered with a token or a name that is not of a board\'s form.');
        }
        // Kept before anything else is sent: the board shows a token once.
        keepPlayer(settings, { board: board, token: token, name: given });
        if (board !== boardOf(settings)) settings.board = board;
        return keepSettings(settings).then(function (cause) {
          if (cause) {
            return fail("The name '" + given + "' is yours on " + board + ', but board.txt could not be kept (' +
                        cause + '). Its token, shown once: ' + token);
          }
          hideForm();
          busyNow = false;
          return send(pending);
        });
      }).catch(broken);
  }

  // A fault of the page's own: said, and the button works again.
  function broken(e) {
    fail('The run could not be sent: ' + (e && e.message ? e.message : String(e)));
  }

  function fail(words) {
    say(words, 'error');
    finish();
  }

  function retry(board, words) {
    finish();
    askForName(board, words, 'error');
  }

  function send(run) {
    if (busyNow) return Promise.resolve();
    var out = {};
    var settings = readSettings(out);
    if (!settings) return Promise.resolve(fail(out.cause));
    var board = boardOf(settings);
    if (!board) return Promise.resolve(fail('No board is set: this page is not served from one, and board.txt names none.'));
    var player = playerOn(settings, board);
    pending = run;
    if (!player) {
      askForName(board, 'To submit ' + run + ', claim a name on the board: it is yours from then on.');
      return Promise.resolve();
    }
    var bytes;
    try {
      bytes = FS.readFile(FOLDER + '/' + run);
    } catch (e) {
      return Promise.resolve(fail(run + ' is not kept in this browser.'));
    }
    if (bytes.length > RECORDING_BYTES) {
      return Promise.resolve(fail(run + ' is ' + bytes.length + ' bytes, more than a board takes (64 KiB).'));
    }
    busyNow = true;
    hideForm();
    say('Sending ' + run + ' to ' + board + ' as ' + player.name + '\u2026');
    return ask('POST', board + 'api/v1/runs',
      { Authorization: 'Bearer ' + player.token, 'Content-Type': 'text/plain' }, new Blob([bytes]))
      .then(function (answer) {
        var id = number(answer.body, 'id');
        if (answer.status === 202 && id !== null) return wait(board, id, Date.now());
        if (answer.status === 0) return fail(unreachable(board, answer));
        if (answer.status === 401) {
          finish();
          return askForName(board, 'The board at ' + board + " does not know the token of '" + player.name +
                            "' (401): claim a name again.", 'error');
        }
        if (answer.status === 409) {
          return fail('This run is already on the board at ' + board + (id !== null ? ': run ' + id : '') +
                      ', the first submission of it.');
        }
        if (answer.status === 413) return fail('The board at ' + board + ' takes no run this large: ' + refusal(answer) + '.');
        if (answer.status === 429 || answer.status === 503) return fail(busy(board, answer));
        return fail('The board did not take the run: ' + refusal(answer) + '.');
      });
  }

  function wait(board, id, since) {
    var url = board + 'api/v1/runs/' + id;
    say('Run ' + id + ' on ' + board + ': queued (0 s)');
    return new Promise(function (done) {
      function look() {
        ask('GET', url, {}, undefined).then(function (answer) {
          var seconds = Math.round((Date.now() - since) / 1000);
          if (answer.status === 0) {
            done(fail('No verdict for run ' + id + ': ' + unreachable(board, answer)));
            return;
          }
          if (answer.status !== 200 || !answer.body) {
            done(fail('No verdict: run ' + id + ' on ' + board + ': ' + refusal(answer)));
            return;
          }
          var state = text(answer.body, 'state');
          if (state === 'verified' || state === 'rejected') {
            say(verdictLine(answer.body, board, id), state);
            done(finish());
            return;
          }
          if (Date.now() - since > WAIT_LIMIT_MS) {
            done(fail('No verdict after ' + seconds + ' s: run ' + id + ' is still waiting; see ' + url));
            return;
          }
          say('Run ' + id + ' on ' + board + ': ' + (state || 'waiting') + ' (' + seconds + ' s)', '', true);
          setTimeout(look, POLL_MS);
        }).catch(function (e) { done(broken(e)); });
      }
      look();
    });
  }

  return {
    // Sends the kept run `run` (its name in the data folder: runs/....keys) to the board,
    // showing how it goes in `into`; resolves once the board has answered or given up.
    submit: function (run, into) {
      if (!panel || panel !== into) build(into);
      if (busyNow) {
        panel.hidden = false;
        return Promise.resolve();
      }
      // The run as the storage holds it: first whatever the keeper has still to write.
      return Module.moxylKeeper.settled().then(function () { return send(run); }).catch(broken);
    },
  };
})();
