// The runs in the page: every program run recorded into runs/ of the page's storage, the
// record runs kept beside them, the last 20 and no more, two tabs that keep each other's
// runs; and after a crash the clip of the run as a GIF download whose last picture is the
// crash screen on the canvas.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import {
  WAIT_MS, until, titleShown, check, expect, pause, press, shot, openGame, startRide, landStandingJump,
  crashWithKickout, keysUntilTitle, counts, canvasDigest, checkSteps, pictureBox, overlap, runsSettled,
} from './page_kit.mjs';
import { switchableVisibility } from './pause_test.mjs';

// Every key the page's storage holds under runs/, with its bytes as text (null for a folder),
// once the run keeper has been told of every moment so far.
async function storedRuns(page) {
  await runsSettled(page);
  return page.evaluate(() => new Promise((resolve, reject) => {
    const open = indexedDB.open('/moxyl');
    open.onerror = () => reject(open.error);
    open.onsuccess = () => {
      const found = {};
      const cursor = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').openCursor();
      cursor.onerror = () => reject(cursor.error);
      cursor.onsuccess = () => {
        const at = cursor.result;
        if (!at) {
          open.result.close();
          resolve(found);
          return;
        }
        const key = String(at.key);
        if (key === '/moxyl/runs' || key.startsWith('/moxyl/runs/')) {
          const bytes = at.value.contents;
          found[key] = bytes ? String.fromCharCode(...bytes) : null;
        }
        at.continue();
      };
    };
  }));
}

// The files of runs/ as the tab's own folder holds them, with their text, once the run
// keeper has been told of every moment so far.
async function folderRuns(page) {
  await runsSettled(page);
  return page.evaluate(() => {
    const out = {};
    let names = [];
    try {
      names = FS.readdir('/moxyl/runs').filter((n) => n !== '.' && n !== '..');
    } catch {
      return out;
    }
    for (const name of names) out[name] = FS.readFile(`/moxyl/runs/${name}`, { encoding: 'utf8' });
    return out;
  });
}

const runNames = (files) => Object.keys(files).map((k) => path.basename(k)).filter((n) => /^run-.*\.keys$/.test(n)).sort();

// Waits until the canvas stands still (the crash screen waiting for its key).
async function canvasSettles(page) {
  const started = Date.now();
  let last = await canvasDigest(page);
  for (;;) {
    await pause(700);
    const now = await canvasDigest(page);
    if (now === last) return now;
    expect(Date.now() - started < WAIT_MS, 'the picture never stood still');
    last = now;
  }
}

async function canvasPng(page, file) {
  const url = await page.evaluate(() => document.getElementById('screen').toDataURL('image/png'));
  fs.writeFileSync(file, Buffer.from(url.slice(url.indexOf(',') + 1), 'base64'));
}

// Decodes the GIF with Pillow (not giflib, which wrote it): its frames, their delays, its
// loop count (null without the loop extension), and
// how many pixels of its last picture, as a viewer composes it, differ from the PNG.
function decodeClip(gif, png) {
  const script = `
import json, sys
from PIL import Image, ImageSequence
clip = Image.open(sys.argv[1])
frames = 0
total = 0
first = None
for frame in ImageSequence.Iterator(clip):
    frames += 1
    total += frame.info.get('duration', 0)
    if first is None:
        first = frame.convert('RGB').tobytes()
last = frame.convert('RGB')
canvas = Image.open(sys.argv[2]).convert('RGB')
a, b = last.tobytes(), canvas.tobytes()
differ = sum(1 for i in range(0, len(a), 3) if a[i:i + 3] != b[i:i + 3]) if last.size == canvas.size else -1
print(json.dumps({'format': clip.format, 'size': list(clip.size), 'frames': frames, 'ms': total,
                  'loop': clip.info.get('loop'), 'differ': differ, 'firstIsLast': first == a}))
`;
  // Debian's Python, which python3-pil serves; PYTHON names another.
  const run = spawnSync(process.env.PYTHON || '/usr/bin/python3', ['-c', script, gif, png], { encoding: 'utf8' });
  if (run.status !== 0) throw new Error(`the clip could not be decoded: ${run.stderr}`);
  return JSON.parse(run.stdout);
}

