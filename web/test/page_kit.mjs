// What the browser tests share: the page served as a web server would, reading the
// canvas, waiting for what the game shows, pressing keys, and a small runner.
import fs from 'node:fs';
import http from 'node:http';
import path from 'node:path';

// The longest any one thing may take to appear, however slow the machine.
export const WAIT_MS = 30000;

// A program of this machine that the page's build made beside its icon painter (moxyl,
// moxyl-board).
export function nativeProgram(pageFolder, name) {
  return path.resolve(pageFolder, '..', 'web-build', 'native', name);
}

// --- The page, served as a web server would ---------------------------------------

export const TYPES = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.wasm': 'application/wasm',
  '.json': 'application/json',
  '.png': 'image/png',
};

// Files the server gives in place of the folder's, by their path ('/sw.js'): a test's
// stand-in for a newer build.
export const servedInstead = new Map();

// Every request the server has had, as { name, at } (its path, and Date.now() as it came):
// whatever fetched it, the page or its service worker.
export const requestsSeen = [];

export function serve(folder) {
  const server = http.createServer((request, response) => {
    let name;
    try {
      name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    } catch {
      name = '';
    }
    requestsSeen.push({ name, at: Date.now() });
    if (name.endsWith('/')) name += 'index.html';
    const file = path.join(folder, path.normalize(name));
    // Only GET, and only files inside the page's folder.
    if (request.method !== 'GET' || !file.startsWith(folder + path.sep)) {
      response.writeHead(404).end();
      return;
    }
    const read = servedInstead.has(name)
      ? (callback) => callback(null, servedInstead.get(name))
      : (callback) => fs.readFile(file, callback);
    read((error, bytes) => {
      if (error) {
        response.writeHead(404).end();
        return;
      }
      response.writeHead(200, {
        'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
        'Cache-Control': 'no-store',
      });
      response.end(bytes);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// --- Reading the canvas -------------------------------------------------------------

export async function pixel(page, x, y) {
  return page.evaluate(([px, py]) => {
    const context = document.getElementById('screen').getContext('2d');
    return Array.from(context.getImageData(px, py, 1, 1).data.slice(0, 3));
  }, [x, y]);
}

// A short text of the region's pixels, to compare two moments of one region.
export async function region(page, x0, y0, x1, y1) {
  return page.evaluate(([a, b, c, d]) => {
    const data = document.getElementById('screen').getContext('2d').getImageData(a, b, c - a + 1, d - b + 1).data;
    let text = '';
    for (let i = 0; i < data.length; i += 4) text += data[i] || data[i + 1] || data[i + 2] ? '#' : '.';
    return text;
  }, [x0, y0, x1, y1]);
}

// Waits until `test` (run in the page at every painted frame) holds.
export async function until(page, what, test, arg) {
  try {
    // Polled on a timer, not at each painted frame: a busy machine paints seldom, and a
    // moment of play that lasts a few frames (the bike leaving the lip) must not be missed.
    await page.waitForFunction(test, arg, { polling: 10, timeout: WAIT_MS });
  } catch (error) {
    throw new Error(`gave up waiting for ${what}: ${error.message.split('\n')[0]}`);
  }
}

export const WHITE = [255, 255, 255];
export const same = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

// The title screen: the white bar of "Highest Scores Ever".
export function titleShown() {
  const context = document.getElementById('screen').getContext('2d');
  const bar = context.getImageData(252, 320, 296, 1).data;
  for (let i = 0; i < bar.length; i += 4) if (bar[i] !== 255 || bar[i + 1] !== 255 || bar[i + 2] !== 255) return false;
  return true;
}

// The bike at rest on the ground, before a ramp: both wheels at their places,
// the white ground line at y 570 left of the bike, the turbo meter's white frame.
export function bikeAtRest() {
  const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 800, 600).data;
  const white = (x, y) => {
    const i = (y * 800 + x) * 4;
    return data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255;
  };
  const wheels = [[153, 555], [183, 555], [168, 540], [216, 555], [246, 555], [231, 540]];
  const ground = [[5, 570], [60, 570], [120, 570]];
  const turboFrame = [[591, 10], [799, 10], [700, 0], [700, 20], [591, 0], [799, 20]];
  return [...wheels, ...ground, ...turboFrame].every(([x, y]) => white(x, y));
}

// The bike has just left the lip: the ramp's green base on the ground line lies
// wholly behind the bike (x < 200), where the lip is once the bike is in flight.
export function bikeJustTookOff() {
  const row = document.getElementById('screen').getContext('2d').getImageData(0, 570, 800, 1).data;
  let green = 0;
  for (let x = 0; x < 800; x++) {
    const i = x * 4;
    const isGreen = row[i + 1] === 255 && row[i] < 128 && row[i + 2] < 128;
    if (isGreen && x >= 200) return false;
    if (isGreen) green += 1;
  }
  return green > 0;
}

// "You Crashed!" in white where play shows the speed in green.
export function crashShown() {
  const data = document.getElementById('screen').getContext('2d').getImageData(440, 0, 121, 14).data;
  for (let i = 0; i < data.length; i += 4) if (data[i] === 255 && data[i + 1] === 255 && data[i + 2] === 255) return true;
  return false;
}

// The gauge's bar (colour 11, a glowing green) at the column of a speed setting.
export function gaugeBarAt(x) {
  const data = document.getElementById('screen').getContext('2d').getImageData(x, 193, 1, 1).data;
  return data[0] === 0 && data[1] > 0 && data[2] === 0;
}

// --- A small runner -------------------------------------------------------------------

let passed = 0;
let failed = 0;

// The tally so far: "N passed, N failed" at the end.
export function tally() {
  return { passed, failed };
}

export async function check(name, body) {
  try {
    await body();
    passed += 1;
    console.log(`ok - ${name}`);
    return true;
  } catch (error) {
    failed += 1;
    console.log(`not ok - ${name}\n    ${String(error.stack || error).split('\n').slice(0, 4).join('\n    ')}`);
    return false;
  }
}

// Steps that build on each other: the first that fails stops the rest, with a screenshot
// of `page` as it was then under `failedShot`, when named.
export async function checkSteps(steps, page, failedShot) {
  for (const [name, body] of steps) {
    if (!(await check(name, body))) {
      if (failedShot) await shot(page, failedShot).catch(() => {});
      return false;
    }
  }
  return true;
}

export function expect(condition, message) {
  if (!condition) throw new Error(message);
}

export const pause = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// The game reads the keyboard at its retrace ticks: keys go in one at a time, with a pause.
export async function press(page, key, times = 1, gapMs = 90) {
  for (let i = 0; i < times; i++) {
    await page.keyboard.press(key);
    await pause(gapMs);
  }
}

let shotFolder = '.';

export function keepShotsIn(folder) {
  shotFolder = folder;
}

export async function shot(page, name) {
  await page.screenshot({ path: path.join(shotFolder, name) });
}

// The records file, its fields decoded (each character carries 77 more than it stands for;
// the check word at the end does not).
export function decodeRecords(bytes) {
  return [...bytes.matchAll(/"([^"]*)"/g)].map((m) =>
    [...m[1]].map((c) => String.fromCharCode(c.charCodeAt(0) - 77)).join(''));
}

export async function readDataFile(page, name) {
  return page.evaluate((n) => Module.moxylWeb.readDataFile(n), name);
}

export async function openGame(context, url) {
  const page = await context.newPage();
  page.on('pageerror', (error) => console.log(`    page error: ${error.message}`));
  await page.goto(url);
  return page;
}

// The cells of the help's line that starts with `what`.
export async function helpLine(page, what) {
  return page.evaluate((w) => {
    for (const row of document.querySelectorAll('#help-rows tr')) {
      const cells = Array.from(row.cells, (c) => c.textContent);
      if (cells[0] === w) return cells;
    }
    return null;
  }, what);
}

export async function notices(page) {
  return page.evaluate(() => document.getElementById('notices').textContent);
}

// --- Rides that several plays share ---------------------------------------------------

// Enter on the title starts a game; the bike stands on the ground before the first ramp.
export async function startRide(page) {
  await press(page, 'Enter');
  await until(page, 'the bike at rest', bikeAtRest);
}

// The next jump, with the standing pose in the air, lands.
export async function landStandingJump(page) {
  await until(page, 'the bike in the air', bikeJustTookOff);
  await press(page, 'q');
  await until(page, 'the bike back on the ground', bikeAtRest);
}

// The next jump ends in a crash: the kickout out, then back flips with it out.
export async function crashWithKickout(page) {
  await until(page, 'the bike in the air', bikeJustTookOff);
  await press(page, 'm');
  await press(page, 'b', 6);
  await until(page, 'the crash screen', crashShown);
}

// The crash screen and any record screen each wait for a key; then the title returns.
export async function keysUntilTitle(page) {
  const started = Date.now();
  while (!(await page.evaluate(titleShown))) {
    expect(Date.now() - started < WAIT_MS * 2, 'the title screen did not return after the crash');
    await press(page, 'x', 1, 400);
  }
}

// --- The page around the picture -----------------------------------------------------------

// The key the game reads for a key name, as the page's queue holds it.
export const KEY_CODES = {
  ' ': 32, b: 98, h: 104, g: 103, v: 118, n: 110, q: 113, m: 109, x: 120,
  Escape: 27, Enter: 13, ArrowUp: 328, ArrowDown: 336, ArrowLeft: 331, ArrowRight: 333,
};

// Waits `count` painted frames of the page.
export async function frames(page, count = 1) {
  await page.evaluate((n) => new Promise((resolve) => {
    const next = (left) => (left === 0 ? resolve() : requestAnimationFrame(() => next(left - 1)));
    next(n);
  }), count);
}

// Resolves once the page's run keeper, which loads after the first picture, has been told
// of every moment of the game so far and has kept what it wrote.
export async function runsSettled(page) {
  await page.evaluate(() => Module.moxylKeeper.settled());
}

export async function counts(page) {
  return page.evaluate(() => Module.moxylWeb.counts());
}

// A digest of every pixel of the canvas, to tell whether the game drew anything between two looks.
export async function canvasDigest(page) {
  return page.evaluate(async () => {
    const data = document.getElementById('screen').getContext('2d').getImageData(0, 0, 800, 600).data;
    const digest = await crypto.subtle.digest('SHA-256', data);
    return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
  });
}

// Where the 800 x 600 picture lies on the page (inside the canvas's box, which it fills
// keeping its shape), and the canvas's box itself.
export async function pictureBox(page) {
  return page.evaluate(() => {
    const box = document.getElementById('screen').getBoundingClientRect();
    const scale = Math.min(box.width / 800, box.height / 600);
    const width = 800 * scale;
    const height = 600 * scale;
    const left = box.left + (box.width - width) / 2;
    const top = box.top + (box.height - height) / 2;
    return {
      left, top, width, height, right: left + width, bottom: top + height,
      canvas: { left: box.left, top: box.top, width: box.width, height: box.height },
    };
  });
}

export function overlap(a, b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
