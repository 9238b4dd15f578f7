// Game controllers through the Gamepad API, with a stand-in navigator.getGamepads: each
// button enters its key once per press, the d-pad and the left stick are the arrows,
// controllers come and go, and Start and A ride the bike.
import {
  WAIT_MS, region, until, titleShown, bikeAtRest, expect, shot, openGame, counts, frames, KEY_CODES,
  checkSteps,
} from './page_kit.mjs';

// The standard mapping's buttons, as the keys they enter.
const BUTTON_KEYS = [' ', 'b', 'h', 'g', 'v', 'n', 'q', 'm', 'Escape', 'Enter', 'q', 'm',
  'ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight'];
const START = 9;
const BACK = 8;

// Four slots, as a browser gives; the test plugs controllers in and out and moves their
// buttons and sticks, and the page sees them as a browser would show them.
function standInControllers() {
  const slots = [null, null, null, null];
  Object.defineProperty(Navigator.prototype, 'getGamepads', { configurable: true, value: () => slots.slice() });
  const announce = (type, pad) => {
    const event = new Event(type);
    Object.defineProperty(event, 'gamepad', { value: pad });
    window.dispatchEvent(event);
  };
  window.moxylTestPads = {
    plug(index) {
      slots[index] = {
        index, id: 'Stand-in controller (STANDARD GAMEPAD)', mapping: 'standard', connected: true, timestamp: 0,
        buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
        axes: [0, 0, 0, 0],
      };
      announce('gamepadconnected', slots[index]);
    },
    unplug(index) {
      const pad = slots[index];
      pad.connected = false;
      slots[index] = null;
      announce('gamepaddisconnected', pad);
    },
    button(index, button, down) {
      Object.assign(slots[index].buttons[button], { pressed: down, touched: down, value: down ? 1 : 0 });
    },
    axis(index, axis, value) {
      slots[index].axes[axis] = value;
    },
  };
}

const pads = (page, call, ...args) => page.evaluate(([c, a]) => window.moxylTestPads[c](...a), [call, args]);

// Holds a button for some frames, lets go, and gives the keys it entered.
async function pressButton(page, pad, button, heldFrames = 4) {
  const before = (await counts(page)).keys;
  await pads(page, 'button', pad, button, true);
  await frames(page, heldFrames);
  await pads(page, 'button', pad, button, false);
  await frames(page, 3);
  const after = await counts(page);
  return after.recentKeys.slice(after.recentKeys.length - (after.keys - before));
}

async function leanStick(page, pad, axis, value, heldFrames = 6) {
  const before = (await counts(page)).keys;
  await pads(page, 'axis', pad, axis, value);
  await frames(page, heldFrames);
  await pads(page, 'axis', pad, axis, 0);
  await frames(page, 3);
  const after = await counts(page);
  return after.recentKeys.slice(after.recentKeys.length - (after.keys - before));
}

export async function controllers(browser, url) {
  const context = await browser.newContext();
  await context.addInitScript(standInControllers);
  const page = await openGame(context, url);
  const steps = [
    ['a controller plugged in is looked at every frame, and the hint names its buttons', async () => {
      await until(page, 'the title screen', titleShown);
      expect(!(await counts(page)).polling, 'the page looks for controllers with none plugged in');
      await pads(page, 'plug', 0);
      const seen = await counts(page);
      expect(seen.controllers === 1 && seen.polling, `controllers ${seen.controllers}, polling ${seen.polling}`);
      const hint = await page.evaluate(() => document.getElementById('hint').textContent);
      expect(/Start plays/.test(hint), `the hint reads "${hint}"`);
    }],
    ['each button enters its key once per press, however long it is held', async () => {
      // Neither Start nor Back here: they start a game and leave.
      for (let button = 0; button < BUTTON_KEYS.length; button++) {
        if (button === START || button === BACK) continue;
        const keys = await pressButton(page, 0, button, 8);
        const wanted = KEY_CODES[BUTTON_KEYS[button]];
        expect(keys.length === 1 && keys[0] === wanted, `button ${button} entered ${JSON.stringify(keys)}, not [${wanted}]`);
      }
    }],
    ['the left stick leans as the arrows, past half way only', async () => {
      const cases = [
        [0, -0.9, ['ArrowLeft']], [0, 0.9, ['ArrowRight']], [1, -0.9, ['ArrowUp']], [1, 0.9, ['ArrowDown']],
        [0, 0.4, []], [1, -0.4, []],
      ];
      for (const [axis, value, wanted] of cases) {
        const keys = await leanStick(page, 0, axis, value);
        const codes = wanted.map((k) => KEY_CODES[k]);
        expect(JSON.stringify(keys) === JSON.stringify(codes), `axis ${axis} at ${value} entered ${JSON.stringify(keys)}`);
      }
    }],
    ['a controller unplugged enters nothing more, and one plugged in later is heard', async () => {
      await pads(page, 'unplug', 0);
      await frames(page, 2);
      const gone = await counts(page);
      expect(gone.controllers === 0 && !gone.polling, `controllers ${gone.controllers}, polling ${gone.polling}`);
      await pads(page, 'plug', 1);
      const keys = await pressButton(page, 1, 2);
      expect(JSON.stringify(keys) === JSON.stringify([KEY_CODES.h]), `the new controller's X entered ${JSON.stringify(keys)}`);
    }],
    ['Start starts a ride, A gives gas, and Back leaves', async () => {
      await pressButton(page, 1, START);
      await until(page, 'the bike at rest', bikeAtRest);
      const speed = await region(page, 440, 0, 560, 13);
      for (let i = 0; i < 6; i++) await pressButton(page, 1, 0);
      expect((await region(page, 440, 0, 560, 13)) !== speed, 'the speed read-out did not change');
      await shot(page, '23-controller-riding.png');
      await pressButton(page, 1, BACK);
      await page.waitForFunction(() => window.moxylPage.state === 'ended', null, { timeout: WAIT_MS });
      expect(!(await counts(page)).polling, 'the page still looks at the controller after the game');
    }],
  ];
  await checkSteps(steps, page, 'failed-controller.png');
  await context.close();
}
