// The ride of the day on the page: its button plays today's ride, the page's title names
// the day, and the run the page keeps is the day's ride, as `moxyl --daily` records it.
import {
  until, titleShown, check, expect, openGame, checkSteps, runsSettled, startRide, crashWithKickout,
  keysUntilTitle,
} from './page_kit.mjs';

// The files of runs/ in the tab's own folder that are recordings of whole runs, with their text.
async function recordings(page) {
  return page.evaluate(() => {
    const out = {};
    for (const name of FS.readdir('/moxyl/runs')) {
      if (/^run-.*\.keys$/.test(name)) out[name] = FS.readFile(`/moxyl/runs/${name}`, { encoding: 'utf8' });
    }
    return out;
  });
}

export async function rideOfTheDay(browser, url) {
  const context = await browser.newContext();
  const page = await openGame(context, url);
  const today = new Date().toISOString().slice(0, 10);
  const steps = [
    ['the button plays the ride of the day, and the title names the day', async () => {
      await until(page, 'the title screen', titleShown);
      expect((await page.title()) === 'MOXYL II', `the plain page's title is "${await page.title()}"`);
      await page.click('#daily');
      await page.waitForURL(/\?--daily$/);
      await until(page, 'the title screen of the ride', titleShown);
      const title = await page.title();
      expect(title === `MOXYL II - ride of the day ${today}`, `the title reads "${title}"`);
      await runsSettled(page);
      const runs = Object.values(await recordings(page)).filter((t) => t.includes(`\ndaily ${today}\n`));
      expect(runs.length === 1, `no run of today's ride: ${JSON.stringify(await recordings(page))}`);
    }],
    ["the day's game, once over, is kept as the day's best of its mode", async () => {
      await startRide(page);
      await crashWithKickout(page);
      await keysUntilTitle(page);
      await runsSettled(page);
      const kept = await page.evaluate((day) => FS.readdir('/moxyl/runs')
        .filter((n) => n.startsWith(`daily-${day}-`))
        .map((n) => [n, FS.readFile(`/moxyl/runs/${n}`, { encoding: 'utf8' })]), today);
      expect(kept.length === 1 && /^daily-\d{4}-\d\d-\d\d-(arcade|sim)\.keys$/.test(kept[0][0]),
        `the day's kept games: ${JSON.stringify(kept.map(([n]) => n))}`);
      const text = kept[0][1];
      expect(text.startsWith('# score ') && text.includes(`\ndaily ${today}\n`),
        `the day's kept game begins ${JSON.stringify(text.slice(0, 120))}`);
    }],
    ['another day asked for in the address is that day\'s ride, with its seed and clock', async () => {
      // The seed and clock of 2027-01-05 (moxyl --daily=2027-01-05 records the same).
      const header = 'seed 431997810\nclock 84958\ndaily 2027-01-05\n';
      const before = Object.values(await recordings(page)).filter((t) => t.includes(`\n${header}`)).length;
      await page.goto(`${url}?--daily=2027-01-05`);
      await until(page, 'the title screen of 2027-01-05', titleShown);
      expect((await page.title()) === 'MOXYL II - ride of the day 2027-01-05', `the title reads "${await page.title()}"`);
      await runsSettled(page);
      const after = Object.values(await recordings(page)).filter((t) => t.includes(`\n${header}`)).length;
      expect(after === before + 1, `runs of the ride of 2027-01-05: ${before} before, ${after} after`);
    }],
    ['a day that is not one is said on the page, and nothing is played', async () => {
      await page.goto(`${url}?--daily=2027-02-30`);
      await page.waitForFunction(() => /is not a day/.test(document.getElementById('notices').textContent),
        null, { timeout: 30000 });
      expect(!(await page.evaluate(titleShown)), 'the title screen of a day that is not one');
    }],
  ];
  await checkSteps(steps, page, 'failed-daily.png');
  await context.close();
}
