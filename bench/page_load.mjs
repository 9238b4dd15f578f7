// The page's weight and speed in headless Chromium, for one build or several side by side:
// what it fetches before its first title picture (the files and their gzip weight), how
// long after the address is opened that picture is painted, and how busy the page's main
// thread is on the title screen and during a ride.
//
//   make web && node bench/page_load.mjs [PAGE_FOLDER ...]
//
// Each PAGE_FOLDER (default build/web) is served on 127.0.0.1 and played ROUNDS times
// (default 5), the folders taking turns, each time a first visit in a fresh browser
// context (nothing cached, no service worker yet). The figures are medians, with the
// range. CHROMIUM names the browser (default /usr/bin/chromium).
//
// The first title picture is the first painted frame (requestAnimationFrame) whose canvas
// shows the title screen's white bar, so that builds of any age are measured alike. The
// files fetched before it are those the server was asked for before that moment, by the
// page or by its service worker; their gzip weight is of the files on disk (zlib, level
// 9), as a server that compresses them would send them. The main thread's busy share is
// Chromium's own count of its tasks' time (the DevTools protocol's TaskDuration) over
// BUSY_MS (default 5000) on the title screen and again from the start of a ride.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { fileURLToPath } from 'node:url';
import { createRequire } from 'node:module';
import { serve, requestsSeen, titleShown, bikeAtRest, press, pause, WAIT_MS } from '../web/test/page_kit.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const repo = path.resolve(here, '..');
const require = createRequire(path.join(repo, 'web', 'package.json'));
const { chromium } = require('playwright-core');

const folders = (process.argv.length > 2 ? process.argv.slice(2) : [path.join(repo, 'build', 'web')])
  .map((f) => path.resolve(f));
const ROUNDS = Number(process.env.ROUNDS || 5);
const BUSY_MS = Number(process.env.BUSY_MS || 5000);
const chromiumPath = process.env.CHROMIUM || '/usr/bin/chromium';

for (const folder of folders) {
  if (!fs.existsSync(path.join(folder, 'index.html'))) {
    console.error(`${folder}/index.html is missing: build the page first (make web)`);
    process.exit(1);
  }
}

const gzipped = new Map();
function gzipSize(file) {
  if (!gzipped.has(file)) {
    gzipped.set(file, fs.existsSync(file) ? zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length : 0);
  }
  return gzipped.get(file);
}

// Installed before the page's own scripts: notes the first painted frame that shows the title.
function watchForTitle(isTitle) {
  const test = new Function(`return (${isTitle})();`);
  const look = (now) => {
    const canvas = document.getElementById('screen');
    let shown = false;
    try {
      // Only once the game has its canvas: a context made here first would be another kind.
      shown = !!canvas && !!window.moxylPage && window.moxylPage.state === 'playing' && test();
    } catch (e) {
      shown = false;
    }
    if (shown) window.firstTitleAt = now;
    else requestAnimationFrame(look);
  };
  requestAnimationFrame(look);
}

async function busyShare(session, ms) {
  const taskTime = async () => (await session.send('Performance.getMetrics')).metrics
    .find((m) => m.name === 'TaskDuration').value;
  const t0 = await taskTime();
  const w0 = Date.now();
  await pause(ms);
  const t1 = await taskTime();
  return (100 * (t1 - t0) * 1000) / (Date.now() - w0);
}

async function oneVisit(browser, folder, url) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 750 } });
  await context.addInitScript(watchForTitle, titleShown.toString());
  const page = await context.newPage();
  const since = requestsSeen.length;
  await page.goto(url);
  await page.waitForFunction(() => window.firstTitleAt !== undefined, null, { timeout: WAIT_MS, polling: 50 });
  const { firstTitle, origin } = await page.evaluate(() => ({ firstTitle: window.firstTitleAt, origin: performance.timeOrigin }));
  const before = requestsSeen.slice(since).filter((r) => r.at <= origin + firstTitle).map((r) => r.name);
  const files = [...new Set(before.map((n) => (n.endsWith('/') ? n + 'index.html' : n)))];
  const weight = files.reduce((sum, n) => sum + gzipSize(path.join(folder, n)), 0);
  const session = await context.newCDPSession(page);
  await session.send('Performance.enable');
  // The title screen as it stands once the page has settled after its first picture.
  await pause(1000);
  const title = await busyShare(session, BUSY_MS);
  await press(page, 'Enter');
  await page.waitForFunction(bikeAtRest, null, { timeout: WAIT_MS, polling: 10 });
  const ride = await busyShare(session, BUSY_MS);
  await context.close();
  return { firstTitle, files, weight, title, ride };
}

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  const mid = Math.floor(sorted.length / 2);
  return sorted.length % 2 ? sorted[mid] : (sorted[mid - 1] + sorted[mid]) / 2;
};
const range = (values) => `${Math.min(...values).toFixed(0)} to ${Math.max(...values).toFixed(0)}`;

const servers = await Promise.all(folders.map((f) => serve(f)));
const browser = await chromium.launch({ executablePath: chromiumPath });
const results = folders.map(() => []);
try {
  for (let round = 0; round < ROUNDS; round++) {
    for (let i = 0; i < folders.length; i++) {
      const url = `http://127.0.0.1:${servers[i].address().port}/`;
      results[i].push(await oneVisit(browser, folders[i], url));
    }
  }
} finally {
  await browser.close();
  servers.forEach((s) => s.close());
}

for (let i = 0; i < folders.length; i++) {
  const r = results[i];
  const times = r.map((v) => v.firstTitle);
  const weights = r.map((v) => v.weight / 1000);
  const files = [...new Set(r.flatMap((v) => v.files))];
  console.log(`${path.relative(process.cwd(), folders[i]) || '.'}:`);
  console.log(`  first title picture after ${median(times).toFixed(0)} ms (${range(times)} ms, ${ROUNDS} visits)`);
  console.log(`  fetched before it: ${median(weights).toFixed(1)} KB gzip (${range(weights)} KB): ${files.join(' ')}`);
  console.log(`  main thread busy ${median(r.map((v) => v.title)).toFixed(1)} % on the title screen, ` +
              `${median(r.map((v) => v.ride)).toFixed(1)} % riding (${BUSY_MS} ms each)`);
}
