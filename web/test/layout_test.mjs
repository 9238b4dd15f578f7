// The page's layout at the sizes players bring: a phone in portrait and in landscape, a
// tablet and a desktop window. At each: the picture as large as the shape allows, the
// hint whole, Esc (which ends the run) well away from Enter (which Arcade riders press
// all the time), the title screen's arrows gone in a ride, and the clip's button never
// over the picture.
import {
  WAIT_MS, until, titleShown, bikeAtRest, expect, press, shot, openGame, pictureBox, overlap,
  checkSteps,
} from './page_kit.mjs';

// Far enough apart that a thumb on one does not touch the other: a thumb's width.
const APART = 44;

const SIZES = [
  { name: 'phone-portrait', viewport: { width: 390, height: 844 }, touch: true, fills: 'width' },
  { name: 'phone-landscape', viewport: { width: 844, height: 390 }, touch: true, fills: 'height' },
  { name: 'tablet', viewport: { width: 820, height: 1180 }, touch: true, fills: 'width' },
  { name: 'desktop', viewport: { width: 1000, height: 750 }, touch: false, fills: 'height' },
];

// The boxes that matter, as the page lays them out now.
async function layout(page) {
  return page.evaluate(() => {
    const box = (selector) => {
      const element = document.querySelector(selector);
      if (!element || element.offsetParent === null) return null;
      const r = element.getBoundingClientRect();
      return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
    };
    const hint = document.getElementById('hint');
    return {
      stage: box('#stage'),
      header: box('header'),
      esc: box('.pad [data-key="Escape"]'),
      enter: box('.pad [data-key="Enter"]'),
      arrows: Array.from(document.querySelectorAll('.pad [data-key^="Arrow"]'), (b) => b.offsetParent !== null),
      pads: Array.from(document.querySelectorAll('.pad [data-key]:not([data-key^="Arrow"])'),
        (b) => b.offsetParent !== null),
      hint: { text: hint.textContent, scrollWidth: hint.scrollWidth, clientWidth: hint.clientWidth,
              scrollHeight: hint.scrollHeight, clientHeight: hint.clientHeight },
      clip: box('#clip'),
      submit: box('#submit-run'),
      // The header's buttons that are shown, each with its box.
      tools: Array.from(document.querySelectorAll('header button'))
        .filter((b) => b.offsetParent !== null)
        .map((b) => ({ text: b.textContent, right: b.getBoundingClientRect().right,
                       left: b.getBoundingClientRect().left })),
    };
  });
}

// The gap between two boxes: 0 when they touch or overlap.
function gap(a, b) {
  const across = Math.max(0, Math.max(a.left, b.left) - Math.min(a.right, b.right));
  const down = Math.max(0, Math.max(a.top, b.top) - Math.min(a.bottom, b.bottom));
  return Math.hypot(across, down);
}

function checkHint(seen, where) {
  const hint = seen.hint;
  expect(hint.text.length > 20, `${where}: the hint reads "${hint.text}"`);
  expect(hint.scrollWidth <= hint.clientWidth && hint.scrollHeight <= hint.clientHeight,
    `${where}: the hint is cut: ${JSON.stringify(hint)}`);
}

function checkToolsOnScreen(seen, width, where) {
  const off = seen.tools.filter((b) => b.left < -0.5 || b.right > width + 0.5);
  expect(off.length === 0, `${where}: header buttons off the screen: ${JSON.stringify(off)}`);
}

function checkEscapeAway(seen, where) {
  expect(seen.esc && seen.enter, `${where}: Esc or Enter is not shown`);
  const apart = gap(seen.esc, seen.enter);
  expect(apart >= APART, `${where}: Esc is ${apart.toFixed(1)} px from Enter`);
}

