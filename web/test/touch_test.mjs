// A phone: touch controls for every key of the game around the picture, sized for
// thumbs, in portrait and in landscape; each enters the very key the keyboard would,
// a held one repeats as a held key does, and tapping them rides the bike.
import {
  WAIT_MS, region, until, titleShown, bikeAtRest, check, expect, pause, press, shot, openGame, counts,
  pictureBox, overlap, frames, KEY_CODES, checkSteps,
} from './page_kit.mjs';

const PHONE = { hasTouch: true, isMobile: true };
// Big enough for a thumb: the usual guidance is 44 to 48 CSS pixels.
const THUMB = 44;

const control = (key) => `.pad [data-key="${key}"]`;

// Every control's box, with the key it names.
async function controls(page) {
  return page.evaluate(() => Array.from(document.querySelectorAll('.pad [data-key]'), (button) => {
    const box = button.getBoundingClientRect();
    return {
      key: button.dataset.key, left: box.left, top: box.top, right: box.right, bottom: box.bottom,
      width: box.width, height: box.height, shown: button.offsetParent !== null,
    };
  }));
}

// Each control shown whole on the screen, big enough for a thumb, clear of the picture and of
// one another; every key of the game among them.
async function checkLayout(page, viewport) {
  const boxes = await controls(page);
  const keys = boxes.map((b) => b.key).sort();
  const wanted = Object.keys(KEY_CODES).filter((k) => k !== 'x').sort();
  expect(JSON.stringify(keys) === JSON.stringify(wanted), `the controls are for ${JSON.stringify(keys)}`);
  const picture = await pictureBox(page);
  for (const b of boxes) {
    const name = JSON.stringify(b.key);
    expect(b.shown, `the control for ${name} is not shown`);
    expect(b.width >= THUMB && b.height >= THUMB, `the control for ${name} is ${b.width} x ${b.height}`);
    expect(b.left >= 0 && b.top >= 0 && b.right <= viewport.width + 0.5 && b.bottom <= viewport.height + 0.5,
      `the control for ${name} lies off the screen: ${JSON.stringify(b)}`);
    expect(!overlap(b, picture), `the control for ${name} covers the picture`);
    for (const other of boxes) {
      if (other !== b) expect(!overlap(b, other), `the controls for ${name} and ${JSON.stringify(other.key)} overlap`);
    }
  }
  return { boxes, picture };
}

// The last key that went into the page's queue, and how many have.
async function lastKey(page) {
  const c = await counts(page);
  return { code: c.recentKeys[c.recentKeys.length - 1], count: c.keys };
}

export async function phoneInPortrait(browser, url) {
  const viewport = { width: 390, height: 844 };
  const context = await browser.newContext({ ...PHONE, viewport });
  const page = await openGame(context, url);
  const steps = [
    ['on a phone in portrait the picture is as wide as the screen, with thumb-sized controls below it', async () => {
      await until(page, 'the title screen', titleShown);
      expect(await page.evaluate(() => document.body.classList.contains('touch')), 'no touch controls');
      const { boxes, picture } = await checkLayout(page, viewport);
      expect(picture.width >= viewport.width - 0.5 && picture.left >= -0.5 && picture.top >= 0,
        `the picture is ${JSON.stringify(picture)}`);
      expect(boxes.every((b) => b.top >= picture.bottom), 'a control is not below the picture');
      await shot(page, '20-phone-portrait.png');
    }],
    ['each control enters the same key as the keyboard', async () => {
      // Neither Enter nor Escape here: they start a game and leave; the other keys do nothing
      // on the title screen but move the gauge and the mode.
      for (const key of Object.keys(KEY_CODES).filter((k) => !['x', 'Enter', 'Escape'].includes(k))) {
        const before = (await lastKey(page)).count;
        await page.tap(control(key));
        const tapped = await lastKey(page);
        await press(page, key);
        const typed = await lastKey(page);
        expect(tapped.count === before + 1 && typed.count === before + 2,
          `${JSON.stringify(key)}: ${tapped.count - before} keys from the tap, ${typed.count - tapped.count} from the keyboard`);
        expect(tapped.code === KEY_CODES[key] && typed.code === tapped.code,
          `${JSON.stringify(key)}: the tap entered ${tapped.code}, the keyboard ${typed.code}`);
        await pause(60);
      }
    }],
    ['tapping Enter starts a ride and tapping Space gives gas', async () => {
      await page.tap(control('Enter'));
      await until(page, 'the bike at rest', bikeAtRest);
      const speed = await region(page, 440, 0, 560, 13);
      for (let i = 0; i < 6; i++) {
        await page.tap(control(' '));
        await pause(90);
      }
      expect((await region(page, 440, 0, 560, 13)) !== speed, 'the speed read-out did not change');
      await shot(page, '21-phone-riding.png');
    }],
    ['a control held down repeats as a held key, and stops when let go', async () => {
      const box = await page.locator(control(' ')).boundingBox();
      const touch = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      const session = await context.newCDPSession(page);
      const before = (await counts(page)).keys;
      await session.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [touch] });
      await pause(1000);
      await session.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
      const held = (await counts(page)).keys - before;
      // Half a second before the first repeat, then some 30 a second.
      expect(held >= 5 && held <= 40, `${held} keys from one second's hold`);
      await pause(300);
      expect((await counts(page)).keys - before === held, 'the control went on repeating after it was let go');
    }],
    ['a tap on the words of a pause goes on, and Esc leaves', async () => {
      await page.evaluate(() => Module.moxylWeb.pause());
      expect(await page.isVisible('#paused'), 'no words say the game is paused');
      const keys = (await counts(page)).keys;
      await page.tap(control('b'));
      expect((await counts(page)).keys === keys, 'a control entered a key while paused');
      await page.tap('#paused');
      expect(!(await counts(page)).paused, 'the tap did not go on');
      await frames(page, 2);
      await page.tap(control('Escape'));
      await page.waitForFunction(() => window.moxylPage.state === 'ended', null, { timeout: WAIT_MS });
    }],
  ];
  await checkSteps(steps, page, 'failed-portrait.png');
  await context.close();
}

export async function phoneInLandscape(browser, url) {
  const viewport = { width: 844, height: 390 };
  const context = await browser.newContext({ ...PHONE, viewport });
  const page = await openGame(context, url);
  await check('on a phone in landscape the controls stand left and right of the picture, which fills the height', async () => {
    await until(page, 'the title screen', titleShown);
    const { boxes, picture } = await checkLayout(page, viewport);
    const left = boxes.filter((b) => b.right <= picture.left);
    const right = boxes.filter((b) => b.left >= picture.right);
    expect(left.length + right.length === boxes.length && left.length > 0 && right.length > 0,
      `${left.length} controls left of the picture, ${right.length} right, of ${boxes.length}`);
    const stage = await page.evaluate(() => document.getElementById('stage').getBoundingClientRect().toJSON());
    expect(picture.height >= stage.height - 0.5, `the picture is ${picture.height} high in a stage of ${stage.height}`);
    await page.tap(control('Enter'));
    await until(page, 'the bike at rest', bikeAtRest);
    await shot(page, '22-phone-landscape.png');
  });
  await context.close();
}
