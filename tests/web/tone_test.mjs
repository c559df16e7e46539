// The tone as it reaches the page's audio output (the observer's tap): its level, its
// pitch at the rate the machine sets, and a second request that restarts it.
import { check, near } from './check.mjs';
import { sleep, waitFor } from './harness.mjs';
import { twoTones } from './roms.mjs';

export const tests = [
  {
    name: 'the tone is heard at 0.2 of full scale and 612 Hz at 45000 samples a second, sound only after a key, and a second request restarts it',
    async run(session) {
      session.writeRom('tones.ch8', twoTones);
      const driver = await session.openPage('?rom=/roms/tones.ch8');
      await sleep(600);
      check((await driver.evaluate(() => window.lumvexorObserver.sound.length)) === 0, 'sound before any key');
      // The key is the gesture that lets the page sound, and the one the program waits for.
      await driver.press('KeyV', 'v');
      await waitFor('the tone', () => driver.evaluate(() => window.lumvexorObserver.sound.length > 0));
      await sleep(700);
      const { sound, sampleRate } = await driver.evaluate(() => ({ sound: window.lumvexorObserver.sound, sampleRate: window.lumvexorObserver.sampleRate }));
      check(sampleRate > 0, 'the output has no sample rate');

      // The recorded blocks, laid on one time line of samples.
      const size = sound[0].left.length;
      const left = new Float32Array((sound[sound.length - 1].block - sound[0].block + 1) * size);
      const right = new Float32Array(left.length);
      for (const block of sound) {
        left.set(block.left, (block.block - sound[0].block) * size);
        right.set(block.right, (block.block - sound[0].block) * size);
      }
      let first = -1;
      let last = -1;
      let peakLeft = 0;
      let peakRight = 0;
      for (let at = 0; at < left.length; ++at) {
        if (Math.abs(left[at]) > 1e-4 || Math.abs(right[at]) > 1e-4) {
          if (first < 0) first = at;
          last = at;
        }
        peakLeft = Math.max(peakLeft, Math.abs(left[at]));
        peakRight = Math.max(peakRight, Math.abs(right[at]));
      }
      near(peakLeft, 0.2, 0.01, 'the peak on the left');
      near(peakRight, 0.2, 0.01, 'the peak on the right');

      // The pitch, from the rising zero crossings of the first 0.15 s: 600 Hz played at
      // 45000 / 44100 of its rate.
      let crossings = 0;
      let firstCrossing = -1;
      let lastCrossing = -1;
      for (let at = first + 1; at < first + 0.15 * sampleRate; ++at) {
        if (left[at - 1] < 0 && left[at] >= 0) {
          crossings += 1;
          if (firstCrossing < 0) firstCrossing = at;
          lastCrossing = at;
        }
      }
      const pitch = ((crossings - 1) * sampleRate) / (lastCrossing - firstCrossing);
      near(pitch, (600 * 45000) / 44100, 4, 'the pitch in Hz');

      // One play lasts 8820 / 45000 s; the second request, 23 steps (one or two slices)
      // after the first, starts it again from its beginning: the sound lasts that much
      // longer, at the same level (no second tone over the first).
      const length = (last - first) / sampleRate;
      console.log(`        peaks ${peakLeft.toFixed(4)} and ${peakRight.toFixed(4)}, ${pitch.toFixed(1)} Hz, heard for ${length.toFixed(3)} s`);
      const play = 8820 / 45000;
      check(length > play + 0.02 && length < play + 0.08, `the sound lasted ${length.toFixed(3)} s, where one play is ${play.toFixed(3)} s`);
      await driver.close();
    },
  },
];
