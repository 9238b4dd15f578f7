#include "board/page.h"

#include <string>

#include "board/game_page.h"

namespace board {

namespace {

const char* const html = R"html(<!doctype html>
<html lang="en">
<head>
<meta charset="utf-8">
<meta name="viewport" content="width=device-width, initial-scale=1">
<title>MOXYL II board</title>
<link rel="stylesheet" href="/board.css">
<script src="/board.js" defer></script>
</head>
<body@WATCH@>
<h1>MOXYL II board</h1>
<p>Every run here was played again by the game itself before it counted.
Download its keys and check it yourself with <code>moxyl --verify FILE</code>.</p>
<nav>
<label>Mode <select id="mode"><option value="arcade">Arcade</option><option value="sim">Simulation</option></select></label>
<label>Board <select id="kind"><option value="score">Score</option><option value="trick">Best trick</option></select></label>
<label>Day <input id="day" type="date"></label>
<label><input id="master" type="checkbox"> Code word runs</label>
</nav>
<p id="status" role="status"></p>
<table>
<thead><tr><th>#</th><th>Player</th><th>Score</th><th>Trick</th><th>Speed</th><th>When</th><th>Watch</th><th>Verified by</th><th>Digest</th><th>Keys</th><th>Clip</th></tr></thead>
<tbody id="entries"></tbody>
</table>
</body>
</html>
)html";

const char* const css =
    R"css(body { font-family: sans-serif; margin: 2em; background: #111; color: #eee; }
a { color: #8cf; }
table { border-collapse: collapse; margin-top: 1em; }
th, td { padding: 0.3em 0.8em; border-bottom: 1px solid #333; text-align: left; }
td.digest { font-family: monospace; font-size: 80%; max-width: 17em; overflow-wrap: anywhere; }
nav label { margin-right: 1em; }
)css";

// Cells are filled with textContent alone: a name is shown as the characters it is.
const char* const js = R"js('use strict';
function cell(row, text, cls) {
  const td = document.createElement('td');
  td.textContent = text;
  if (cls) td.className = cls;
  row.appendChild(td);
  return td;
}
// Points as the game shows them: ten times what it holds, a "0" written after the number.
function shown(points) { return String(points) + '0'; }
// A run's best trick: its words and its score.
function trickOf(t) {
  if (!t) return '';
  const words = [t.name, t.extras].filter((w) => typeof w === 'string' && w).join(' ');
  return (words ? words + ': ' : '') + shown(t.score);
}
function speedOf(e) { return e.fastest ? 'fastest' : String(e.speed); }
function link(row, href, text) {
  const a = document.createElement('a');
  a.href = href;
  a.textContent = text;
  cell(row, '').appendChild(a);
  return a;
}
// The game's page, when the board serves it: it plays a run read-only from ?watch=ID.
const watchPage = document.body.dataset.watch || '';
async function show() {
  const q = new URLSearchParams({
    mode: document.getElementById('mode').value,
    kind: document.getElementById('kind').value,
  });
  const day = document.getElementById('day').value;
  if (day) q.set('day', day);
  if (document.getElementById('master').checked) q.set('master', 'true');
  const status = document.getElementById('status');
  const body = document.getElementById('entries');
  try {
    const res = await fetch('/api/v1/board?' + q.toString(), { cache: 'no-store' });
    const board = await res.json();
    if (!res.ok) throw new Error(board.error || res.statusText);
    body.replaceChildren();
    for (const e of board.entries) {
      const row = document.createElement('tr');
      cell(row, String(e.rank));
      cell(row, e.player + (e.scriptedByPass ? ' (keys scripted by pass)' : ''));
      cell(row, shown(e.score));
      cell(row, trickOf(e.trick));
      cell(row, speedOf(e));
      cell(row, e.submitted);
      if (watchPage) link(row, watchPage + '?watch=' + encodeURIComponent(e.run), 'watch');
      else cell(row, '');
      cell(row, 'moxyl ' + e.verifier.program + ', rules ' + e.verifier.rules);
      // Whoever downloads the keys can check it: moxyl --verify gives this digest.
      cell(row, e.digest, 'digest').title = 'moxyl --verify run-' + e.run + '.keys gives this digest';
      link(row, e.keys, '.keys').setAttribute('download', 'run-' + e.run + '.keys');
      // The last five seconds up to its landing or crash, once its verifier has made them.
      link(row, e.clip, 'clip');
      body.appendChild(row);
    }
    status.textContent = board.entries.length ? '' : 'No runs on this board yet.';
  } catch (err) {
    status.textContent = 'The board cannot be read: ' + err.message;
  }
}
for (const id of ['mode', 'kind', 'day', 'master'])
  document.getElementById(id).addEventListener('change', show);
show();
)js";

void page(httplib::Response& res, const char* body, const char* type) {
    res.set_content(body, type);
    res.set_header("Content-Security-Policy", pagePolicy);
}

}  // namespace

void addPage(httplib::Server& server, bool watchable) {
    std::string shown = html;
    shown.replace(shown.find("@WATCH@"), 7,
                  watchable ? std::string(" data-watch=\"") + gamePagePath + "\"" : "");
    server.Get("/", [shown](const httplib::Request&, httplib::Response& res) {
        page(res, shown.c_str(), "text/html; charset=utf-8");
    });
    server.Get("/board.css", [](const httplib::Request&, httplib::Response& res) {
        page(res, css, "text/css; charset=utf-8");
    });
    server.Get("/board.js", [](const httplib::Request&, httplib::Response& res) {
        page(res, js, "text/javascript; charset=utf-8");
    });
}

}  // namespace board