async function sizeChecks(browser, url, size) {
  const { name, viewport, touch, fills } = size;
  const context = await browser.newContext({ viewport, hasTouch: touch, isMobile: touch });
  const page = await openGame(context, url);
  const steps = [
    [`${name}: the picture fills the ${fills}, the hint is whole${touch ? ', Esc is away from Enter' : ''}`, async () => {
      await until(page, 'the title screen', titleShown);
      const seen = await layout(page);
      checkToolsOnScreen(seen, viewport.width, name);
      const picture = await pictureBox(page);
      if (fills === 'width') {
        expect(picture.width >= viewport.width - 0.5, `the picture is ${picture.width} wide in ${viewport.width}`);
      } else {
        // As high as the room left beside the controls and below the header.
        expect(picture.height >= seen.stage.height - 0.5,
          `the picture is ${picture.height} high in a stage of ${seen.stage.height}`);
      }
      checkHint(seen, 'on the title screen');
      if (touch) {
        checkEscapeAway(seen, 'on the title screen');
        expect(seen.arrows.length === 4 && seen.arrows.every(Boolean), `the arrows shown: ${seen.arrows}`);
        if (fills === 'width') {
          // The controls take the height below the picture: nothing is left empty under them.
          const bottom = Math.max(seen.esc.bottom, seen.enter.bottom);
          expect(bottom >= viewport.height - 12, `the controls end at ${bottom} of ${viewport.height}`);
        }
      }
      await shot(page, `70-${name}-title.png`);
    }],
    [`${name}: in a ride the arrows are gone and the other controls stay`, async () => {
      if (touch) await page.tap('.pad [data-key="Enter"]');
      else await press(page, 'Enter');
      await until(page, 'the bike at rest', bikeAtRest);
      const seen = await layout(page);
      expect(await page.evaluate(() => document.body.classList.contains('riding')), 'the page does not know of the ride');
      if (touch) {
        expect(seen.arrows.every((shown) => !shown), `the arrows shown in a ride: ${seen.arrows}`);
        expect(seen.pads.length === 10 && seen.pads.every(Boolean), `the controls of play shown: ${seen.pads}`);
        checkEscapeAway(seen, 'in a ride');
      }
      checkHint(seen, 'in a ride');
      await shot(page, `71-${name}-ride.png`);
    }],
    [`${name}: the clip's button lies clear of the picture and moves nothing`, async () => {
      const before = await pictureBox(page);
      // The page's own call when the crash screens come (the real crash: the crash-clip play).
      await page.evaluate(() => window.moxylPage.clipOffered(true));
      const seen = await layout(page);
      expect(seen.clip, 'the clip\'s button is not shown');
      expect(!overlap(seen.clip, before.canvas) && !overlap(seen.clip, before),
        `the clip's button ${JSON.stringify(seen.clip)} lies over the canvas ${JSON.stringify(before.canvas)}`);
      expect(seen.clip.left >= 0 && seen.clip.right <= viewport.width + 0.5, `the clip's button is off the screen`);
      expect(JSON.stringify(await pictureBox(page)) === JSON.stringify(before), 'the button moved the picture');
      await shot(page, `72-${name}-clip.png`);
      await page.evaluate(() => window.moxylPage.clipOffered(false));
    }],
    [`${name}: the board's button beside the clip's, and the board's answers, lie clear of the picture`, async () => {
      const before = await pictureBox(page);
      // A record's run kept (the real one: the board play), offered with the clip at once.
      await page.evaluate(() => {
        FS.writeFile('/moxyl/runs/best-arcade-score.keys', 'a kept run\n');
        window.moxylPage.clipOffered(true);
        window.moxylPage.runKept('runs/best-arcade-score.keys');
      });
      const seen = await layout(page);
      expect(seen.clip && seen.submit, `the buttons shown: ${JSON.stringify([seen.clip, seen.submit])}`);
      for (const button of [seen.clip, seen.submit]) {
        expect(!overlap(button, before.canvas) && !overlap(button, before),
          `a button ${JSON.stringify(button)} lies over the canvas ${JSON.stringify(before.canvas)}`);
        expect(button.left >= 0 && button.right <= viewport.width + 0.5, `a button is off the screen: ${JSON.stringify(button)}`);
      }
      expect(!overlap(seen.clip, seen.submit), 'the two buttons lie over each other');
      // This page's own server is no board: the client asks for a name before it sends anything.
      if (touch) await page.tap('#submit-run');
      else await page.click('#submit-run');
      await page.waitForSelector('#board-name', { state: 'visible', timeout: WAIT_MS });
      const after = await pictureBox(page);
      const parts = await page.evaluate(() => Array.from(document.querySelectorAll('#board button, #board input, #board p'),
        (e) => { const r = e.getBoundingClientRect(); return { left: r.left, top: r.top, right: r.right, bottom: r.bottom }; }));
      for (const part of parts) {
        expect(!overlap(part, after.canvas), `the board's ${JSON.stringify(part)} lies over the canvas ${JSON.stringify(after.canvas)}`);
        expect(part.left >= -0.5 && part.right <= viewport.width + 0.5, `the board's ${JSON.stringify(part)} is off the screen`);
      }
      await shot(page, `73-${name}-board.png`);
      await page.click('#board-close');
      await page.evaluate(() => window.moxylPage.clipOffered(false));
    }],
  ];
  await checkSteps(steps, page, `failed-layout-${name}.png`);
  await context.close();
}

export async function layoutAtEverySize(browser, url) {
  for (const size of SIZES) await sizeChecks(browser, url, size);
}
