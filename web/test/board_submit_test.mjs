// The page sends its kept runs to a real board: moxyl-board, started here on a loopback
// port with a data folder of its own and verifying with the native game, while the page
// comes from the test's own server (another origin, so every request is a cross-origin
// one). A record's run and the ride of the day's game are offered, verified and shown
// with the board's score; a run it cannot reproduce, the same run again, a second board
// that takes no more runs, a token the board does not know, a name against the board's
// rules (in markup), a board that is gone and a run over the cap each have their words.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawn, spawnSync } from 'node:child_process';
import {
  WAIT_MS, until, titleShown, check, expect, pause, press, openGame, checkSteps, startRide, landStandingJump,
  crashWithKickout, keysUntilTitle, readDataFile, decodeRecords, pictureBox, overlap, shot, nativeProgram, counts,
} from './page_kit.mjs';

// moxyl-board serve on 127.0.0.1, any free port; resolves to { child, address } once it serves.
function startBoard(program, moxyl, data, args = []) {
  const child = spawn(program, ['serve', '--data', data, '--listen', '127.0.0.1:0', '--moxyl', moxyl,
    '--verifiers', '2', ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  let errors = '';
  child.stderr.on('data', (bytes) => { errors += bytes; });
  return new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`moxyl-board did not start: ${errors}`)), WAIT_MS);
    child.stdout.on('data', (bytes) => {
      out += bytes;
      const found = /serving (http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (found) {
        clearTimeout(timer);
        resolve({ child, address: found[1], errors: () => errors });
      }
    });
    child.on('exit', (code) => {
      clearTimeout(timer);
      reject(new Error(`moxyl-board ended with ${code}: ${errors}`));
    });
  });
}

function stopBoard(board) {
  if (board.child.exitCode !== null) return Promise.resolve();
  return new Promise((resolve) => {
    board.child.once('exit', resolve);
    board.child.kill('SIGTERM');
  });
}

async function boardSays(board, what) {
  const reply = await fetch(board.address + what);
  return reply.json();
}

// Writes board.txt into the page's storage, as the page keeps it.
async function keepBoardFile(page, text) {
  const cause = await page.evaluate((t) => {
    FS.writeFile('/moxyl/board.txt', t);
    return Module.moxylWeb.persist('board.txt');
  }, text);
  expect(cause === '', `board.txt was not stored: ${cause}`);
}

// Presses `button` and waits until the board's status line ends in a verdict or a refusal
// (it says nothing else in red or green), noting every line it showed on the way. The line
// left by the last answer is blanked first, so that only a new one counts.
async function outcome(page, button) {
  await page.evaluate(() => {
    window.moxylTestLines = [];
    const p = document.getElementById('board-status');
    if (!p) return;
    p.textContent = '';
    p.className = '';
    if (!window.moxylTestWatcher) {
      window.moxylTestWatcher = new MutationObserver(() => window.moxylTestLines.push(p.textContent));
      window.moxylTestWatcher.observe(p, { childList: true, characterData: true, subtree: true });
    }
  });
  await page.click(button);
  const started = Date.now();
  for (;;) {
    const line = await page.evaluate(() => {
      const p = document.getElementById('board-status');
      return p && p.className ? { text: p.textContent, kind: p.className, seen: window.moxylTestLines } : null;
    });
    if (line) return line;
    expect(Date.now() - started < WAIT_MS * 2, 'no verdict came');
    await pause(50);
  }
}

// The page's own board elements are the client's alone: nothing that a board or board.txt
// said became markup.
async function onlyTheClientsElements(page) {
  const tags = await page.evaluate(() => Array.from(document.querySelectorAll('#board *'), (e) => e.tagName));
  const odd = tags.filter((t) => !['P', 'FORM', 'LABEL', 'INPUT', 'BUTTON'].includes(t));
  expect(odd.length === 0, `the board's panel holds ${JSON.stringify(odd)}`);
  expect(await page.evaluate(() => window.moxylPwned === undefined), 'markup from a name ran');
}

function boxOf(b) {
  return { left: b.x, top: b.y, right: b.x + b.width, bottom: b.y + b.height };
}

