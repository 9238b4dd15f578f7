// The page's help, its readable-contrast switch and its screenshot: the help shows every
// control and stands the game still, and a key that closes it never reaches the game;
// the switch changes the colours shown and no more; the screenshot is the game's own
// 8-bit page with its colour registers, as --shot writes it on a PC.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {
  WAIT_MS, until, titleShown, gaugeBarAt, expect, pause, press, shot, openGame, counts, checkSteps,
  helpLine,
} from './page_kit.mjs';

// An 8-bit indexed PNG as the page writes it: its size, its palette and its indices.
export function decodeIndexedPng(bytes) {
  const signature = [137, 80, 78, 71, 13, 10, 26, 10];
  if (!signature.every((b, i) => bytes[i] === b)) throw new Error('not a PNG');
  let at = 8;
  let header = null;
  let palette = null;
  const data = [];
  while (at < bytes.length) {
    const length = bytes.readUInt32BE(at);
    const type = bytes.toString('latin1', at + 4, at + 8);
    const body = bytes.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      header = { width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8], colour: body[9] };
    } else if (type === 'PLTE') {
      palette = body;
    } else if (type === 'IDAT') {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const indices = new Uint8Array(header.width * header.height);
  for (let y = 0; y < header.height; y++) {
    const row = y * (header.width + 1);
    if (raw[row] !== 0) throw new Error(`row ${y} has filter ${raw[row]}`);
    indices.set(raw.subarray(row + 1, row + 1 + header.width), y * header.width);
  }
  return { ...header, palette, indices };
}

// Pixels of one colour in a region of the canvas.
async function countColour(page, [x0, y0, x1, y1], colour) {
  return page.evaluate(([a, b, c, d, rgb]) => {
    const data = document.getElementById('screen').getContext('2d').getImageData(a, b, c - a, d - b).data;
    let n = 0;
    for (let i = 0; i < data.length; i += 4) {
      if (data[i] === rgb[0] && data[i + 1] === rgb[1] && data[i + 2] === rgb[2]) n += 1;
    }
    return n;
  }, [x0, y0, x1, y1, colour]);
}

async function helpShown(page) {
  return page.isVisible('#help');
}

// The title's blue words: the instructions under "Instructions:".
const BLUE_WORDS = [408, 532, 792, 590];
const VGA_BLUE = [0, 0, 170];
const LIFTED_BLUE = [89, 89, 199];  // the readable view's (22, 22, 49), widened

