// The pace, seen on the canvas: over 10 s of a program that changes the picture at
// every slice, 31 pictures a second, as many as the toolkit flipped (none replaced
// before the browser showed it), and 31 x speed steps a second.
import { check, near } from './check.mjs';
import { sleep, waitFor } from './harness.mjs';
import { stepCounter } from './roms.mjs';

export const tests = [
  {
    name: 'over 10 s: 31 pictures a second, each flip seen, and 31 x speed steps a second',
    async run(session) {
      session.writeRom('counter.ch8', stepCounter);
      const driver = await session.openPage('?rom=/roms/counter.ch8');
      // Past the reset pause, the program draws at every slice.
      await waitFor('the program to draw', async () => (await driver.latestText(64)).includes('#'));
      await sleep(500);
      const from = (await driver.observer()).pictures;
      await sleep(10000);
      const pictures = await driver.pictures(from);
      const seconds = (pictures[pictures.length - 1].time - pictures[0].time) / 1000;
      const perSecond = (pictures.length - 1) / seconds;
      const flips = pictures[pictures.length - 1].flips - pictures[0].flips;
      // Three steps a pixel; each machine pixel of 64 x 32 is four sample points.
      const steps = (3 * pictures.slice(1).reduce((sum, picture) => sum + picture.changed, 0)) / 4;
      console.log(`        ${perSecond.toFixed(2)} pictures a second, ${flips} flips for ${pictures.length - 1} pictures, ${(steps / seconds).toFixed(1)} steps a second`);
      near(perSecond, 31, 0.5, 'pictures a second');
      check(flips === pictures.length - 1, `${flips} flips, ${pictures.length - 1} pictures seen: some were replaced unseen`);
      near(steps / seconds, 31 * 20, 31 * 20 * 0.03, 'steps a second at "normal"');
      await driver.close();
    },
  },
];
