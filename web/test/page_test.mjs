// The page around the picture: its title, hint and buttons, notices that lie over the
// picture and go when dismissed, Escape that leaves full screen before it reaches the
// game, the sound switch, smooth shrinking below the picture's size, and the words for
// a browser with neither keyboard nor touch.
import {
  WAIT_MS, until, titleShown, check, expect, pause, press, shot, openGame, notices, counts, pictureBox,
  overlap, checkSteps,
} from './page_kit.mjs';

async function canvasBox(page) {
  return (await pictureBox(page)).canvas;
}

export async function pageAround(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 750 } });
  const page = await openGame(context, url);
  const steps = [
    ['the page has a title, a hint in whole words on at most two lines and buttons for help, the keyboard map, screenshots, contrast, full screen and sound', async () => {
      await until(page, 'the title screen', titleShown);
      const header = await page.evaluate(() => ({
        title: document.querySelector('header h1').textContent,
        hint: document.getElementById('hint').textContent,
        hintLines: Math.round(document.getElementById('hint').getBoundingClientRect().height /
                              parseFloat(getComputedStyle(document.getElementById('hint')).lineHeight)),
        hintCut: document.getElementById('hint').scrollWidth > document.getElementById('hint').clientWidth,
        buttons: Array.from(document.querySelectorAll('#tools button'), (b) => b.textContent),
      }));
      expect(header.title === 'MOXYL II', `the title reads "${header.title}"`);
      expect(/Space/.test(header.hint) && /Esc/.test(header.hint) && !header.hintCut &&
             header.hintLines >= 1 && header.hintLines <= 2,
        `the hint reads "${header.hint}" on ${header.hintLines} lines${header.hintCut ? ', cut' : ''}`);
      expect(JSON.stringify(header.buttons) === JSON.stringify(['Help', 'Keys', 'Screenshot', 'Contrast off', 'Full screen', 'Sound on', 'Ride of the day']),
        `the buttons read ${JSON.stringify(header.buttons)}`);
      expect(!(await page.isVisible('.pad')), 'touch controls on a page with a mouse');
    }],
    ['a notice lies over the picture, takes no room from it, and goes when dismissed', async () => {
      const before = await canvasBox(page);
      await page.evaluate(() => window.moxylPage.notice('A notice for the test.', 'error'));
      const line = page.locator('#notices p', { hasText: 'A notice for the test.' });
      const box = await line.boundingBox();
      const picture = await pictureBox(page);
      expect(overlap({ left: box.x, top: box.y, right: box.x + box.width, bottom: box.y + box.height }, picture),
        'the notice is not over the picture');
      expect(JSON.stringify(await canvasBox(page)) === JSON.stringify(before), 'the notice moved or shrank the picture');
      await shot(page, '25-notice.png');
      await line.locator('button.dismiss').click();
      expect((await notices(page)) === '', `notices left: "${await notices(page)}"`);
      expect(JSON.stringify(await canvasBox(page)) === JSON.stringify(before), 'dismissing moved the picture');
    }],
    ['in full screen Escape leaves full screen and the game does not see it; outside, it leaves the game', async () => {
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement !== null, null, { timeout: WAIT_MS });
      // The button says how to leave, once the browser has told the page.
      await page.waitForFunction(() => document.getElementById('fullscreen').textContent === 'Leave full screen',
        null, { timeout: WAIT_MS });
      const keys = (await counts(page)).keys;
      expect(!(await counts(page)).paused, 'going full screen paused the game');
      await press(page, 'Escape');
      await page.waitForFunction(() => document.fullscreenElement === null, null, { timeout: WAIT_MS });
      await pause(500);
      expect((await counts(page)).keys === keys, 'Escape went into the game\'s keys');
      expect(await page.evaluate(() => window.moxylPage.state) === 'playing' && (await page.evaluate(titleShown)),
        'Escape in full screen left the game');
      await page.waitForFunction(() => document.getElementById('fullscreen').textContent === 'Full screen',
        null, { timeout: WAIT_MS });
    }],
    ['the sound button silences the bell, and the choice is kept for the next visit', async () => {
      await page.click('#sound');
      expect((await page.textContent('#sound')) === 'Sound off', 'the button does not say the sound is off');
      const off = await counts(page);
      await page.evaluate(() => Module.moxylWeb.bell());
      const silent = await counts(page);
      expect(silent.bells === off.bells + 1 && silent.sounded === off.sounded, `the bell sounded: ${JSON.stringify(silent)}`);
      await page.reload();
      await until(page, 'the title screen after the reload', titleShown);
      expect((await page.textContent('#sound')) === 'Sound off', 'the choice was not kept');
      await page.click('#sound');
      expect(await page.evaluate(() => window.moxylPage.soundOn), 'the sound did not come back on');
      // The click started the page's sound, and the bell now goes to it.
      await page.waitForFunction(() => Module.moxylWeb.counts().audio === 'running', null, { timeout: WAIT_MS });
      const on = await counts(page);
      await page.evaluate(() => Module.moxylWeb.bell());
      expect((await counts(page)).sounded === on.sounded + 1, 'the bell is silent with the sound on');
    }],
    ['below the picture\'s size it is shrunk smoothly; at a whole size or more its pixels stay sharp', async () => {
      const cases = [
        [{ width: 640, height: 400 }, 'auto', '26-small-window.png'],
        [{ width: 1600, height: 1200 }, 'pixelated', '27-large-window.png'],
        [{ width: 799, height: 700 }, 'auto', ''],
        [{ width: 1000, height: 750 }, 'pixelated', ''],
      ];
      for (const [viewport, wanted, name] of cases) {
        await page.setViewportSize(viewport);
        try {
          await page.waitForFunction((w) => getComputedStyle(document.getElementById('screen')).imageRendering === w,
            wanted, { timeout: WAIT_MS });
        } catch {
          const seen = await page.evaluate(() => [getComputedStyle(document.getElementById('screen')).imageRendering,
            window.moxylPage.scale]);
          throw new Error(`at ${viewport.width} x ${viewport.height} the picture is drawn ${JSON.stringify(seen)}`);
        }
        if (name) await shot(page, name);
      }
    }],
    ['Escape outside full screen reaches the game, which ends', async () => {
      await press(page, 'Escape');
      await page.waitForFunction(() => window.moxylPage.state === 'ended', null, { timeout: WAIT_MS });
    }],
  ];
  await checkSteps(steps, page, 'failed-page.png');
  await context.close();
}

// A browser that reports no fine pointer and no touch (a television's, say): the page says
// what the game needs, and a key pressed takes the words away.
export async function neitherKeyboardNorTouch(browser, url) {
  const context = await browser.newContext();
  await context.addInitScript(() => {
    const media = window.matchMedia.bind(window);
    window.matchMedia = (query) => (/pointer|hover/.test(query)
      ? { matches: false, media: query, addEventListener() {}, removeEventListener() {} }
      : media(query));
  });
  const page = await openGame(context, url);
  await check('with neither keyboard nor touch the page says what is needed', async () => {
    await until(page, 'the title screen', titleShown);
    const said = await notices(page);
    expect(/keyboard, a touch screen or a game controller/.test(said), `the page says "${said}"`);
    expect(!(await page.isVisible('.pad')), 'touch controls without touch');
    await shot(page, '28-no-input.png');
    await press(page, 'x');
    expect(!/keyboard, a touch screen/.test(await notices(page)), 'the words stayed after a key');
  });
  await context.close();
}
