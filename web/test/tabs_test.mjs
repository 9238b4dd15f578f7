// Two and three tabs of the page in one browser: each save writes only its own file,
// no tab writes back a stale copy of another's, and every tab reads another's save.
import {
  WAIT_MS, region, until, titleShown, gaugeBarAt, check, expect, press, shot, readDataFile, openGame,
  startRide, landStandingJump, crashWithKickout, keysUntilTitle, counts, checkSteps,
} from './page_kit.mjs';

const FRESH_SETTINGS = '2\r\n105\r\n';
// Where the title screen shows the high score.
const HIGH_SCORE = [270, 350, 320, 364];

// Every file that the page writes to the storage, by its key, in the order written.
function recordWrites() {
  window.moxylTestWrites = [];
  const put = IDBObjectStore.prototype.put;
  IDBObjectStore.prototype.put = function (value, key) {
    window.moxylTestWrites.push(String(key));
    return put.call(this, value, key);
  };
}

// The data files it wrote: every tab also writes the recording of its own program run
// (runs/ and its run's file), which writes checks on its own.
async function writes(page) {
  return page.evaluate(() => window.moxylTestWrites.filter((key) => !/^\/moxyl\/runs(\/|$)/.test(key)));
}

// The recordings of runs it wrote: its own alone, whatever the other tabs recorded.
async function runWrites(page) {
  return page.evaluate(() => [...new Set(window.moxylTestWrites.filter((key) => /^\/moxyl\/runs\/run-/.test(key)))]);
}

// What a tab opened now reads from the storage.
async function storedFile(context, url, name) {
  const page = await openGame(context, url);
  await until(page, 'the title screen in a new tab', titleShown);
  const bytes = await readDataFile(page, name);
  await page.close();
  return bytes;
}

async function waitForFile(page, name, bytes, what) {
  try {
    await page.waitForFunction(([n, b]) => Module.moxylWeb.readDataFile(n) === b, [name, bytes], { timeout: WAIT_MS });
  } catch {
    throw new Error(`${what}: ${name} reads ${JSON.stringify(await readDataFile(page, name))}`);
  }
}

// The records of a first visit with a high score of 1 in Arcade, so that a game over with
// no points is no new high score (the game takes a tie for one, and would save).
function recordsWithHighScoreOne(fresh) {
  const lines = fresh.split('\r\n');
  // " 1", each character coded as 77 more.
  lines[0] = `"${String.fromCharCode(32 + 77, 49 + 77)}"`;
  return lines.join('\r\n');
}

export async function twoTabs(browser, url) {
  const context = await browser.newContext();
  await context.addInitScript(recordWrites);
  const a = await openGame(context, url);
  await until(a, 'the title screen in tab A', titleShown);
  const cause = await a.evaluate((text) => {
    FS.writeFile('/moxyl/bikehigh.sco', Uint8Array.from(text, (c) => c.charCodeAt(0)));
    return Module.moxylWeb.persist('bikehigh.sco');
  }, recordsWithHighScoreOne(await readDataFile(a, 'bikehigh.sco')));
  expect(cause === '', `the starting records were not stored: ${cause}`);
  await a.reload();
  await until(a, 'the title screen in tab A', titleShown);
  // B opens once A has its records, as a player's second tab would.
  const b = await openGame(context, url);
  await until(b, 'the title screen in tab B', titleShown);
  const freshRecords = await readDataFile(b, 'bikehigh.sco');
  let records = '';
  let highScore = '';

  const steps = [
    ['a record set in tab A reaches tab B, which writes nothing', async () => {
      // As in the single tab's play: one step slower, a landed jump, then a crash.
      await press(a, 'ArrowRight');
      await until(a, 'the gauge at speed 3 in tab A', gaugeBarAt, 408);
      await startRide(a);
      await press(a, ' ', 6);
      await landStandingJump(a);
      await crashWithKickout(a);
      await keysUntilTitle(a);
      records = await readDataFile(a, 'bikehigh.sco');
      expect(records !== freshRecords, 'tab A saved no new record');
      highScore = await region(a, ...HIGH_SCORE);
      await waitForFile(b, 'bikehigh.sco', records, "tab B did not read tab A's record");
      expect((await counts(b)).refreshed >= 1, 'tab B counted no file brought in');
      expect((await writes(b)).length === 0, `tab B wrote ${JSON.stringify(await writes(b))}`);
      const [runOfA, runOfB] = [await runWrites(a), await runWrites(b)];
      expect(runOfA.length === 1 && runOfB.length === 1 && runOfA[0] !== runOfB[0],
        `tab A wrote the runs ${JSON.stringify(runOfA)}, tab B ${JSON.stringify(runOfB)}`);
    }],
    ["tab B saving its settings writes only the settings, and tab A's record stays stored", async () => {
      // B starts with the settings it read at its start, and saves them one step slower.
      await until(b, 'the gauge at speed 2 in tab B', gaugeBarAt, 390);
      await press(b, 'ArrowRight');
      await until(b, 'the gauge at speed 3 in tab B', gaugeBarAt, 408);
      await press(b, 'Enter');
      await b.waitForFunction(() => window.moxylTestWrites.includes('/moxyl/rqvtpz.ini'), null, { timeout: WAIT_MS });
      expect(JSON.stringify(await writes(b)) === JSON.stringify(['/moxyl/rqvtpz.ini']),
        `tab B wrote ${JSON.stringify(await writes(b))}`);
      expect((await storedFile(context, url, 'bikehigh.sco')) === records, "tab A's record was not kept");
      expect((await storedFile(context, url, 'rqvtpz.ini')) === '3\r\n105\r\n', "tab B's settings were not kept");
      // And tab A hears of B's settings in turn.
      await waitForFile(a, 'rqvtpz.ini', '3\r\n105\r\n', "tab A did not read tab B's settings");
    }],
    ["tab B's next title screen shows tab A's high score", async () => {
      // A crash on the first jump scores nothing, so B sets no record of its own. (A game that
      // does set one saves it into the records as the storage then holds them, keeping the
      // better of each record: the same code as the PC's, tested there with two copies.)
      await crashWithKickout(b);
      await keysUntilTitle(b);
      await shot(b, '30-tab-b-title.png');
      expect((await region(b, ...HIGH_SCORE)) === highScore, "tab B's title does not show tab A's high score");
      expect((await readDataFile(b, 'bikehigh.sco')) === records, "tab B's records are not tab A's");
      expect(!(await writes(b)).includes('/moxyl/bikehigh.sco'), 'tab B wrote the records');
      await shot(b, '30-tab-b-title.png');
    }],
  ];
  await checkSteps(steps, a, 'failed-tab-a.png');
  await context.close();
}