// A ride that lands a jump, then crashes: a new high score on a first visit.
async function rideToCrash(page) {
  await startRide(page);
  await press(page, ' ', 6);
  await landStandingJump(page);
  await crashWithKickout(page);
}

export async function crashClip(browser, url) {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await openGame(context, url);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'moxyl-clip-'));
  let stored = {};

  const steps = [
    ['after a crash the page offers the clip of the run, and not before', async () => {
      await until(page, 'the title screen', titleShown);
      expect(!(await page.isVisible('#clip')), 'the clip is offered on the title screen');
      await startRide(page);
      expect(!(await page.isVisible('#clip')), 'the clip is offered in play');
      await press(page, ' ', 6);
      await landStandingJump(page);
      expect(!(await page.isVisible('#clip')), 'the clip is offered after a landing');
      await crashWithKickout(page);
      await page.waitForSelector('#clip', { state: 'visible', timeout: WAIT_MS });
      expect((await page.textContent('#clip')) === 'Download clip of this run', 'the button has other words');
      const button = await page.locator('#clip').boundingBox();
      const picture = await pictureBox(page);
      expect(!overlap({ left: button.x, top: button.y, right: button.x + button.width, bottom: button.y + button.height },
        { ...picture.canvas, right: picture.canvas.left + picture.canvas.width, bottom: picture.canvas.top + picture.canvas.height }),
        `the button ${JSON.stringify(button)} lies over the canvas ${JSON.stringify(picture.canvas)}`);
    }],
    ['the clip downloads as a GIF whose frames decode and whose last picture is the crash screen', async () => {
      const before = await canvasSettles(page);
      await canvasPng(page, path.join(scratch, 'canvas.png'));
      await shot(page, '60-crash-clip-offered.png');
      const asked = Date.now();
      const [download] = await Promise.all([
        page.waitForEvent('download', { timeout: WAIT_MS * 2 }),
        page.click('#clip'),
      ]);
      expect(download.suggestedFilename() === 'moxyl-crash.gif', `the download is named ${download.suggestedFilename()}`);
      const madeIn = Date.now() - asked;
      const gif = path.join(scratch, 'clip.gif');
      await download.saveAs(gif);
      // Making the clip changed nothing of the game's picture.
      expect((await canvasDigest(page)) === before, 'the picture changed while the clip was made');
      const clip = decodeClip(gif, path.join(scratch, 'canvas.png'));
      expect(clip.format === 'GIF' && clip.size[0] === 800 && clip.size[1] === 600, `not an 800 x 600 GIF: ${JSON.stringify(clip)}`);
      // Loops for ever (0), as chat apps and browsers need to play it more than once.
      expect(clip.loop === 0, `the clip's loop count is ${clip.loop}`);
      expect(clip.frames > 20 && !clip.firstIsLast, `the clip shows no motion: ${JSON.stringify(clip)}`);
      // Five seconds before the crash and the crash screen after them.
      expect(clip.ms >= 5000 && clip.ms < 60000, `the clip lasts ${clip.ms} ms`);
      console.log(`    the clip: ${JSON.stringify(clip)}, ${fs.statSync(gif).size} bytes, made in ${madeIn} ms`);
      expect(clip.differ === 0, `${clip.differ} pixels of the clip's last picture differ from the canvas`);
      expect((await counts(page)).clips === 1, 'the page counted no clip');
      expect(await page.isEnabled('#clip'), 'the button stays disabled');
    }],
    ['the game plays on; the run and its record run are kept in the storage, the button goes', async () => {
      await keysUntilTitle(page);
      expect(!(await page.isVisible('#clip')), 'the clip is still offered on the title screen');
      expect(!(await page.evaluate(() => document.body.classList.contains('riding'))),
        'the page still shows the controls of a ride on the title screen');
      stored = await storedRuns(page);
      const runs = runNames(stored);
      expect(runs.length === 1, `the storage holds the runs ${JSON.stringify(runs)}`);
      const run = stored[`/moxyl/runs/${runs[0]}`];
      expect(/^program [\w.+~-]+\nrules \d+\nseed \d+\nclock [\d.]+\nmaster 0\nfile bikehigh\.sco /.test(run) && /\nt\d+ m\n/.test(run),
        `the stored run reads ${JSON.stringify(run.slice(0, 200))}`);
      const best = stored['/moxyl/runs/best-arcade-score.keys'];
      expect(best && /\nend \d+\n$/.test(best), `no best run kept: ${JSON.stringify(Object.keys(stored))}`);
      expect(stored['/moxyl/runs'] === null, 'the runs folder itself is not kept');
    }],
    ['after a reload the runs are still there, and the new program run is recorded beside them', async () => {
      await page.reload();
      await until(page, 'the title screen after the reload', titleShown);
      const files = await folderRuns(page);
      const runs = runNames(files);
      expect(runs.length === 2, `the folder holds the runs ${JSON.stringify(runs)}`);
      for (const [key, text] of Object.entries(stored)) {
        if (text !== null) expect(files[path.basename(key)] === text, `${key} came back otherwise`);
      }
      expect(runNames(await storedRuns(page)).length === 2, 'the new run is not in the storage');
    }],
  ];
  await checkSteps(steps, page, 'failed-crash-clip.png');
  fs.rmSync(scratch, { recursive: true, force: true });
  await context.close();
}

