// A run played in the page proves itself on a PC: the game's best run, taken from the
// page's storage, verified by the page (its WebAssembly, web/verify.js) and by the
// native `moxyl --verify`, which give the same digest, scores and best trick.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { spawnSync } from 'node:child_process';
import {
  titleShown, until, check, expect, press, openGame, startRide, landStandingJump, crashWithKickout,
  keysUntilTitle, readDataFile, decodeRecords, checkSteps, nativeProgram,
} from './page_kit.mjs';

// The native program: MOXYL, or the one the page's build made beside its icon painter.
function nativeMoxyl(pageFolder) {
  return process.env.MOXYL || nativeProgram(pageFolder, 'moxyl');
}

// The parts of a verdict that a PC and the page must agree on (the reason names the file
// as each was given it).
function proof(line) {
  const { reason, ...rest } = line;
  return rest;
}

export async function verifiedRun(browser, url, pageFolder) {
  const moxyl = nativeMoxyl(pageFolder);
  if (!fs.existsSync(moxyl)) {
    await check('a run of the page verifies natively', async () => {
      expect(false, `${moxyl} is missing: build the page with make web (or set MOXYL)`);
    });
    return;
  }
  const context = await browser.newContext();
  const page = await openGame(context, url);
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'moxyl-verify-'));
  const steps = [
    ['a game with a landed jump and a crash keeps its best run', async () => {
      await until(page, 'the title screen', titleShown);
      await startRide(page);
      await press(page, ' ', 6);
      await landStandingJump(page);
      await crashWithKickout(page);
      await keysUntilTitle(page);
      const names = await page.evaluate(() => FS.readdir('/moxyl/runs'));
      expect(names.includes('best-arcade-score.keys'), `runs/ holds ${JSON.stringify(names)}`);
    }],
    ['the page and the native program give the same verdict of it, the score the records saved', async () => {
      for (const name of ['best-arcade-score.keys', 'best-arcade-trick.keys']) {
        const exists = await page.evaluate((n) => FS.readdir('/moxyl/runs').includes(n), name);
        if (!exists) continue;
        const inPage = await page.evaluate((n) => Module.moxylVerify.run(`runs/${n}`), name);
        const bytes = await readDataFile(page, `runs/${name}`);
        const file = path.join(scratch, name);
        fs.writeFileSync(file, Buffer.from(bytes, 'latin1'));
        const native = spawnSync(moxyl, ['--verify', file], { encoding: 'utf8', timeout: 30000 });
        expect(native.status === 0, `moxyl --verify ${name}: status ${native.status}: ${native.stderr}`);
        const onPc = JSON.parse(native.stdout);
        console.log(`    ${name}: ${native.stdout.trim()}`);
        expect(inPage.verdict === 'verified', `the page's verdict of ${name}: ${JSON.stringify(inPage)}`);
        expect(/^[0-9a-f]{64}$/.test(inPage.digest), `the page's digest is ${inPage.digest}`);
        expect(JSON.stringify(proof(inPage)) === JSON.stringify(proof(onPc)),
          `the page says ${JSON.stringify(inPage)}, the PC ${JSON.stringify(onPc)}`);
        expect(inPage.games.length === 1 && inPage.games[0].beatRecords, `the games: ${JSON.stringify(inPage.games)}`);
        if (name === 'best-arcade-score.keys') {
          const saved = Number(decodeRecords(await readDataFile(page, 'bikehigh.sco'))[0]);
          expect(inPage.games[0].score === saved, `the game's score ${inPage.games[0].score}, the records ${saved}`);
        }
      }
    }],
  ];
  await checkSteps(steps, page, 'verify-failed.png');
  fs.rmSync(scratch, { recursive: true, force: true });
  await context.close();
}
