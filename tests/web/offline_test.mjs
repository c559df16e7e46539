// Starts with no network: after one load the page's service worker keeps every file
// of the site, the browser would install it as an app, and with the server gone a
// reload shows the splash and the games play; a new build's files
// replace the old ones as a whole at the next start with a network, and a new build
// that cannot be fetched whole leaves the old one whole.
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';

import { check, firstDifference } from './check.mjs';
import { waitFor } from './harness.mjs';

const run = promisify(execFile);
const Worker = 'service-worker.js';
const Seed = 7;

// Every file of a site folder but the worker, by its address under the site, with
// the SHA-256 of its bytes.
function filesOf(folder, under = '') {
  const files = {};
  for (const entry of readdirSync(path.join(folder, under), { withFileTypes: true })) {
    const name = path.posix.join(under, entry.name);
    if (entry.isDirectory()) Object.assign(files, filesOf(folder, name));
    else if (name !== Worker) files['/' + name.split('/').map(encodeURIComponent).join('/')] = createHash('sha256').update(readFileSync(path.join(folder, name))).digest('hex');
  }
  return files;
}

// What the page's caches hold: each cache's files by address, with their SHA-256.
function cachedFiles(driver) {
  return driver.evaluate(async () => {
    const hex = (digest) => Array.from(new Uint8Array(digest), (byte) => byte.toString(16).padStart(2, '0')).join('');
    const kept = {};
    for (const name of await caches.keys()) {
      const cache = await caches.open(name);
      kept[name] = {};
      for (const request of await cache.keys()) {
        const body = await (await cache.match(request)).arrayBuffer();
        kept[name][new URL(request.url).pathname] = hex(await crypto.subtle.digest('SHA-256', body));
      }
    }
    return kept;
  });
}

function sameFiles(kept, files) {
  const names = Object.keys(kept).sort();
  return names.length === Object.keys(files).length && names.every((name) => kept[name] === files[name]);
}

// The browser looks for a new build; the new worker, if any, installed and taken
// over, or given up: its state then.
function lookForNewBuild(driver) {
  return driver.evaluate(async () => {
    const registration = await navigator.serviceWorker.getRegistration();
    await registration.update().catch(() => {});
    const worker = registration.installing || registration.waiting;
    if (!worker) return 'none';
    await new Promise((resolve) => {
      const settled = () => { if (worker.state === 'activated' || worker.state === 'redundant') resolve(); };
      worker.addEventListener('statechange', settled);
      setTimeout(resolve, 10000); // and the caches then tell what went wrong
      settled();
    });
    return worker.state;
  });
}

// The build that the page shows: the mark a new build wrote into index.html.
function buildShown(driver) {
  return driver.evaluate(() => document.querySelector('meta[name="test-build"]')?.content ?? 'first');
}

async function newBuild(session, folder, mark) {
  const index = path.join(folder, 'index.html');
  const text = readFileSync(index, 'utf8').replace(/<meta name="test-build"[^>]*>\n?/, '');
  writeFileSync(index, text.replace('<head>\n', `<head>\n<meta name="test-build" content="${mark}">\n`));
  const web = fileURLToPath(new URL('../../frontends/web/', import.meta.url));
  await run(session.options.cmake, ['-D', `site=${folder}`, '-D', `template=${path.join(web, 'service_worker.js')}`,
    '-P', path.join(web, 'service_worker.cmake')]);
}

// Within 2 s of the page's start, the splash before the first instruction, as the
// runner draws it.
async function splashShown(driver, splash, where) {
  await waitFor(`${where}: the first pictures`, async () => (await driver.observer()).pictures >= 4, 5000);
  const seen = await driver.pictures();
  let at = 0;
  let picture = await driver.latestPicture(at);
  while (at < 3 && picture.rgba.every((byte, index) => index % 4 === 3 || byte === 0)) picture = await driver.latestPicture(++at);
  check(firstDifference(picture, splash) === null, `${where}: the first picture is not the splash: ${firstDifference(picture, splash)}`);
  check(seen[at].time <= 2000, `${where}: the splash was on screen ${seen[at].time.toFixed(0)} ms after the start`);
  return seen[at].time;
}