// runs.txt's `keep 20`: of 25 older runs in the storage, beside the first visit's run, a
// new program run keeps the 18 newest, the first visit's and its own; the storage forgets
// the rest.
export async function lastTwentyRuns(browser, url) {
  const context = await browser.newContext();
  const page = await openGame(context, url);
  await check('a program run keeps the last 20 runs in the storage and removes the older ones', async () => {
    await until(page, 'the title screen', titleShown);
    await runsSettled(page);
    const older = Array.from({ length: 25 }, (_, i) => `run-20000101-0000${String(i).padStart(2, '0')}-01.keys`);
    const causes = await page.evaluate(async (names) => {
      const out = [];
      for (const name of names) {
        FS.writeFile(`/moxyl/runs/${name}`, `seed ${name.length}\n`);
        out.push(await Module.moxylWeb.persist(`runs/${name}`));
      }
      return out;
    }, older);
    expect(causes.every((c) => c === ''), `the old runs were not stored: ${JSON.stringify(causes)}`);
    expect(await page.evaluate(() => FS.readFile('/moxyl/runs.txt', { encoding: 'utf8' })).then((t) => /\nkeep 20\n/.test(t)),
      'runs.txt does not say keep 20');
    await page.reload();
    await until(page, 'the title screen after the reload', titleShown);
    const stored = runNames(await storedRuns(page));
    const folder = runNames(await folderRuns(page));
    expect(stored.length === 20 && JSON.stringify(stored) === JSON.stringify(folder),
      `the storage keeps ${stored.length} runs, the folder ${folder.length}`);
    expect(JSON.stringify(stored.slice(0, 18)) === JSON.stringify(older.slice(7)), `kept ${JSON.stringify(stored)}`);
  });
  await context.close();
}

