// The board in Chromium: a real moxyl-board, started here on a loopback port with a data
// folder of its own and the page's build as its game page, verifies runs submitted through
// its API; its page lists them with every name as the text it is; "watch" plays a run in
// the game's page read-only (the player's keys never reach it, nothing of the player's
// storage changes); a run that cannot be had is said on the page; the service worker
// never answers the board's API or runs from what it keeps. The board is stopped at the end.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import {
  WAIT_MS, until, check, expect, pause, press, shot, checkSteps, bikeAtRest, canvasDigest, titleShown,
} from './page_kit.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..', '..');

// The native programs the page's build made beside its icon painter, or MOXYL / MOXYL_BOARD.
function natives(pageFolder) {
  const folder = path.resolve(pageFolder, '..', 'web-build', 'native');
  return {
    moxyl: process.env.MOXYL || path.join(folder, 'moxyl'),
    board: process.env.MOXYL_BOARD || path.join(folder, 'moxyl-board'),
  };
}

// A game played headless from one of the committed replays' keys and kept as the game keeps
// every run in its user data folder: the recording a player would submit.
function keptRun(moxyl, scratch, replay) {
  const home = fs.mkdtempSync(path.join(scratch, 'player-'));
  const played = spawnSync(moxyl, ['--user-data', '--headless', '--script',
    path.join(repo, 'tests', 'scenario', 'replays', replay)], { env: { ...process.env, XDG_DATA_HOME: home } });
  expect(played.status === 0, `${replay} did not play: ${played.stderr}`);
  const runs = path.join(home, 'moxyl', 'runs');
  const name = fs.readdirSync(runs).find((n) => n.startsWith('run-'));
  expect(name, `no run kept in ${runs}`);
  return fs.readFileSync(path.join(runs, name), 'utf8');
}

// moxyl-board serve on a free loopback port; resolves to { child, base } once it serves.
function startBoard(board, moxyl, scratch, pageFolder) {
  const log = fs.openSync(path.join(scratch, 'board.log'), 'a');
  const child = spawn(board, ['serve', '--data', path.join(scratch, 'data'), '--listen', '127.0.0.1:0',
    '--moxyl', moxyl, '--web', pageFolder, '--verifiers', '2', '--players-per-minute', '100'],
  { stdio: ['ignore', 'pipe', log] });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`moxyl-board did not start: ${out}`)), WAIT_MS);
    child.on('exit', (code) => reject(new Error(`moxyl-board ended with ${code}: ${fs.readFileSync(path.join(scratch, 'board.log'), 'utf8')}`)));
    child.stdout.on('data', (chunk) => {
      out += chunk;
      const found = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (found) {
        clearTimeout(timer);
        resolve({ child, base: found[1] });
      }
    });
  });
}

async function api(base, method, where, body, headers = {}) {
  const response = await fetch(new URL(where, base), { method, body, headers });
  const text = await response.text();
  let json = null;
  try { json = JSON.parse(text); } catch { json = null; }
  return { status: response.status, json, text };
}

async function claim(base, name) {
  return api(base, 'POST', '/api/v1/players', JSON.stringify({ name }), { 'Content-Type': 'application/json' });
}

async function submitRun(base, token, recording) {
  return api(base, 'POST', '/api/v1/runs', recording,
    { 'Content-Type': 'text/plain', Authorization: `Bearer ${token}` });
}

async function verdictOf(base, id) {
  const started = Date.now();
  for (;;) {
    const run = await api(base, 'GET', `/api/v1/runs/${id}`);
    if (run.json && (run.json.state === 'verified' || run.json.state === 'rejected')) return run.json;
    expect(Date.now() - started < WAIT_MS * 2, `run ${id} is still ${run.json && run.json.state}`);
    await pause(200);
  }
}

