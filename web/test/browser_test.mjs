// Plays the MOXYL II page in headless Chromium as a player would: the title,
// the options, a jump, a crash and its record, a reload that must keep both,
// leaving with Escape, and the page's words when storage or WebAssembly is missing.
//
//   node web/test/browser_test.mjs [PAGE_FOLDER] [OUTPUT_FOLDER]
//
// PAGE_FOLDER (default build/web) is served on 127.0.0.1; screenshots go to
// OUTPUT_FOLDER (default build/web-test). CHROMIUM names the browser
// (default /usr/bin/chromium). Ends with "N passed, N failed".
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import {
  WAIT_MS, serve, pixel, region, until, WHITE, same, titleShown, bikeAtRest, bikeJustTookOff, crashShown,
  gaugeBarAt, tally, check, expect, pause, press, keepShotsIn, shot, decodeRecords, readDataFile, openGame,
  notices, checkSteps, runsSettled,
} from './page_kit.mjs';
import { twoTabs, threeTabsAtOnce } from './tabs_test.mjs';
import { pausing } from './pause_test.mjs';
import { overlays } from './overlays_test.mjs';
import { phoneInPortrait, phoneInLandscape } from './touch_test.mjs';
import { controllers } from './controller_test.mjs';
import { webApp } from './offline_test.mjs';
import { pageAround, neitherKeyboardNorTouch } from './page_test.mjs';
import { crashClip, lastTwentyRuns, twoTabsRuns, hiddenTabKeepsItsRun } from './runs_test.mjs';
import { layoutAtEverySize } from './layout_test.mjs';
import { lazyModules, keeperMissing } from './loading_test.mjs';
import { verifiedRun } from './verify_test.mjs';
import { rideOfTheDay } from './daily_test.mjs';
import { submitToTheBoard } from './board_submit_test.mjs';
import { keyboardMap, keysOnAPhone, keyboardMapInTwoTabs } from './keyboard_test.mjs';
import { boardPage } from './board_page_test.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '..', 'package.json'));
const { chromium } = require('playwright-core');

const repo = path.resolve(here, '..', '..');
const pageFolder = path.resolve(process.argv[2] || path.join(repo, 'build', 'web'));
const outputFolder = path.resolve(process.argv[3] || path.join(repo, 'build', 'web-test'));
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

// --- The plays --------------------------------------------------------------------------

