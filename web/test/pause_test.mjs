// The pause: a hidden tab or a page that loses the focus stops the game's retrace clock
// with words over the picture; the Pause key, or a click on the words, goes on.
import {
  WAIT_MS, until, titleShown, gaugeBarAt, expect, pause, press, shot, openGame, counts, canvasDigest,
  checkSteps,
} from './page_kit.mjs';

// Headless Chromium never hides a tab, so the tab's visibility is the test's to say:
// document.visibilityState and document.hidden answer from a switch, and the switch fires
// the same event a browser does.
export function switchableVisibility() {
  let hidden = false;
  Object.defineProperty(Document.prototype, 'visibilityState', {
    configurable: true,
    get: () => (hidden ? 'hidden' : 'visible'),
  });
  Object.defineProperty(Document.prototype, 'hidden', { configurable: true, get: () => hidden });
  window.moxylTestHide = (on) => {
    hidden = on;
    document.dispatchEvent(new Event('visibilitychange'));
  };
}

async function overlayShown(page) {
  return page.isVisible('#paused');
}

// The retrace ticks go on again: `more` ticks past `from` within the waiting time.
async function ticksGoOn(page, from, more, what) {
  try {
    await page.waitForFunction(([t, n]) => Module.moxylWeb.counts().ticks >= t + n, [from, more], { timeout: WAIT_MS });
  } catch {
    throw new Error(`${what}: the ticks stand at ${(await counts(page)).ticks}, from ${from}`);
  }
}

export async function pausing(browser, url) {
  const context = await browser.newContext();
  await context.addInitScript(switchableVisibility);
  const page = await openGame(context, url);

  const steps = [
    ['a hidden tab stops the retrace ticks and the picture, with the words over it', async () => {
      await until(page, 'the title screen', titleShown);
      await page.evaluate(() => window.moxylTestHide(true));
      expect((await counts(page)).paused, 'hiding the tab did not pause');
      expect(await overlayShown(page), 'no words say the game is paused');
      const text = await page.evaluate(() => document.getElementById('paused').textContent);
      expect(/Paused — press Pause to go on/.test(text), `the words read "${text}"`);
      // A wait begun before the pause may still end; none after.
      await pause(100);
      const ticks = (await counts(page)).ticks;
      const picture = await canvasDigest(page);
      await pause(1000);
      const later = await counts(page);
      expect(later.ticks === ticks, `the ticks went on while hidden: ${ticks} then ${later.ticks}`);
      // The title's colours pulse at every retrace: a picture that stays is a game that stands.
      expect((await canvasDigest(page)) === picture, 'the game drew while paused');
      await shot(page, '40-paused.png');
    }],
    ['keys pressed while paused do not reach the game, and the tab coming back leaves it paused', async () => {
      const keys = (await counts(page)).keys;
      await press(page, 'ArrowRight');
      expect((await counts(page)).keys === keys, 'a key went into the queue while paused');
      await page.evaluate(() => window.moxylTestHide(false));
      await pause(300);
      expect((await counts(page)).paused && (await overlayShown(page)), 'the game went on by itself');
    }],
    ['the Pause key goes on, with the clock started afresh rather than racing to catch up', async () => {
      const ticks = (await counts(page)).ticks;
      await page.keyboard.press('Pause');
      expect(!(await counts(page)).paused && !(await overlayShown(page)), 'Pause did not go on');
      // Over a second paused is some 80 retraces; a clock that caught up would run them at once.
      await pause(250);
      const after = (await counts(page)).ticks - ticks;
      expect(after > 0 && after < 45, `${after} ticks in the first quarter second after the pause`);
      await ticksGoOn(page, ticks, 60, 'after Pause');
      // And the game reads keys again: the speed gauge moves one step.
      await until(page, 'the gauge at speed 2', gaugeBarAt, 390);
      await press(page, 'ArrowRight');
      await until(page, 'the gauge at speed 3', gaugeBarAt, 408);
    }],
    ['the Pause key pauses too, and a click on the words goes on', async () => {
      await page.keyboard.press('Pause');
      expect((await counts(page)).paused && (await overlayShown(page)), 'Pause did not pause');
      const ticks = (await counts(page)).ticks;
      await page.click('#paused');
      expect(!(await counts(page)).paused && !(await overlayShown(page)), 'the click did not go on');
      await ticksGoOn(page, ticks, 30, 'after the click');
    }],
    ['a page that loses the focus to another window pauses', async () => {
      // Playwright lets every page think it has the focus; this one is given the real thing.
      const session = await context.newCDPSession(page);
      await session.send('Emulation.setFocusEmulationEnabled', { enabled: false });
      await page.bringToFront();
      await page.evaluate(() => window.focus());
      await page.waitForFunction(() => document.hasFocus(), null, { timeout: WAIT_MS });
      // Taking the focus from the test's hands may itself have paused the game.
      await page.evaluate(() => Module.moxylWeb.resume());
      expect(!(await counts(page)).paused, 'the game is paused with the focus on the page');
      const other = await context.newPage();
      await other.bringToFront();
      await page.waitForFunction(() => Module.moxylWeb.counts().paused, null, { timeout: WAIT_MS });
      expect(await overlayShown(page), 'no words say the game is paused');
      await other.close();
      const ticks = (await counts(page)).ticks;
      await page.keyboard.press('Pause');
      await ticksGoOn(page, ticks, 30, 'after the focus came back');
    }],
  ];
  await checkSteps(steps, page, 'failed-pause.png');
  await context.close();
}