// What the browser's storage holds of a file, read straight from the database.
async function storedBytes(page, name) {
  return page.evaluate((n) => new Promise((resolve, reject) => {
    const open = indexedDB.open('/moxyl');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get(`/moxyl/${n}`);
      get.onerror = () => reject(get.error);
      get.onsuccess = () => {
        open.result.close();
        const bytes = get.result && get.result.contents;
        let text = '';
        if (bytes) for (let i = 0; i < bytes.length; i++) text += String.fromCharCode(bytes[i]);
        resolve(bytes ? text : null);
      };
    };
  }), name);
}

// Three tabs save the settings, and a file of 256 KB each, at one moment: each stored file
// is one tab's whole file, and every tab ends up reading what was stored.
export async function threeTabsAtOnce(browser, url) {
  const context = await browser.newContext();
  const first = await openGame(context, url);
  await until(first, 'the title screen in the first tab', titleShown);
  const tabs = [first, await openGame(context, url), await openGame(context, url)];
  for (const tab of tabs) await until(tab, 'the title screen in every tab', titleShown);
  await check('three tabs saving at once leave each stored file whole, and all three agree', async () => {
    const versions = ['1\r\n105\r\n', '4\r\n105\r\n', '5\r\n105\r\n'];
    const bigSize = 256 * 1024;
    const causes = await Promise.all(tabs.map((tab, i) => tab.evaluate(([settings, fill, size]) => {
      FS.writeFile('/moxyl/rqvtpz.ini', settings);
      FS.writeFile('/moxyl/big.bin', new Uint8Array(size).fill(fill));
      return Promise.all([Module.moxylWeb.persist('rqvtpz.ini'), Module.moxylWeb.persist('big.bin')]);
    }, [versions[i], 65 + i, bigSize])));
    expect(causes.flat().every((cause) => cause === ''), `a save was refused: ${JSON.stringify(causes)}`);
    const settings = await storedBytes(first, 'rqvtpz.ini');
    expect(versions.includes(settings), `the stored settings are no tab's: ${JSON.stringify(settings)}`);
    const big = await storedBytes(first, 'big.bin');
    expect(big !== null && big.length === bigSize && /^(A+|B+|C+)$/.test(big),
      `the stored big file is not one tab's whole file (${big === null ? 'missing' : big.length + ' bytes'})`);
    for (const tab of tabs) {
      await waitForFile(tab, 'rqvtpz.ini', settings, 'a tab does not read the stored settings');
      await waitForFile(tab, 'big.bin', big, 'a tab does not read the stored big file');
    }
    // A new tab starts with the stored settings.
    expect((await storedFile(context, url, 'rqvtpz.ini')) === settings, 'a new tab reads other settings');
  });
  await context.close();
}
