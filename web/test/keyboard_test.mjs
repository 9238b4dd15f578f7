// The page's keyboard map: keyboard.txt in the page's storage, written in the page's editor
// (or imported) and played on Save. A bad line gets the game's own message and the default
// keys play; a good map turns the keys pressed into their game keys before the game sees
// them, so the game's recording holds the game keys; the help shows the map's keys; the map
// outlasts a reload and the erasing of the data files.
import {
  WAIT_MS, until, titleShown, bikeAtRest, expect, pause, press, shot, openGame, counts, notices,
  readDataFile, checkSteps, check, helpLine,
} from './page_kit.mjs';

const EDITOR = '#keyboard-editor';

async function editorShown(page) {
  return page.isVisible(EDITOR);
}

async function editorSays(page) {
  return page.evaluate(() => document.querySelector('#keyboard-editor .status').textContent);
}

// Writes `text` into the editor key by key, as a player would, and saves it.
async function typeAndSave(page, text) {
  await page.fill(`${EDITOR} textarea`, '');
  await page.click(`${EDITOR} textarea`);
  await page.keyboard.type(text, { delay: 5 });
  await page.click(`${EDITOR} .save`);
}

// The keys of this visit's run as its recording in the page's storage holds them.
async function recordedKeys(page) {
  return page.evaluate(() => {
    const runs = FS.readdir('/moxyl/runs').filter((n) => n.startsWith('run-')).sort();
    const text = FS.readFile(`/moxyl/runs/${runs[runs.length - 1]}`, { encoding: 'utf8' });
    return text.split('\n').filter((l) => /^t\d/.test(l)).map((l) => l.slice(l.indexOf(' ') + 1));
  });
}

const BAD_MAP = 'w = enter\nx = stand\n';
const BAD_MESSAGE = "keyboard.txt:2: unknown game key 'stand' (game keys are named as in key scripts: " +
  'space, enter, esc, backspace, tab, up, down, left, right, f1 to f10, one printable character, ' +
  'chr:N, ext:N; or none); the keyboard keeps its default keys';
const MAP = 'w = enter   # plays\nk = h\nb = none\n';

export async function keyboardMap(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 750 } });
  const page = await openGame(context, url);
  let keysBefore = 0;

  const steps = [
    ['the Keys button opens the map\'s editor and stands the game still', async () => {
      await until(page, 'the title screen', titleShown);
      await page.click('#keys-button');
      expect(await editorShown(page), 'no editor');
      const c = await counts(page);
      expect(c.paused && c.helping, `the game is not paused by the editor: ${JSON.stringify(c)}`);
      expect(!(await page.isVisible('#paused')), 'the pause words show with the editor');
      expect((await page.inputValue(`${EDITOR} textarea`)) === '', 'a map shows where none was saved');
      keysBefore = c.keys;
    }],
    ['a bad line is the game\'s message, the editor stays, and the default keys play', async () => {
      await typeAndSave(page, BAD_MAP);
      await page.waitForFunction(() => /keyboard\.txt:2/.test(
        document.querySelector('#keyboard-editor .status').textContent), null, { timeout: WAIT_MS });
      expect((await editorSays(page)) === BAD_MESSAGE, `the editor says: ${await editorSays(page)}`);
      expect((await notices(page)).includes(BAD_MESSAGE), `the notices say: ${await notices(page)}`);
      expect(await editorShown(page), 'the editor closed on a bad map');
      expect((await readDataFile(page, 'keyboard.txt')) === BAD_MAP, 'the file was not kept as written');
      // Nothing typed into the editor went to the game; it stood still meanwhile.
      const c = await counts(page);
      expect(c.keys === keysBefore && c.paused, `keys typed into the editor reached the game: ${JSON.stringify(c)}`);
      expect((await page.evaluate(() => Module.moxylInput.keyboard().error)) === BAD_MESSAGE, 'the default map does not play');
      await shot(page, '90-keyboard-bad-line.png');
    }],
    ['a good map saved plays at once: the editor closes and the game goes on', async () => {
      await typeAndSave(page, MAP);
      await page.waitForFunction(() => document.getElementById('keyboard-editor').hidden, null, { timeout: WAIT_MS });
      const c = await counts(page);
      expect(!c.paused, 'the game stayed paused after the save');
      expect(/Keyboard map saved/.test(await notices(page)), `the page says: ${await notices(page)}`);
      expect((await readDataFile(page, 'keyboard.txt')) === MAP, 'the map was not kept');
    }],
    ['the help shows the keys of the map', async () => {
      await page.click('#help-button');
      const play = await helpLine(page, 'Play, turbo');
      const roll = await helpLine(page, 'Roll');
      const brake = await helpLine(page, 'Brake, back flip');
      expect(play && play[1] === 'Enter W', `the help's Play line: ${JSON.stringify(play)}`);
      expect(roll && roll[1] === 'H G K', `the help's Roll line: ${JSON.stringify(roll)}`);
      expect(brake && brake[1] === '' && brake[2] === 'B', `the help's Brake line: ${JSON.stringify(brake)}`);
      await shot(page, '91-keyboard-help.png');
      await page.click('#help');
    }],
    ['mapped keys reach the game as their game keys, and the recording holds those', async () => {
      await press(page, 'w');
      await until(page, 'a ride started by W', bikeAtRest);
      const before = (await counts(page)).keys;
      await press(page, 'b');
      expect((await counts(page)).keys === before, 'the unbound B reached the game');
      await press(page, 'k');
      await press(page, 'y');
      const c = await counts(page);
      expect(JSON.stringify(c.recentKeys.slice(-2)) === JSON.stringify([104, 121]),
        `the game got ${JSON.stringify(c.recentKeys)}`);
      const recorded = await recordedKeys(page);
      expect(recorded.includes('enter') && recorded.includes('h') && recorded.includes('y'), `recorded: ${recorded}`);
      expect(!recorded.includes('w') && !recorded.includes('k') && !recorded.includes('b'), `recorded: ${recorded}`);
    }],
    ['the map outlasts a reload, and the editor shows it', async () => {
      await page.reload();
      await until(page, 'the title screen after the reload', titleShown);
      await press(page, 'w');
      await until(page, 'a ride started by W after the reload', bikeAtRest);
      await page.click('#keys-button');
      expect((await page.inputValue(`${EDITOR} textarea`)) === MAP, 'the editor lost the map');
      await page.keyboard.press('Escape');
      expect(!(await editorShown(page)) && !(await counts(page)).paused, 'Escape did not close the editor');
    }],
    ['a map imported from a file plays on Save', async () => {
      await page.click('#keys-button');
      await page.setInputFiles(`${EDITOR} input[type=file]`,
        { name: 'mine.txt', mimeType: 'text/plain', buffer: Buffer.from('j = h\n') });
      await page.waitForFunction(() => document.querySelector('#keyboard-editor textarea').value === 'j = h\n',
        null, { timeout: WAIT_MS });
      expect(/Imported mine\.txt/.test(await editorSays(page)), `the editor says: ${await editorSays(page)}`);
      await page.click(`${EDITOR} .save`);
      await page.waitForFunction(() => document.getElementById('keyboard-editor').hidden, null, { timeout: WAIT_MS });
      await press(page, 'j');
      await press(page, 'w');
      const c = await counts(page);
      expect(JSON.stringify(c.recentKeys.slice(-2)) === JSON.stringify([104, 119]),
        `the game got ${JSON.stringify(c.recentKeys)}`);
    }],
    ['erasing the data files keeps the map', async () => {
      const cause = await page.evaluate(() => Module.moxylWeb.eraseDataFiles());
      expect(cause === '', `erasing failed: ${cause}`);
      await page.reload();
      await until(page, 'the title screen after erasing', titleShown);
      expect((await readDataFile(page, 'keyboard.txt')) === 'j = h\n', 'the map was erased');
      await pause(100);
    }],
  ];
  await checkSteps(steps, page, 'failed-keyboard.png');
  await context.close();
}