export async function overlays(browser, url) {
  const context = await browser.newContext({ acceptDownloads: true });
  const page = await openGame(context, url);

  const steps = [
    ['the Help button shows every control and stands the game still', async () => {
      await until(page, 'the title screen', titleShown);
      await page.click('#help-button');
      expect(await helpShown(page), 'no help');
      const c = await counts(page);
      expect(c.paused && c.helping, `the game is not paused by the help: ${JSON.stringify(c)}`);
      expect(!(await page.isVisible('#paused')), 'the pause words show with the help');
      const brake = await helpLine(page, 'Brake, back flip');
      expect(JSON.stringify(brake) === JSON.stringify(['Brake, back flip', 'B', 'B', 'B']),
        `the brake line reads ${JSON.stringify(brake)}`);
      const gas = await helpLine(page, 'Gas, front flip');
      expect(JSON.stringify(gas) === JSON.stringify(['Gas, front flip', 'Space', 'A', 'Space']),
        `the gas line reads ${JSON.stringify(gas)}`);
      const mode = await helpLine(page, 'Mode (title)');
      expect(mode && mode[2] === 'Pad \u2191 Pad \u2193' && mode[3] === '\u2191 \u2193',
        `the mode line reads ${JSON.stringify(mode)}`);
      // A wait begun before the help may still end; none after.
      await pause(100);
      const ticks = (await counts(page)).ticks;
      await pause(800);
      expect((await counts(page)).ticks === ticks, 'the ticks went on while the help showed');
      await shot(page, '70-help.png');
    }],
    ['any key closes the help, and reaches not the game', async () => {
      await until(page, 'the gauge at speed 2', gaugeBarAt, 390);
      const keys = (await counts(page)).keys;
      await page.keyboard.press('ArrowRight');
      expect(!(await helpShown(page)) && !(await counts(page)).paused, 'the key did not close the help');
      await pause(400);
      expect((await counts(page)).keys === keys, 'the key that closed the help went to the game');
      expect(await page.evaluate(gaugeBarAt, 390), 'the gauge moved');
      await press(page, 'ArrowRight');
      await until(page, 'the gauge at speed 3', gaugeBarAt, 408);
    }],
    ['F1 opens the help as well, and a click closes it', async () => {
      const keys = (await counts(page)).keys;
      await page.keyboard.press('F1');
      expect(await helpShown(page) && (await counts(page)).helping, 'F1 did not show the help');
      await page.click('#help');
      expect(!(await helpShown(page)) && !(await counts(page)).paused, 'the click did not close it');
      expect((await counts(page)).keys === keys, 'F1 went to the game');
    }],
    ['the contrast switch lifts the blue words and marks the gauge, and only while on', async () => {
      expect((await page.textContent('#contrast')) === 'Contrast off', 'the view starts readable already');
      expect((await countColour(page, BLUE_WORDS, VGA_BLUE)) > 500, 'no blue words on the title');
      await page.click('#contrast');
      await page.waitForFunction(() => {
        const d = document.getElementById('screen').getContext('2d').getImageData(353, 206, 1, 1).data;
        return d[0] === 255 && d[1] === 255 && d[2] === 255;
      }, null, { timeout: WAIT_MS });
      expect((await countColour(page, BLUE_WORDS, VGA_BLUE)) === 0, 'blue words left unlifted');
      expect((await countColour(page, BLUE_WORDS, LIFTED_BLUE)) > 500, 'no lifted blue');
      expect((await page.textContent('#contrast')) === 'Contrast on', 'the button does not say so');
      expect(await page.evaluate(() => localStorage.getItem('moxyl-contrast')) === 'on', 'the choice is not kept');
      await shot(page, '71-contrast.png');
    }],
    ['the screenshot is the game\'s own page, whatever the view, as an 8-bit PNG', async () => {
      const [download] = await Promise.all([
        page.waitForEvent('download', { timeout: WAIT_MS }),
        page.click('#shot-button'),
      ]);
      const name = download.suggestedFilename();
      expect(/^moxyl-\d{8}-\d{6}\.png$/.test(name), `the download is named ${name}`);
      const file = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'moxyl-shot-')), name);
      await download.saveAs(file);
      const png = decodeIndexedPng(fs.readFileSync(file));
      expect(png.width === 800 && png.height === 600 && png.depth === 8 && png.colour === 3,
        `the PNG is ${png.width} x ${png.height}, depth ${png.depth}, colour type ${png.colour}`);
      expect(png.palette.length === 768, `a palette of ${png.palette.length} bytes`);
      // Register 1 as the game set it, not as the readable view shows it.
      expect(png.palette[3] === 0 && png.palette[4] === 0 && png.palette[5] === 170,
        `register 1 reads ${Array.from(png.palette.subarray(3, 6))}`);
      // With the view off again, every pixel of the canvas that stands still is the shot's
      // index through the shot's palette: all but the pulsing registers and the spinning crosses.
      await page.click('#contrast');
      await page.waitForFunction(() => {
        const d = document.getElementById('screen').getContext('2d').getImageData(353, 206, 1, 1).data;
        return d[0] === 0 && d[1] === 0 && d[2] === 0;
      }, null, { timeout: WAIT_MS });
      const canvas = await page.evaluate(() =>
        Array.from(document.getElementById('screen').getContext('2d').getImageData(0, 0, 800, 600).data));
      const pulsing = new Set([11, 12, 13, 47]);
      const crosses = (x, y) => y >= 80 && y <= 170 && ((x >= 300 && x <= 365) || (x >= 430 && x <= 520));
      let compared = 0;
      let unlike = 0;
      for (let y = 0; y < 600; y++) {
        for (let x = 0; x < 800; x++) {
          const index = png.indices[y * 800 + x];
          if (pulsing.has(index) || crosses(x, y)) continue;
          const at = (y * 800 + x) * 4;
          compared += 1;
          for (let c = 0; c < 3; c++) if (canvas[at + c] !== png.palette[index * 3 + c]) { unlike += 1; break; }
        }
      }
      expect(compared > 400000 && unlike === 0, `${unlike} of ${compared} pixels unlike the canvas`);
      expect((await counts(page)).shots === 1, 'not one screenshot');
    }],
  ];
  await checkSteps(steps, page, 'failed-overlays.png');
  await context.close();
}