// Title, options, a landed jump, a crash with its new high score, a reload, Escape.
async function playAndReload(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 750 } });
  const page = await openGame(context, url);
  let freshRecords = '';
  let freshHighScore = '';
  let savedRecords = '';
  let savedHighScore = '';

  const steps = [
    ['the title screen appears, with storage that lasts', async () => {
      await until(page, 'the title screen', titleShown);
      expect(await page.evaluate(() => Module.moxylWeb.storage()) === 'lasting', 'storage is not lasting');
      expect((await notices(page)) === '', `unexpected notices: ${await notices(page)}`);
      freshRecords = await readDataFile(page, 'bikehigh.sco');
      const fields = decodeRecords(freshRecords);
      expect(fields.length === 16 && fields[0] === ' 0', `the fresh records read ${JSON.stringify(fields)}`);
      expect((await readDataFile(page, 'rqvtpz.ini')) === '2\r\n105\r\n', 'the fresh settings are not speed 2, Arcade');
      freshHighScore = await region(page, 270, 350, 320, 364);
      // The picture keeps its 4:3 shape in the 1000 x 750 window, its pixels sharp.
      const box = await page.evaluate(() => {
        const c = document.getElementById('screen');
        return { style: getComputedStyle(c).imageRendering, fit: getComputedStyle(c).objectFit };
      });
      expect(box.style === 'pixelated' && box.fit === 'contain', `canvas is drawn ${JSON.stringify(box)}`);
      await shot(page, '01-title.png');
    }],
    ['Alt+Enter asks for full screen and never reaches the game', async () => {
      // Heard after the page's own handler: which keys it kept from the browser.
      await page.evaluate(() => {
        window.keysSeen = [];
        window.addEventListener('keydown', (e) => window.keysSeen.push([e.key, e.altKey, e.defaultPrevented]));
      });
      await page.keyboard.press('Alt+Enter');
      await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: WAIT_MS });
      await shot(page, '02-full-screen.png');
      await page.keyboard.press('Alt+Enter');
      await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: WAIT_MS });
      // Enter would have started a game: the options screen is still there.
      await pause(500);
      expect(await page.evaluate(titleShown), 'Alt+Enter left the title screen');
    }],
    ['Right on the options moves the speed gauge one step slower', async () => {
      await until(page, 'the gauge at speed 2', gaugeBarAt, 390);
      await press(page, 'ArrowRight');
      await until(page, 'the gauge at speed 3', gaugeBarAt, 408);
      expect(!(await page.evaluate(gaugeBarAt, 390)), 'the bar is still at speed 2');
      await shot(page, '03-options.png');
    }],
    ['Enter starts a game: the bike on the ground, the white ground line, the turbo frame', async () => {
      await press(page, 'Enter');
      await until(page, 'the bike at rest', bikeAtRest);
      // Enter saved the settings, and the page's key went through as Enter.
      expect((await readDataFile(page, 'rqvtpz.ini')) === '3\r\n105\r\n', 'the new speed was not saved');
      expect(same(await pixel(page, 400, 570), WHITE), 'the ground line is not white');
      await shot(page, '04-play.png');
    }],
    ['Space gives gas: the speed read-out changes', async () => {
      const before = await region(page, 440, 0, 560, 13);
      await press(page, ' ', 6);
      const after = await region(page, 440, 0, 560, 13);
      expect(before !== after, 'the speed read-out did not change');
      // Space and the arrows are the game's: the page does not scroll with them.
      const seen = await page.evaluate(() => window.keysSeen);
      for (const key of [' ', 'ArrowRight']) {
        const mine = seen.filter(([k]) => k === key);
        expect(mine.length > 0 && mine.every(([, , prevented]) => prevented), `${JSON.stringify(key)} was left to the browser`);
      }
    }],
    ['a jump with the standing pose lands and scores', async () => {
      const score = await region(page, 250, 0, 350, 13);
      await until(page, 'the bike in the air', bikeJustTookOff);
      await press(page, 'q');
      await shot(page, '05-air.png');
      await until(page, 'the bike back on the ground', bikeAtRest);
      await pause(300);
      expect((await region(page, 250, 0, 350, 13)) !== score, 'the score did not change');
    }],
    ['kick flips ring the bell, a kickout held to the ground crashes, and the record screens save', async () => {
      await until(page, 'the bike in the air again', bikeJustTookOff);
      // Kickout out, then back flips with it out: kick flips, each with the bell.
      await press(page, 'm');
      await press(page, 'b', 6);
      await until(page, 'the crash screen', crashShown);
      await shot(page, '06-crash.png');
      const sound = await page.evaluate(() => Module.moxylWeb.counts());
      expect(sound.bells > 0, 'no kick flip rang the bell');
      // The keys pressed so far started the page's sound, and the bell went to it.
      expect(sound.audio === 'running' && sound.sounded > 0, `the bell made no sound: ${JSON.stringify(sound)}`);
      // The crash screen, then the record screen, each wait for a key; then the title returns.
      const started = Date.now();
      let shotTaken = false;
      while (!(await page.evaluate(titleShown))) {
        expect(Date.now() - started < WAIT_MS * 2, 'the title screen did not return after the crash');
        if (!shotTaken && (await region(page, 0, 15, 230, 28)).includes('#') &&
            (await region(page, 300, 200, 500, 400)) === '.'.repeat(201 * 201)) {
          await shot(page, '07-record.png');
          shotTaken = true;
        }
        await press(page, 'x', 1, 400);
      }
      savedRecords = await readDataFile(page, 'bikehigh.sco');
      expect(savedRecords !== freshRecords, 'the records file was not rewritten with the new high score');
      savedHighScore = await region(page, 270, 350, 320, 364);
      expect(savedHighScore !== freshHighScore, 'the title shows the old high score');
      await shot(page, '08-title-after-crash.png');
    }],
    ['after a reload the new speed and the high score are still there', async () => {
      await page.reload();
      await until(page, 'the title screen after the reload', titleShown);
      await until(page, 'the gauge at speed 3 after the reload', gaugeBarAt, 408);
      expect((await readDataFile(page, 'rqvtpz.ini')) === '3\r\n105\r\n', 'the settings were lost');
      expect((await readDataFile(page, 'bikehigh.sco')) === savedRecords, 'the records were lost');
      expect((await region(page, 270, 350, 320, 364)) === savedHighScore, 'the title lost the high score');
      await shot(page, '09-reloaded.png');
    }],
    ['Escape leaves: the credit line on the page, and Play again starts afresh', async () => {
      await press(page, 'Escape');
      await page.waitForFunction(() => window.moxylPage.state === 'ended', null, { timeout: WAIT_MS });
      const text = await page.evaluate(() => document.getElementById('text-screen').innerText);
      expect(/Thanks for riding MOXYL II/.test(text), `no credit line in: ${text}`);
      expect(await page.isVisible('#again'), 'no Play again button');
      expect(!(await page.isVisible('#screen')), 'the game picture is still shown');
      await shot(page, '10-ended.png');
      await page.click('#again');
      await until(page, 'the title screen after Play again', titleShown);
    }],
  ];
  await checkSteps(steps, page, 'failed-play.png');
  await context.close();
}