export const tests = [
  {
    name: 'after one load the page is installable and starts with the server gone, the splash within 2 s; a new build replaces every file at the next start with a network, and one that cannot be fetched whole changes nothing',
    async run(session) {
      const splash = (await session.runnerPictures(['--seed', String(Seed)], [1])).get(1);
      const site = await session.siteCopy();
      // The browser offers to install the page as an app (not from a private window,
      // as the fresh context below is).
      const installable = await session.openPage('', { address: site.address });
      await waitFor('the service worker to take the page', () => installable.evaluate(() => navigator.serviceWorker.controller !== null), 10000);
      const { installabilityErrors } = await installable.cdp.send('Page.getInstallabilityErrors');
      check(installabilityErrors.length === 0, `the browser would not install the page: ${JSON.stringify(installabilityErrors)}`);
      await installable.close();
      const context = await session.browser.createBrowserContext();
      const driver = await session.openPage(`?seed=${Seed}`, { context, address: site.address });
      await waitFor('the service worker to take the page', () => driver.evaluate(() => navigator.serviceWorker.controller !== null), 10000);

      // Every file of the site, in one cache.
      const first = filesOf(site.folder);
      let kept = await cachedFiles(driver);
      const firstCache = Object.keys(kept);
      check(firstCache.length === 1 && sameFiles(kept[firstCache[0]], first), `the caches hold ${JSON.stringify(kept)}, not every file of the site`);
      const bytes = Object.keys(first).reduce((sum, name) => sum + statSync(path.join(site.folder, decodeURIComponent(name))).size, 0);
      console.log(`        the service worker keeps ${Object.keys(first).length} files, ${bytes} bytes`);

      await site.stop();
      await driver.reload();
      const offline = await splashShown(driver, splash, 'with the server gone');
      console.log(`        with the server gone: the splash on screen ${offline.toFixed(0)} ms after the start`);
      // The games that come with the page play too.
      const title = await session.runnerText(['--frames', '58', path.join(site.folder, 'games', 'paddles.ch8')]);
      await driver.page.goto(`${site.address}?rom=games/paddles.ch8`, { waitUntil: 'load' });
      check(await driver.waitForText(title, 128, 5000), `with the server gone Paddles shows\n${await driver.latestText(128)}`);
      check(driver.dialogs.length === 0, `with the server gone: message boxes ${JSON.stringify(driver.dialogs)}`);

      // A new build: the start that finds it runs the old one whole, and fetches the
      // new one; the start after runs the new one, from its cache alone.
      await newBuild(session, site.folder, 'second');
      const second = filesOf(site.folder);
      await site.serve();
      await driver.reload();
      check((await buildShown(driver)) === 'first', `the start that found the new build showed the ${await buildShown(driver)} build`);
      await lookForNewBuild(driver);
      kept = await cachedFiles(driver);
      const secondCache = Object.keys(kept);
      check(secondCache.length === 1 && secondCache[0] !== firstCache[0] && sameFiles(kept[secondCache[0]], second),
        `after the new build the caches hold ${JSON.stringify(kept)}, not the new build's files alone`);
      await site.stop();
      await driver.reload();
      check((await buildShown(driver)) === 'second', `the start after the new build showed the ${await buildShown(driver)} build`);
      await splashShown(driver, splash, 'the new build with the server gone');

      // A build with a file that cannot be fetched: its worker gives up, and the
      // second build stays, whole.
      await newBuild(session, site.folder, 'third');
      rmSync(path.join(site.folder, 'icon-32.png'));
      await site.serve();
      await driver.reload();
      const state = await lookForNewBuild(driver);
      kept = await cachedFiles(driver);
      check(Object.keys(kept).length === 1 && sameFiles(kept[secondCache[0]] ?? {}, second),
        `after a build that could not be fetched whole (its worker ${state}) the caches hold ${JSON.stringify(kept)}`);
      await site.stop();
      await driver.reload();
      check((await buildShown(driver)) === 'second', `after a build that could not be fetched whole the page showed the ${await buildShown(driver)} build`);
      await splashShown(driver, splash, 'after a build that could not be fetched whole');
      check(driver.errors.length === 0, `the page reported: ${driver.errors.join('; ')}`);
      await driver.close();
      await context.close();
    },
  },
];
