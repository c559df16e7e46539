// The page's tests, in headless Chromium: node tests/web/run.mjs --site FOLDER
// --headless PATH --roms FOLDER [--cmake PATH] [--only TEXT] (cmake writes a new
// build's service worker). Each test prints one line; the run ends with "N passed,
// N failed" and exits 1 when any failed or the page is missing.
import { existsSync } from 'node:fs';
import path from 'node:path';

const options = {};
for (let at = 2; at + 1 < process.argv.length; at += 2) options[process.argv[at].replace(/^--/, '')] = process.argv[at + 1];

function fail(line) {
  console.error(`lumvexor web tests: ${line}`);
  console.log('0 passed, 1 failed');
  process.exit(1);
}

if (!options.site || !existsSync(path.join(options.site, 'index.html')) || !existsSync(path.join(options.site, 'lumvexor.wasm'))) {
  fail(`no page in '${options.site}': build it with cmake --preset web && cmake --build --preset web (scripts/test does)`);
}
if (!options.headless || !existsSync(options.headless)) fail(`no lumvexor-headless at '${options.headless}'`);
if (!options.roms || !existsSync(path.join(options.roms, 'key-writer.ch8'))) {
  fail(`no test programs in '${options.roms}': the release build writes them (write-test-roms)`);
}
process.env.LUMVEXOR_TEST_ROMS = options.roms;
if (!existsSync(new URL('./node_modules/puppeteer-core', import.meta.url))) {
  fail('puppeteer-core is not installed in tests/web/node_modules: run scripts/setup');
}

const { Session } = await import('./harness.mjs');
const groups = await Promise.all(['pictures', 'roms', 'menus', 'tone', 'pacing', 'touch', 'share', 'offline'].map((name) => import(`./${name}_test.mjs`)));
const tests = groups.flatMap((group) => group.tests).filter((test) => !options.only || test.name.includes(options.only));

const began = Date.now();
const session = await Session.start({ site: options.site, headless: options.headless, cmake: options.cmake });
let passed = 0;
let failed = 0;
for (const test of tests) {
  const start = Date.now();
  try {
    await test.run(session);
    passed += 1;
    console.log(`ok      ${test.name} (${((Date.now() - start) / 1000).toFixed(1)} s)`);
  } catch (error) {
    failed += 1;
    console.log(`FAILED  ${test.name} (${((Date.now() - start) / 1000).toFixed(1)} s)\n        ${String(error.stack || error).split('\n').join('\n        ')}`);
  }
}
await session.stop();
console.log(`${tests.length} tests in ${((Date.now() - began) / 1000).toFixed(0)} s`);
console.log(`${passed} passed, ${failed} failed`);
process.exit(failed === 0 ? 0 : 1);
