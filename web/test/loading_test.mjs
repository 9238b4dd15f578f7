// What the page loads before its first picture: the page, moxyl.js and moxyl.wasm, and
// nothing more. The run keeper (moxyl-keeper.*) loads once the picture is up, the clip
// maker (moxyl-clip.*) when the first clip is asked for, the watch (watch.js, moxyl-watch.*)
// only on a page that watches a run, the board client (board_client.js) when a run is first
// submitted, and the service worker fetches them for offline play only after the first
// picture too.
import {
  WAIT_MS, until, titleShown, check, expect, openGame, notices, runsSettled, requestsSeen, startRide, counts, pause,
} from './page_kit.mjs';

const LAZY = /^\/(moxyl-(keeper|clip|watch)\.(js|wasm)|watch\.js|board_client\.js)$/;

// The first picture's moment on the server's clock (Date.now()).
async function firstPictureAt(page) {
  return page.evaluate(() => {
    const mark = performance.getEntriesByName('moxyl-first-picture')[0];
    return mark ? performance.timeOrigin + mark.startTime : null;
  });
}

// The lazy modules the server was asked for, since request `since`, before `moment`.
function lazyRequestsBefore(since, moment) {
  return requestsSeen.slice(since).filter((r) => LAZY.test(r.name) && r.at < moment).map((r) => r.name);
}

export async function lazyModules(browser, url) {
  // A first visit: no service worker and nothing kept yet.
  const context = await browser.newContext();
  const since = requestsSeen.length;
  // The run keeper is held back until the title screen has been seen: the first picture
  // must come without it.
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  let heldKeeper = false;
  let askedAt = 0;
  await context.route(/moxyl-keeper\.js$/, async (route) => {
    heldKeeper = true;
    askedAt = Date.now();
    await held;
    await route.continue();
  });
  // Not waiting for the page's load event, which a held script would hold back too.
  const page = await context.newPage();
  page.on('pageerror', (error) => console.log(`    page error: ${error.message}`));
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  await check('the first picture fetches neither the run keeper nor the clip maker, and comes without them', async () => {
    await until(page, 'the title screen', titleShown);
    const at = await firstPictureAt(page);
    expect(at !== null, 'the page marked no first picture');
    const before = lazyRequestsBefore(since, at);
    expect(before.length === 0, `fetched before the first picture: ${JSON.stringify(before)}`);
    expect(!(await page.evaluate(() => Module.moxylKeeper.loaded())), 'the run keeper was there before it was let through');
    const asked = Date.now();
    while (!heldKeeper) {
      expect(Date.now() - asked < WAIT_MS, 'the page never asked for the run keeper after its first picture');
      await pause(50);
    }
    expect(askedAt >= at, `the page asked for the run keeper ${at - askedAt} ms before its first picture`);
  });
  await check('the run keeper, once loaded, records the keys pressed before it came; the clip maker is not fetched', async () => {
    // Keys of a ride while the keeper is still held back.
    await startRide(page);
    release();
    await page.waitForFunction(() => Module.moxylKeeper.loaded(), null, { timeout: WAIT_MS });
    await runsSettled(page);
    const run = await page.evaluate(() => {
      const names = FS.readdir('/moxyl/runs').filter((n) => /^run-.*\.keys$/.test(n));
      return names.length === 1 ? new TextDecoder().decode(FS.readFile('/moxyl/runs/' + names[0])) : names.length;
    });
    expect(typeof run === 'string', `the visit recorded ${run} runs`);
    // Enter, as startRide pressed it, at its tick.
    expect(/^t\d+ enter$/m.test(run), `the recording holds no Enter:\n${run}`);
    expect((await notices(page)) === '', `unexpected notices: ${await notices(page)}`);
    const pageFetched = await page.evaluate(() => performance.getEntriesByType('resource').map((e) => new URL(e.name).pathname));
    expect(!pageFetched.some((n) => n.startsWith('/moxyl-clip.')) && !(await counts(page)).clipMaker,
      `the page fetched the clip maker: ${JSON.stringify(pageFetched)}`);
    expect(!pageFetched.includes('/board_client.js'), 'the page fetched the board client unasked');
  });
  await context.close();
}

// A run keeper that cannot be fetched: the page says so, and the game plays on.
export async function keeperMissing(browser, url) {
  const context = await browser.newContext();
  await context.route(/moxyl-keeper\.js$/, (route) => route.fulfill({ status: 404, body: '' }));
  const page = await openGame(context, url);
  await check('a run keeper that cannot be loaded is named on the page, and the game plays on', async () => {
    await until(page, 'the title screen', titleShown);
    await page.waitForFunction(() => /cannot be recorded/.test(document.getElementById('notices').textContent), null,
      { timeout: WAIT_MS });
    const said = await notices(page);
    expect(/moxyl-keeper\.js could not be loaded/.test(said), `the page says: "${said}"`);
    await runsSettled(page);
    await startRide(page);
  });
  await context.close();
}
