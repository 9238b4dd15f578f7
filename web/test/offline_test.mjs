// The page as a web app: its manifest and the game's own icons, and a service worker that
// keeps its files so that, after one visit, it plays with the network gone.
import fs from 'node:fs';
import path from 'node:path';
import {
  WAIT_MS, until, titleShown, expect, openGame, startRide, shot, checkSteps, servedInstead, notices,
} from './page_kit.mjs';

const KEPT = ['index.html', 'moxyl.js', 'moxyl.wasm', 'moxyl-keeper.js', 'moxyl-keeper.wasm', 'moxyl-clip.js',
  'moxyl-clip.wasm', 'manifest.json',
  'icons/moxyl-48.png', 'icons/moxyl-192.png', 'icons/moxyl-512.png'];

export async function webApp(browser, url, pageFolder) {
  const context = await browser.newContext();
  const page = await openGame(context, url);
  const steps = [
    ['the manifest names the game, asks for full screen and lists icons drawn by the game', async () => {
      await until(page, 'the title screen', titleShown);
      const manifest = await page.evaluate(async () => {
        const link = document.querySelector('link[rel="manifest"]');
        return (await fetch(link.href)).json();
      });
      expect(manifest.name === 'MOXYL II' && manifest.display === 'fullscreen' && manifest.start_url === './',
        `the manifest reads ${JSON.stringify(manifest)}`);
      const sizes = manifest.icons.map((icon) => icon.sizes);
      expect(sizes.includes('192x192') && sizes.includes('512x512'), `icon sizes ${JSON.stringify(sizes)}`);
      // Each icon is a PNG of its size: the bike's white wheels on a dark rounded square,
      // whose corners are clear.
      for (const icon of manifest.icons) {
        const look = await page.evaluate(async (src) => {
          const image = new Image();
          image.src = src;
          await image.decode();
          const canvas = new OffscreenCanvas(image.naturalWidth, image.naturalHeight);
          const context = canvas.getContext('2d');
          context.drawImage(image, 0, 0);
          const data = context.getImageData(0, 0, canvas.width, canvas.height).data;
          let white = 0;
          for (let i = 0; i < data.length; i += 4) if (data[i] > 240 && data[i + 1] > 240 && data[i + 2] > 240) white += 1;
          return { width: image.naturalWidth, height: image.naturalHeight, white, corner: data[3] };
        }, new URL(icon.src, url).href);
        const [w, h] = icon.sizes.split('x').map(Number);
        expect(look.width === w && look.height === h, `${icon.src} is ${look.width} x ${look.height}`);
        expect(look.white > 0 && look.corner === 0, `${icon.src} does not look like the bike icon: ${JSON.stringify(look)}`);
      }
    }],
    ['after one visit the service worker holds every file of the page', async () => {
      await page.waitForFunction(() => navigator.serviceWorker.controller !== null, null, { timeout: WAIT_MS });
      const kept = await page.evaluate(async (names) => {
        const found = [];
        for (const name of names) if (await caches.match(new URL(name, location.href).href)) found.push(name);
        return found;
      }, KEPT);
      expect(JSON.stringify(kept) === JSON.stringify(KEPT), `kept only ${JSON.stringify(kept)}`);
    }],
    ['with the network gone, a reload plays the game', async () => {
      await context.setOffline(true);
      // Truly offline: a file the worker does not keep cannot be fetched.
      const fetched = await page.evaluate(() => fetch('not-kept.txt').then(() => 'fetched', (e) => e.name));
      expect(fetched === 'TypeError', `a file that is not kept was ${fetched}`);
      await page.reload();
      await until(page, 'the title screen offline', titleShown);
      await startRide(page);
      // The run keeper, loaded after the first picture, comes from the kept files too.
      await page.waitForFunction(() => Module.moxylKeeper.loaded(), null, { timeout: WAIT_MS });
      expect(!/cannot be recorded/.test(await notices(page)), `the page says "${await notices(page)}"`);
      await shot(page, '24-offline.png');
    }],
    ['a newer build is fetched whole in the background, takes over, and the page says a reload plays it', async () => {
      await context.setOffline(false);
      const kept = await page.evaluate(() => caches.keys());
      // The same files under another version stand for a new build.
      const worker = fs.readFileSync(path.join(pageFolder, 'sw.js'), 'utf8');
      servedInstead.set('/sw.js', worker.replace(/const VERSION = '[^']*';/, "const VERSION = 'newer-build';"));
      try {
        await page.evaluate(() => navigator.serviceWorker.getRegistration().then((r) => r.update()));
        await page.waitForFunction(() => /A newer MOXYL II/.test(document.getElementById('notices').textContent),
          null, { timeout: WAIT_MS });
      } finally {
        servedInstead.delete('/sw.js');
      }
      // The old build's files go once the new worker is active.
      expect(kept.length === 1 && kept[0] !== 'moxyl-page-newer-build', `the caches were ${JSON.stringify(kept)}`);
      try {
        await page.waitForFunction(() => caches.keys().then((k) => JSON.stringify(k) === '["moxyl-page-newer-build"]'),
          null, { timeout: WAIT_MS, polling: 100 });
      } catch {
        throw new Error(`the caches are ${JSON.stringify(await page.evaluate(() => caches.keys()))}`);
      }
      expect(/reload the page to play it/.test(await notices(page)), `the page says "${await notices(page)}"`);
    }],
  ];
  await checkSteps(steps);
  await context.setOffline(false);
  await context.close();
}