// A save that the storage refuses fails as on a full disk: the page says so, the old file stays.
async function refusedSave(browser, url) {
  const context = await browser.newContext();
  // When the test says so, every write transaction of the page is abandoned, as a full storage does.
  await context.addInitScript(() => {
    const put = IDBObjectStore.prototype.put;
    IDBObjectStore.prototype.put = function (...args) {
      const request = put.apply(this, args);
      if (window.moxylTestRefuseWrites) this.transaction.abort();
      return request;
    };
  });
  const page = await openGame(context, url);
  await check('a refused save of the settings is reported and the old settings stay', async () => {
    await until(page, 'the title screen', titleShown);
    await page.evaluate(() => { window.moxylTestRefuseWrites = true; });
    await press(page, 'ArrowRight');
    await until(page, 'the gauge at speed 3', gaugeBarAt, 408);
    await press(page, 'Enter');
    await until(page, 'the bike at rest', bikeAtRest);
    const said = await notices(page);
    expect(/rqvtpz\.ini: could not save the settings/.test(said) && /old file is kept/.test(said),
      `the page did not say the save failed: "${said}"`);
    expect((await readDataFile(page, 'rqvtpz.ini')) === '2\r\n105\r\n', 'the old settings were not kept');
    await shot(page, '11-refused-save.png');
    await page.evaluate(() => { window.moxylTestRefuseWrites = false; });
    await page.reload();
    await until(page, 'the title screen after the reload', titleShown);
    await until(page, 'the gauge still at speed 2', gaugeBarAt, 390);
  });
  await context.close();
}

// A records file the game cannot read ends it with the reason on the page, and the
// page offers to start afresh, which gives back a playable game with fresh records.
async function unreadableRecords(browser, url) {
  const context = await browser.newContext();
  const page = await openGame(context, url);
  await check('a corrupted records file ends the game with its message, and Start afresh recovers', async () => {
    await until(page, 'the title screen', titleShown);
    await runsSettled(page);
    // The run this visit recorded, which starting afresh must keep.
    const runs = await page.evaluate(() => FS.readdir('/moxyl/runs').filter((n) => n.startsWith('run-')));
    expect(runs.length === 1, `the visit recorded the runs ${JSON.stringify(runs)}`);
    // The names held on boards, whose tokens a board shows once, which starting afresh must keep.
    const held = 'player http://127.0.0.1:9/ ' + '7'.repeat(64) + ' Ada\n';
    const cause = await page.evaluate(async (text) => {
      FS.writeFile('/moxyl/board.txt', text);
      const kept = await Module.moxylWeb.persist('board.txt');
      FS.writeFile('/moxyl/bikehigh.sco', '"not the game\'s"\r\n');
      return kept + (await Module.moxylWeb.persist('bikehigh.sco'));
    }, held);
    expect(cause === '', `the damaged file was not stored: ${cause}`);
    await page.reload();
    await page.waitForFunction(() => window.moxylPage.state === 'ended', null, { timeout: WAIT_MS });
    expect(await page.evaluate(() => window.moxylPage.status) === 1, 'the program did not end with status 1');
    const text = await page.evaluate(() => document.getElementById('text-screen').innerText);
    expect(/game file has been corrupted/.test(text), `the text screen does not say why: ${text}`);
    expect(await page.isVisible('#afresh'), 'no Start afresh button');
    await shot(page, '14-unreadable-records.png');
    await page.click('#afresh');
    await until(page, 'the title screen after starting afresh', titleShown);
    const fields = await page.evaluate(() => Module.moxylWeb.readDataFile('bikehigh.sco'));
    expect(/MOXYLII/.test(fields), 'the records were not made afresh');
    const after = await page.evaluate(() => FS.readdir('/moxyl/runs'));
    expect(runs.every((n) => after.includes(n)), `starting afresh lost the runs: ${JSON.stringify(after)}`);
    await page.reload();
    await until(page, 'the title screen after a reload', titleShown);
    expect((await readDataFile(page, 'board.txt')) === held, 'starting afresh lost board.txt');
  });
  await context.close();
}