// Every record of the page's storage (IndexedDB, as the game's data folder keeps them),
// each as its key and a digest of its bytes, read from a page of the same origin.
async function storedFiles(page) {
  return page.evaluate(async () => {
    const names = (await indexedDB.databases()).map((d) => d.name);
    if (!names.includes('/moxyl')) return {};
    const db = await new Promise((resolve, reject) => {
      const open = indexedDB.open('/moxyl');
      open.onsuccess = () => resolve(open.result);
      open.onerror = () => reject(open.error);
    });
    const all = {};
    for (const storeName of db.objectStoreNames) {
      const store = db.transaction([storeName], 'readonly').objectStore(storeName);
      const [keys, values] = await Promise.all([store.getAllKeys(), store.getAll()].map((r) =>
        new Promise((resolve) => { r.onsuccess = () => resolve(r.result); })));
      for (let i = 0; i < keys.length; i++) {
        const bytes = values[i].contents ? new Uint8Array(values[i].contents) : new Uint8Array(0);
        const digest = await crypto.subtle.digest('SHA-256', bytes);
        all[keys[i]] = Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
      }
    }
    db.close();
    return all;
  });
}

// The storage once no write of a page that was left is still under way: the same twice.
async function settledStorage(page) {
  let last = await storedFiles(page);
  for (const started = Date.now(); ;) {
    await pause(500);
    const now = await storedFiles(page);
    if (JSON.stringify(now) === JSON.stringify(last)) return now;
    expect(Date.now() - started < WAIT_MS, 'the storage never stood still');
    last = now;
  }
}

// The policy violations a page reports, gathered from its first moment.
async function watchViolations(context) {
  await context.addInitScript(() => {
    window.policyViolations = [];
    document.addEventListener('securitypolicyviolation', (e) => {
      window.policyViolations.push(`${e.violatedDirective} ${e.blockedURI}`);
    });
  });
}

const watchEnded = () => window.moxylPage.state === 'ended';

// The watch of `runUrl` to its end at 4x; keys of play pressed all along when `withKeys`.
// The digest of its last picture, and what the page said at the end.
async function watchToTheEnd(page, runUrl, withKeys) {
  await page.goto(runUrl);
  await page.waitForFunction(() => window.moxylPage.state === 'playing', null, { timeout: WAIT_MS });
  await press(page, 'ArrowRight', 2);
  const started = Date.now();
  let rode = false;
  const keys = ['Enter', 'b', 'q', 'm', ' ', ' ', 'h', 'ArrowUp', 'ArrowLeft', 'ArrowRight', 'x', 'Enter'];
  for (let i = 0; !(await page.evaluate(watchEnded)); i++) {
    expect(Date.now() - started < WAIT_MS * 4, 'the watched run never ended');
    rode = rode || (await page.evaluate(bikeAtRest));
    // Space and the arrows are the watch's own: in pairs, so that they leave it as it was.
    if (withKeys) await press(page, keys[i % keys.length], 1, 40);
    else await pause(40);
  }
  expect(rode, 'the watched run never showed the bike on the ground');
  const broken = await page.evaluate(() => window.policyViolations);
  expect(broken.length === 0, `the watching page broke its policy: ${broken}`);
  return {
    digest: await canvasDigest(page),
    said: await page.evaluate(() => document.getElementById('text-screen').innerText),
    status: await page.evaluate(() => window.moxylPage.status),
  };
}