export async function submitToTheBoard(browser, url, pageFolder) {
  const program = process.env.MOXYL_BOARD || nativeProgram(pageFolder, 'moxyl-board');
  const moxyl = process.env.MOXYL || nativeProgram(pageFolder, 'moxyl');
  if (!fs.existsSync(program) || !fs.existsSync(moxyl)) {
    await check('a record of the page is sent to a board and verified there', async () => {
      expect(false, `${program} or ${moxyl} is missing: build the page with make web`);
    });
    return;
  }
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'moxyl-page-board-'));
  const board = await startBoard(program, moxyl, path.join(scratch, 'board'));
  const context = await browser.newContext({ viewport: { width: 1000, height: 750 } });
  const page = await openGame(context, url);
  let runId = 0;
  const today = new Date().toISOString().slice(0, 10);

  const steps = [
    ['after a record the page offers its run to the board, beside the clip and off the picture', async () => {
      await until(page, 'the title screen', titleShown);
      await keepBoardFile(page, `board ${board.address}\n`);
      expect(!(await page.isVisible('#submit-run')), 'a run is offered before any record');
      await startRide(page);
      await press(page, ' ', 6);
      await landStandingJump(page);
      await crashWithKickout(page);
      await keysUntilTitle(page);
      await page.waitForSelector('#submit-run', { state: 'visible', timeout: WAIT_MS });
      expect((await page.textContent('#submit-run')) === 'Submit to the board', 'the button has other words');
      const button = boxOf(await page.locator('#submit-run').boundingBox());
      const picture = await pictureBox(page);
      expect(!overlap(button, picture) && !overlap(button, { ...picture.canvas,
        right: picture.canvas.left + picture.canvas.width, bottom: picture.canvas.top + picture.canvas.height }),
      `the button ${JSON.stringify(button)} lies over the picture ${JSON.stringify(picture)}`);
      // Nothing of the board's client was fetched before the player asked for it.
      const fetched = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname));
      expect(!fetched.includes('/board_client.js') && !(await page.evaluate(() => 'moxylBoard' in window)),
        `the board's client came before it was asked for: ${JSON.stringify(fetched)}`);
      await shot(page, '80-board-offered.png');
    }],
    ['without a name on the board the page asks for one, and a name in markup is refused as text', async () => {
      await page.click('#submit-run');
      await page.waitForSelector('#board-name', { state: 'visible', timeout: WAIT_MS });
      expect((await page.inputValue('#board-address')) === board.address, 'the form names another board');
      await page.fill('#board-name', '<img src=x>');
      const said = await outcome(page, '#board-claim-button');
      expect(/letters, digits, spaces/.test(said.text) && said.kind === 'error', `the page says "${said.text}"`);
      expect(await page.isVisible('#board-name'), 'the form went away after a refusal');
      await onlyTheClientsElements(page);
    }],
    ['a name claimed, the run is sent as kept and verified with the board\'s score', async () => {
      await page.fill('#board-name', '');
      const keys = (await counts(page)).keys;
      await page.type('#board-name', 'Page Rider', { delay: 20 });
      expect((await counts(page)).keys === keys, 'the keys typed into the form reached the game');
      const said = await outcome(page, '#board-claim-button');
      await shot(page, '81-board-verified.png');
      expect(said.kind === 'verified', `the page says "${said.text}" after ${JSON.stringify(said.seen)}`);
      // The score as the game shows it: what it holds, with a "0" after it.
      const found = /^Verified: run (\d+) on (\S+): score arcade (\d+)0(?!\d)/.exec(said.text);
      expect(found && found[2] === board.address, `the verdict reads "${said.text}"`);
      runId = Number(found[1]);
      // A progress line came between the run sent and its verdict.
      expect(said.seen.some((l) => new RegExp(`^Run ${runId} on .*: (queued|verifying) \\(\\d+ s\\)$`).test(l)),
        `no progress line among ${JSON.stringify(said.seen)}`);
      const run = await boardSays(board, `api/v1/runs/${runId}`);
      const best = Math.max(...run.games.filter((g) => g.mode === 'arcade').map((g) => g.score));
      expect(Number(found[3]) === best, `the page says ${found[3]}, the board ${best}`);
      const saved = Number(decodeRecords(await readDataFile(page, 'bikehigh.sco'))[0]);
      expect(best === saved, `the board's score ${best}, the records ${saved}`);
      expect(said.text.endsWith(`digest ${run.digest}`), `the digest is not the board's: ${said.text}`);
      // The board holds the kept run byte for byte, and its entry under the name.
      const sent = await (await fetch(`${board.address}runs/${runId}.keys`)).text();
      const kept = await readDataFile(page, 'runs/best-arcade-score.keys');
      expect(sent === kept, 'the board holds another recording than the kept run');
      // The form has gone, and the keys are the game's again.
      await press(page, 'ArrowRight');
      expect((await counts(page)).keys === keys + 1, 'a key pressed after the claim did not reach the game');
      const ranked = await boardSays(board, 'api/v1/board?mode=arcade&kind=score');
      expect(ranked.entries.length === 1 && ranked.entries[0].player === 'Page Rider' && ranked.entries[0].run === runId,
        `the board's entries: ${JSON.stringify(ranked.entries)}`);
    }],
    ['the token is kept in board.txt as the desktop keeps it, and the desktop client reads it', async () => {
      const text = await readDataFile(page, 'board.txt');
      const line = new RegExp(`^player ${board.address.replace(/[.]/g, '\\.')} ([0-9a-f]{64}) Page Rider$`, 'm').exec(text);
      expect(line && text.includes(`\nboard ${board.address}\n`), `board.txt reads:\n${text}`);
      // The native program, given the page's board.txt as its own, sends the same run as
      // the same player: the board knows it already.
      const home = path.join(scratch, 'home');
      fs.mkdirSync(path.join(home, 'moxyl'), { recursive: true, mode: 0o700 });
      fs.writeFileSync(path.join(home, 'moxyl', 'board.txt'), text, { mode: 0o600 });
      const file = path.join(scratch, 'best.keys');
      fs.writeFileSync(file, Buffer.from(await readDataFile(page, 'runs/best-arcade-score.keys'), 'latin1'));
      const native = spawnSync(moxyl, ['--submit', file], { encoding: 'utf8', timeout: WAIT_MS,
        env: { ...process.env, XDG_DATA_HOME: home } });
      expect(native.status === 1 && /submitted before \(409\)/.test(native.stderr),
        `moxyl --submit with the page's board.txt: status ${native.status}: ${native.stderr}`);
    }],
    ['the same run again is the board\'s already, named by its first run', async () => {
      const said = await outcome(page, '#submit-run');
      expect(said.kind === 'error' && said.text.includes(`already on the board at ${board.address}: run ${runId}`),
        `the page says "${said.text}"`);
    }],
    ['a run the board cannot reproduce is rejected with the board\'s reason', async () => {
      // The offered record's run as a recording of no game (this copy is the tab's alone: the
      // storage keeps the real one).
      await page.evaluate(() => FS.writeFile('/moxyl/runs/best-arcade-score.keys', 'no recording of a game\n'));
      const said = await outcome(page, '#submit-run');
      const found = /^Rejected: run (\d+) on (\S+): (.+)$/.exec(said.text);
      expect(said.kind === 'rejected' && found && found[2] === board.address, `the page says "${said.text}"`);
      const run = await boardSays(board, `api/v1/runs/${found[1]}`);
      expect(run.state === 'rejected' && found[3] === run.reason, `the board says ${JSON.stringify(run)}`);
    }],
    ['the ride of the day\'s kept game is offered and verified', async () => {
      await page.click('#daily');
      await page.waitForURL(/\?--daily$/);
      await until(page, 'the title screen of the ride', titleShown);
      await startRide(page);
      await crashWithKickout(page);
      await keysUntilTitle(page);
      const name = await page.evaluate((day) => FS.readdir('/moxyl/runs').find((n) => n.startsWith(`daily-${day}-`)), today);
      expect(name, "no game of today's ride was kept");
      await page.waitForSelector('#submit-run', { state: 'visible', timeout: WAIT_MS });
      const said = await outcome(page, '#submit-run');
      expect(said.kind === 'verified', `the page says "${said.text}"`);
      const [, id, score] = /run (\d+) on \S+: score arcade (\d+)0(?!\d)/.exec(said.text);
      const sent = await (await fetch(`${board.address}runs/${id}.keys`)).text();
      const kept = await readDataFile(page, `runs/${name}`);
      expect(sent === kept, `the board holds another recording than ${name}`);
      // The score the page kept the day's game with is the one the board found.
      expect(kept.startsWith(`# score ${score}:`), `the board found ${score}; ${name} begins ${kept.slice(0, 60)}`);
      const run = await boardSays(board, `api/v1/runs/${id}`);
      expect(run.state === 'verified' && run.player === 'Page Rider', `the board says ${JSON.stringify(run)}`);
      // Reloaded, the ride of the day's page offers the day's game again; a ride puts the
      // offer away, and its end brings it back, whether or not that game bettered the day's.
      await page.reload();
      await until(page, 'the title screen after the reload', titleShown);
      await page.waitForSelector('#submit-run', { state: 'visible', timeout: WAIT_MS });
      await startRide(page);
      expect(!(await page.isVisible('#submit-run')), 'a run is offered during a ride');
      await crashWithKickout(page);
      await keysUntilTitle(page);
      await page.waitForSelector('#submit-run', { state: 'visible', timeout: WAIT_MS });
    }],
    ['on a second board the name is claimed there, and a board that takes no more runs says to try later', async () => {
      // One run a player every two minutes, no more.
      const other = await startBoard(program, moxyl, path.join(scratch, 'other'), ['--runs-per-minute', '0.5']);
      try {
        const before = await readDataFile(page, 'board.txt');
        await keepBoardFile(page, before.replace(`board ${board.address}`, `board ${other.address}`));
        await page.click('#submit-run');
        await page.waitForSelector('#board-name', { state: 'visible', timeout: WAIT_MS });
        expect((await page.inputValue('#board-address')) === other.address, 'the form names another board');
        await page.fill('#board-name', 'Page Rider');
        const first = await outcome(page, '#board-claim-button');
        expect(first.kind === 'verified' && first.text.includes(` on ${other.address}:`), `the page says "${first.text}"`);
        const held = (await readDataFile(page, 'board.txt')).match(/^player .*$/gm);
        expect(held.length === 2 && held.some((l) => l.startsWith(`player ${board.address} `)) &&
          held.some((l) => l.startsWith(`player ${other.address} `)) && held[0].split(' ')[2] !== held[1].split(' ')[2],
        `board.txt holds ${JSON.stringify(held)}`);
        const again = await outcome(page, '#submit-run');
        expect(again.kind === 'error' && again.text.startsWith(`The board at ${other.address} is busy: too many runs`) &&
          again.text.endsWith('(429). Try again later.'), `the page says "${again.text}"`);
      } finally {
        await stopBoard(other);
      }
    }],
    ['a token the board does not know is said so, and a name may be claimed again', async () => {
      const zeros = '0'.repeat(64);
      await keepBoardFile(page, `board ${board.address}\nplayer ${board.address} ${zeros} <b onclick=x>Rider</b>\n`);
      const said = await outcome(page, '#submit-run');
      expect(said.kind === 'error' && said.text.includes("does not know the token of '<b onclick=x>Rider</b>'") &&
        await page.isVisible('#board-name'), `the page says "${said.text}"`);
      await onlyTheClientsElements(page);
    }],
    ['a board that is gone is said to be unreachable', async () => {
      await stopBoard(board);
      const said = await outcome(page, '#submit-run');
      expect(said.kind === 'error' && said.text.includes(`The board at ${board.address} cannot be reached`),
        `the page says "${said.text}"`);
      await shot(page, '82-board-gone.png');
    }],
    ['a run over the board\'s cap is not sent', async () => {
      const offered = await page.evaluate(() => {
        const name = FS.readdir('/moxyl/runs').find((n) => n.startsWith('daily-'));
        FS.writeFile(`/moxyl/runs/${name}`, 'x'.repeat(64 * 1024 + 1));
        return name;
      });
      const said = await outcome(page, '#submit-run');
      expect(said.kind === 'error' && said.text === `runs/${offered} is 65537 bytes, more than a board takes (64 KiB).`,
        `the page says "${said.text}"`);
    }],
  ];
  try {
    await checkSteps(steps, page, 'failed-board.png');
  } finally {
    await stopBoard(board);
    await context.close();
    fs.rmSync(scratch, { recursive: true, force: true });
  }
}