// Without IndexedDB the page says the records last for the visit, and the game plays.
async function withoutStorage(browser, url) {
  const context = await browser.newContext();
  await context.addInitScript(() => {
    Object.defineProperty(window, 'indexedDB', { value: undefined, configurable: true });
  });
  const page = await openGame(context, url);
  await check('without persistent storage the page says so and the game still plays', async () => {
    await until(page, 'the title screen', titleShown);
    const said = await notices(page);
    expect(/cannot be kept in this browser/.test(said) && /until this page is closed/.test(said),
      `no word about the storage: "${said}"`);
    expect(await page.evaluate(() => Module.moxylWeb.storage()) === 'visit', 'storage is not for the visit');
    await press(page, 'Enter');
    await until(page, 'the bike at rest', bikeAtRest);
    await shot(page, '12-no-storage.png');
  });
  await context.close();
}

// Without WebAssembly the page says so in words.
async function withoutWebAssembly(browser, url) {
  const context = await browser.newContext();
  await context.addInitScript(() => {
    delete window.WebAssembly;
  });
  const page = await openGame(context, url);
  await check('without WebAssembly the page says so in words', async () => {
    await page.waitForFunction(() => window.moxylPage && window.moxylPage.state === 'unsupported', null,
      { timeout: WAIT_MS });
    const text = await page.evaluate(() => document.getElementById('loading').textContent);
    expect(/does not run WebAssembly/.test(text), `the page says: "${text}"`);
    expect(await page.isVisible('#loading'), 'the words are not shown');
    await shot(page, '13-no-webassembly.png');
  });
  await context.close();
}

// --- Run ------------------------------------------------------------------------------------

for (const file of ['index.html', 'moxyl.js', 'moxyl.wasm']) {
  if (!fs.existsSync(path.join(pageFolder, file))) {
    console.log(`${path.join(pageFolder, file)} is missing: build the page first (make web)`);
    console.log('0 passed, 1 failed');
    process.exit(1);
  }
}
fs.mkdirSync(outputFolder, { recursive: true });
keepShotsIn(outputFolder);
const server = await serve(pageFolder);
const url = `http://127.0.0.1:${server.address().port}/`;
const browser = await chromium.launch({ executablePath: chromiumPath });
// ONLY=name,name runs only the plays named (as below), to work on one of them.
const only = (process.env.ONLY || '').split(',').filter(Boolean);
const plays = {
  playAndReload, refusedSave, unreadableRecords, withoutStorage, withoutWebAssembly, twoTabs, threeTabsAtOnce, pausing,
  overlays, phoneInPortrait, phoneInLandscape, controllers, webApp, pageAround, neitherKeyboardNorTouch,
  crashClip, lastTwentyRuns, twoTabsRuns, hiddenTabKeepsItsRun, layoutAtEverySize, lazyModules, keeperMissing, verifiedRun, rideOfTheDay, keyboardMap,
  keysOnAPhone, keyboardMapInTwoTabs, boardPage, submitToTheBoard,
};
try {
  for (const [name, play] of Object.entries(plays)) {
    if (only.length === 0 || only.includes(name)) await play(browser, url, pageFolder);
  }
} finally {
  await browser.close();
  server.close();
}
console.log(`screenshots in ${outputFolder}`);
const { passed, failed } = tally();
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