export async function boardPage(browser, url, pageFolder) {
  const { moxyl, board } = natives(pageFolder);
  for (const program of [moxyl, board]) {
    if (!fs.existsSync(program)) {
      await check('the board lists, shows and watches runs', async () => {
        expect(false, `${program} is missing: build the page with make web (or set MOXYL and MOXYL_BOARD)`);
      });
      return;
    }
  }
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'moxyl-board-page-'));
  let server = null;
  const context = await browser.newContext({ viewport: { width: 1000, height: 750 } });
  await watchViolations(context);
  const page = await context.newPage();
  page.on('pageerror', (error) => console.log(`    page error: ${error.message}`));
  // What the board and its runs are, as the API gives them.
  const runs = {};
  let base = '';
  let stored = null;
  let watched = null;
  const markupName = '\u1438img src-x\u1433';  // letters that look like angle brackets
  const sqlName = 'DROP TABLE runs';
  try {
    server = await startBoard(board, moxyl, scratch, pageFolder);
    base = server.base;
    const steps = [
      ['names of markup and SQL are refused or kept as text; two players submit runs and the board verifies them', async () => {
        for (const name of ['<img src=x onerror=alert(1)>', "'; DROP TABLE runs; --", '<script>x</script>']) {
          const refused = await claim(base, name);
          expect(refused.status === 400, `${JSON.stringify(name)} was answered ${refused.status} ${refused.text}`);
        }
        const recordings = { first: keptRun(moxyl, scratch, 'arcade_tricks.keys'),
          second: keptRun(moxyl, scratch, 'simulation_tricks.keys') };
        for (const [which, name] of [['first', markupName], ['second', sqlName]]) {
          const player = await claim(base, name);
          expect(player.status === 201 && player.json.name === name, `${name}: ${player.status} ${player.text}`);
          const sent = await submitRun(base, player.json.token, recordings[which]);
          expect(sent.status === 202, `the ${which} run was answered ${sent.status} ${sent.text}`);
          const verdict = await verdictOf(base, sent.json.id);
          expect(verdict.state === 'verified', `the ${which} run was ${verdict.state}: ${verdict.reason}`);
          runs[which] = verdict;
        }
        // A recording the game cannot read: kept as sent, and rejected.
        const other = await claim(base, 'Garbled');
        const bad = await submitRun(base, other.json.token, 'seed 1\nt20 no-such-key\n');
        expect(bad.status === 202, `the bad recording was answered ${bad.status}`);
        runs.bad = await verdictOf(base, bad.json.id);
        expect(runs.bad.state === 'rejected', `the bad recording was ${runs.bad.state}`);
      }],
      ['the board page lists each verified run with its player as text, its watch, keys, clip, verifier and digest', async () => {
        await page.goto(base);
        for (const [which, name] of [['first', markupName], ['second', sqlName]]) {
          const run = runs[which];
          await page.selectOption('#mode', run.mode);
          const href = `/play/?watch=${run.id}`;
          await page.waitForSelector(`#entries tr a[href="${href}"]`, { timeout: WAIT_MS });
          const entry = (await api(base, 'GET', `/api/v1/board?mode=${run.mode}&kind=score`)).json.entries
            .find((e) => e.run === run.id);
          expect(entry, `run ${run.id} is not on the ${run.mode} board`);
          const row = await page.evaluate((h) => {
            const tr = document.querySelector(`#entries tr a[href="${h}"]`).closest('tr');
            const cells = Array.from(tr.cells);
            const link = (i) => { const a = cells[i].querySelector('a'); return a && [a.getAttribute('href'), a.getAttribute('download')]; };
            return { texts: cells.map((c) => c.textContent), watch: link(6), keys: link(9), clip: link(10),
              elements: tr.querySelectorAll('*').length, names: cells[1].childNodes.length };
          }, href);
          const shown = name + (entry.scriptedByPass ? ' (keys scripted by pass)' : '');
          expect(row.texts[1] === shown && row.names === 1, `the player cell is ${JSON.stringify(row.texts[1])}`);
          // Points as the game shows them: what the board holds, with a "0" after it.
          expect(row.texts[2] === `${entry.score}0`, `the score cell is ${row.texts[2]}, the board's ${entry.score}`);
          expect(entry.trick ? row.texts[3].endsWith(`${entry.trick.score}0`) : row.texts[3] === '',
            `the trick cell is ${row.texts[3]}, the board's ${JSON.stringify(entry.trick)}`);
          expect(row.watch && row.watch[0] === href, `the watch link is ${JSON.stringify(row.watch)}`);
          expect(row.keys && row.keys[0] === `/runs/${run.id}.keys` && row.keys[1] === `run-${run.id}.keys`,
            `the keys link is ${JSON.stringify(row.keys)}`);
          expect(row.clip && row.clip[0] === `/runs/${run.id}.gif`, `the clip link is ${JSON.stringify(row.clip)}`);
          expect(row.texts[7] === `moxyl ${run.verifier.program}, rules ${run.verifier.rules}`,
            `the verifier cell is ${row.texts[7]}`);
          expect(row.texts[8] === run.digest, `the digest cell is ${row.texts[8]}`);
          // Eleven cells and the three links in them: nothing else came of any name.
          expect(row.elements === 14, `the row holds ${row.elements} elements`);
        }
        expect(await page.evaluate(() => document.querySelectorAll('img, script:not([src]), iframe, object').length) === 0,
          'the board page holds an element that no entry should make');
        expect((await page.evaluate(() => window.policyViolations)).length === 0,
          `the board page broke its policy: ${await page.evaluate(() => window.policyViolations)}`);
        await shot(page, '60-board.png');
      }],
      ['"watch" opens the game page, which plays the run read-only while the keys only steer it', async () => {
        // The player's own game on this origin first, so that its storage holds files to keep.
        await page.goto(new URL('/play/', base).href);
        await until(page, 'the title screen of the player\'s own game', titleShown);
        await page.evaluate(() => Module.moxylKeeper.settled());
        const broken = await page.evaluate(() => window.policyViolations);
        expect(broken.length === 0, `the game's page broke its policy: ${broken}`);
        await page.goto(base);
        stored = await settledStorage(page);
        expect(Object.keys(stored).some((k) => k.startsWith('/moxyl/runs/run-')), `the storage holds ${JSON.stringify(Object.keys(stored))}`);
        await page.selectOption('#mode', runs.first.mode);
        await page.click(`#entries tr a[href="/play/?watch=${runs.first.id}"]`);
        await page.waitForFunction(() => window.moxylPage && window.moxylPage.state === 'playing', null, { timeout: WAIT_MS });
        expect(new URL(page.url()).search === `?watch=${runs.first.id}`, `the watch opened ${page.url()}`);
        const hint = () => page.evaluate(() => document.getElementById('hint').textContent);
        expect(/Watching run \d+ of the board: playing/.test(await hint()), `the page says "${await hint()}"`);
        expect(!(await page.isVisible('#daily')), 'a watching page offers the ride of the day');
        // Space pauses: nothing moves; Space goes on; Right plays at 2x and 4x, Left slower.
        await press(page, ' ');
        expect(/paused/.test(await hint()), `after Space the page says "${await hint()}"`);
        const still = await canvasDigest(page);
        await pause(700);
        expect((await canvasDigest(page)) === still, 'the picture moved while the watch was paused');
        await press(page, ' ');
        await press(page, 'ArrowRight');
        expect(/ 2x /.test(await hint()), `after Right the page says "${await hint()}"`);
        await press(page, 'ArrowRight');
        await press(page, 'ArrowRight');
        expect(/ 4x /.test(await hint()), `after Right twice more the page says "${await hint()}"`);
        await press(page, 'ArrowLeft');
        expect(/ 2x /.test(await hint()), `after Left the page says "${await hint()}"`);
        await shot(page, '61-watching.png');
        // Escape ends the watch, and the page does not say the run played to its end.
        await press(page, 'Escape');
        await page.waitForFunction(watchEnded, null, { timeout: WAIT_MS });
        expect(/Watching run \d+ was ended \(Esc\) before the run's end/.test(await hint()),
               `after Escape the page says "${await hint()}"`);
      }],
      ['keys pressed while watching never reach the game: the run ends on the same picture as without them', async () => {
        const runUrl = new URL(`/play/?watch=${runs.first.id}`, base).href;
        watched = await watchToTheEnd(page, runUrl, true);
        expect(watched.status === 0 && /Run \d+ has been played to its end/.test(watched.said), `the page says "${watched.said}"`);
        const quiet = await watchToTheEnd(page, runUrl, false);
        expect(quiet.digest === watched.digest, 'the watch with keys pressed ended on another picture than the one without');
        // And the picture is the run's: the other run of the board ends on another.
        const other = await watchToTheEnd(page, new URL(`/play/?watch=${runs.second.id}`, base).href, false);
        expect(other.digest !== watched.digest, 'two runs ended on the same picture');
        await shot(page, '62-watched.png');
      }],
      ['a watch records no run and changes no file of the player\'s storage', async () => {
        await page.goto(base);
        const after = await settledStorage(page);
        expect(JSON.stringify(after) === JSON.stringify(stored),
          `the storage was ${JSON.stringify(stored)}, after watching ${JSON.stringify(after)}`);
      }],
      ['a missing run, a board out of reach and a recording the game cannot read are said on the page', async () => {
        const said = async (where) => {
          await page.goto(new URL(where, base).href);
          await page.waitForFunction(() => ['watch-failed', 'ended'].includes(window.moxylPage.state), null, { timeout: WAIT_MS });
          return page.evaluate(() => [window.moxylPage.state, document.getElementById('loading').textContent,
            document.getElementById('text-screen').innerText]);
        };
        let [state, words] = await said('/play/?watch=999999');
        expect(state === 'watch-failed' && /cannot be watched: the board has no run 999999/.test(words), `a missing run: ${words}`);
        [state, words] = await said('/play/?watch=..%2F..%2Fapi');
        expect(state === 'watch-failed' && /is not the number of a run/.test(words), `a bad number: ${words}`);
        await page.route('**/runs/*.keys', (route) => route.abort('connectionrefused'));
        [state, words] = await said(`/play/?watch=${runs.first.id}`);
        await page.unroute('**/runs/*.keys');
        expect(state === 'watch-failed' && /could not be reached/.test(words), `a board out of reach: ${words}`);
        let text;
        [state, words, text] = await said(`/play/?watch=${runs.bad.id}`);
        expect(state === 'ended' && /no-such-key/.test(text) && /could not be played/.test(text), `a bad recording: ${text}`);
        await shot(page, '63-bad-recording.png');
      }],
      ['the service worker never keeps nor answers the board\'s API and runs', async () => {
        await page.goto(new URL('/play/', base).href);
        await until(page, 'the title screen', titleShown);
        await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: WAIT_MS });
        const keys = `/runs/${runs.first.id}.keys`;
        const online = await page.evaluate(async (k) => {
          const answers = await Promise.all([k, '/api/v1/board?mode=arcade&kind=score'].map((u) => fetch(u).then((r) => r.status)));
          const kept = [];
          for (const name of await caches.keys()) {
            for (const request of await (await caches.open(name)).keys()) kept.push(new URL(request.url).pathname);
          }
          return { answers, kept };
        }, keys);
        expect(online.answers.every((s) => s === 200), `online the board answered ${online.answers}`);
        expect(online.kept.includes('/play/moxyl-watch.wasm'), `the worker keeps ${JSON.stringify(online.kept)}`);
        expect(!online.kept.some((p) => /^\/(api|runs)\//.test(p)), `the worker keeps ${JSON.stringify(online.kept)}`);
        await context.setOffline(true);
        const offline = await page.evaluate(async (k) => Promise.all([k, '/api/v1/board?mode=arcade&kind=score', '/play/index.html']
          .map((u) => fetch(u).then((r) => String(r.status), (e) => e.name))), keys);
        await context.setOffline(false);
        expect(offline[0] === 'TypeError' && offline[1] === 'TypeError' && offline[2] === '200',
          `offline the page got ${JSON.stringify(offline)}`);
      }],
    ];
    await checkSteps(steps, page, 'failed-board.png');
  } catch (error) {
    await check('the board starts', async () => { throw error; });
  } finally {
    await context.close();
    if (server) {
      server.child.kill('SIGTERM');
      await new Promise((resolve) => { if (server.child.exitCode !== null) resolve(); else server.child.on('exit', resolve); });
    }
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}