// Two tabs that start in the same second each record their own run, under names of their
// own, and neither loses the other's: a third tab finds both, each as its tab wrote it.
export async function twoTabsRuns(browser, url) {
  const context = await browser.newContext();
  // The same second in both tabs, so that both reach for the same name.
  await context.addInitScript(() => {
    const fixed = Date.UTC(2026, 11, 23, 12, 0, 0);
    Date.now = () => fixed;
  });
  const a = await openGame(context, url);
  const b = await openGame(context, url);
  await until(a, 'the title screen in tab A', titleShown);
  await until(b, 'the title screen in tab B', titleShown);
  await runsSettled(a);
  await runsSettled(b);
  const steps = [
    ['two tabs begun in the same second record under two names', async () => {
      // A tab that opened after the other's run began finds it in its folder as well.
      const stored = await storedRuns(a);
      const names = runNames(stored);
      expect(JSON.stringify(names) === JSON.stringify(['run-20261223-120000-01.keys', 'run-20261223-120000-02.keys']),
        `the storage holds ${JSON.stringify(names)}`);
      for (const name of names) {
        expect(/^program [\w.+~-]+\nrules \d+\nseed \d+\nclock /.test(stored[`/moxyl/runs/${name}`]), `${name} holds no recording`);
      }
    }],
    ["a crash in tab B keeps its run; tab A reloaded keeps B's, and a third tab finds both", async () => {
      await rideToCrash(b);
      await keysUntilTitle(b);
      // B's run is the one that holds the keys of the ride.
      const bFiles = await folderRuns(b);
      const bRun = runNames(bFiles).find((n) => /\nt\d+ m\n/.test(bFiles[n]));
      expect(bRun, "tab B's run holds no keys");
      const aRun = path.basename(await a.evaluate(() => Module.moxylKeeper.recording()));
      expect(/^run-/.test(aRun), `tab A names its run "${aRun}"`);
      await a.reload();
      await until(a, 'the title screen in tab A after its reload', titleShown);
      await runsSettled(a);
      const c = await openGame(context, url);
      await until(c, 'the title screen in tab C', titleShown);
      await runsSettled(c);
      const cFiles = await folderRuns(c);
      expect(cFiles[bRun] === bFiles[bRun], "tab C does not find tab B's run as B wrote it");
      expect(aRun in cFiles, "tab A's first run is lost");
      expect(runNames(cFiles).length === 4, `tab C finds ${JSON.stringify(runNames(cFiles))}`);
      await c.close();
    }],
  ];
  await checkSteps(steps, b, 'failed-two-tabs-runs.png');
  await context.close();
}

// A tab that is hidden (as a closing tab is) keeps the keys of the run under way, which
// the game itself keeps only at the next restart.
export async function hiddenTabKeepsItsRun(browser, url) {
  const context = await browser.newContext();
  await context.addInitScript(switchableVisibility);
  const page = await openGame(context, url);
  await check('hiding the tab keeps the run under way in the storage', async () => {
    await until(page, 'the title screen', titleShown);
    await startRide(page);
    await press(page, ' ', 6);
    const [name] = runNames(await storedRuns(page));
    const key = `/moxyl/runs/${name}`;
    expect(!/ space\n/.test((await storedRuns(page))[key]), 'the run was kept with its keys before the tab was hidden');
    await page.evaluate(() => window.moxylTestHide(true));
    try {
      await page.waitForFunction(async (k) => {
        const text = await new Promise((resolve) => {
          const open = indexedDB.open('/moxyl');
          open.onsuccess = () => {
            const get = open.result.transaction('FILE_DATA').objectStore('FILE_DATA').get(k);
            get.onsuccess = () => {
              open.result.close();
              const bytes = get.result && get.result.contents;
              resolve(bytes ? String.fromCharCode(...bytes) : '');
            };
          };
        });
        return / space\n/.test(text);
      }, key, { timeout: WAIT_MS });
    } catch {
      throw new Error(`the hidden tab did not keep the keys: ${JSON.stringify((await storedRuns(page))[key])}`);
    }
    // The storage holds what the folder holds, all but the keys typed since.
    const stored = (await storedRuns(page))[key];
    const folder = (await folderRuns(page))[name];
    expect(folder.startsWith(stored), 'the stored run is not the recording as it stood');
  });
  await context.close();
}