// A phone held upright has no keyboard and no room to spare in the header: no Keys button
// there. On its side the button shows, and every button still fits the screen.
export async function keysOnAPhone(browser, url) {
  for (const [viewport, shown] of [[{ width: 390, height: 844 }, false], [{ width: 844, height: 390 }, true]]) {
    const context = await browser.newContext({ hasTouch: true, isMobile: true, viewport });
    const page = await openGame(context, url);
    await check(`on a phone at ${viewport.width} x ${viewport.height} ` +
                `${shown ? 'the Keys button shows and the header\'s buttons fit the screen' : 'no Keys button shows'}`,
    async () => {
      await until(page, 'the title screen', titleShown);
      const buttons = await page.evaluate(() => Array.from(document.querySelectorAll('#tools button'))
        .filter((b) => b.getBoundingClientRect().width > 0)
        .map((b) => ({ name: b.textContent, right: b.getBoundingClientRect().right })));
      expect(buttons.some((b) => b.name === 'Keys') === shown, `the buttons: ${JSON.stringify(buttons)}`);
      expect(!shown || buttons.every((b) => b.right <= viewport.width),
        `buttons past the screen's edge: ${JSON.stringify(buttons)}`);
    });
    await context.close();
  }
}

// A map saved in one tab plays in the page's other tabs too, as they read the file afresh.
export async function keyboardMapInTwoTabs(browser, url) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 750 } });
  const first = await openGame(context, url);
  const second = await openGame(context, url);
  await check('a map saved in one tab plays in the other', async () => {
    await until(first, 'the title screen in the first tab', titleShown);
    await until(second, 'the title screen in the second tab', titleShown);
    const reads = await second.evaluate(() => Module.moxylInput.keyboard().reads);
    await first.bringToFront();
    await first.click('#keys-button');
    await typeAndSave(first, 'j = h\n');
    await first.waitForFunction(() => document.getElementById('keyboard-editor').hidden, null, { timeout: WAIT_MS });
    await second.bringToFront();
    await second.waitForFunction((n) => Module.moxylInput.keyboard().reads > n, reads, { timeout: WAIT_MS });
    const keys = await second.evaluate(() => Module.moxylInput.helpKeys());
    expect(keys.some(([key, label]) => key === 104 && label === 'J'), `the second tab's keys: ${JSON.stringify(keys)}`);
  });
  await context.close();
}
