// What the page shows: the splash and the built-in program's pictures, as the runner
// draws them with the same seed, and crisp on screen at every device pixel ratio.
import { check, firstDifference } from './check.mjs';
import { MenuBarHeight, sleep, waitFor } from './harness.mjs';
import { decodePng } from './png.mjs';
import { checkerboard } from './roms.mjs';

const Seed = 7;

function allBlack(picture) {
  for (let at = 0; at < picture.width * picture.height; ++at) {
    if (picture.rgba[4 * at] || picture.rgba[4 * at + 1] || picture.rgba[4 * at + 2]) return false;
  }
  return true;
}

function colourKey(rgba, at) {
  return (rgba[4 * at] << 16) | (rgba[4 * at + 1] << 8) | rgba[4 * at + 2];
}

// The page's canvas at device pixels: a screenshot of what the browser shows there.
async function screenshotOfCanvas(driver) {
  const { data } = await driver.cdp.send('Page.captureScreenshot', {
    format: 'png', clip: { x: 0, y: MenuBarHeight, width: 512, height: 280, scale: 1 }, captureBeyondViewport: false,
  });
  return decodePng(Buffer.from(data, 'base64'));
}

export const tests = [
  {
    name: 'the splash before the first instruction and the built-in program with a fixed seed are the runner\'s pictures',
    async run(session) {
      const frames = Array.from({ length: 120 }, (_, at) => at + 1);
      const runner = await session.runnerPictures(['--seed', String(Seed)], frames);
      const driver = await session.openPage(`?seed=${Seed}`);
      await sleep(1500);
      const seen = await driver.pictures();
      // Before the first flip the canvas is empty, and the first flip shows the hidden
      // buffer before anything was drawn on it: black.
      let splashAt = 0;
      let splash = await driver.latestPicture(0);
      while (allBlack(splash) && splashAt < 3) {
        splash = await driver.latestPicture(++splashAt);
      }
      const difference = firstDifference(splash, runner.get(1));
      check(difference === null, `the first picture is not the runner's splash before the first instruction: ${difference}`);
      // The page's clock counts from the start of its loading.
      check(seen[splashAt].time <= 1000, `the splash was on screen ${seen[splashAt].time.toFixed(0)} ms after the page began to load`);
      console.log(`        the splash on screen ${seen[splashAt].time.toFixed(0)} ms after the page began to load`);

      // A later picture is the runner's after as many slices as the page had flipped
      // before it (the first flip showed the empty buffer), give or take the first
      // slice, which may fall in the first millisecond and make no step.
      const latest = await driver.latestPicture();
      const flips = (await driver.pictures(latest.index))[0].flips;
      const matching = frames.filter((frame) => firstDifference(latest, runner.get(frame)) === null);
      check(matching.length > 0, `the picture after ${flips} flips is none of the runner's first ${frames.length} slices`);
      check(matching.some((frame) => frame >= flips - 3 && frame <= flips), `the picture after ${flips} flips is the runner's after ${matching.join(', ')} slices`);
      check(driver.errors.length === 0, `the page reported: ${driver.errors.join('; ')}`);
      await driver.close();
    },
  },
  {
    name: 'crisp on screen at 1, 1.5 and 2 device pixels per CSS pixel: only the source picture\'s colours, each machine pixel a solid block',
    async run(session) {
      session.writeRom('checkerboard.ch8', checkerboard);
      const expected = (await session.runnerText(['--until-halt', `${session.roms}/checkerboard.ch8`])).split('\n');
      const splashColours = new Set();
      const splash = (await session.runnerPictures(['--seed', String(Seed)], [1])).get(1);
      for (let at = 0; at < splash.width * splash.height; ++at) splashColours.add(colourKey(splash.rgba, at));
      splashColours.add(0xffffff);
      for (const scale of [1, 1.5, 2]) {
        const screen = scale === 1 ? session : await session.constructor.start({ ...session.options, scale });
        screen.writeRom('checkerboard.ch8', checkerboard);
        // The checkerboard: black and white only, every machine pixel unlike its neighbours.
        const driver = await screen.openPage('?rom=/roms/checkerboard.ch8');
        check(await driver.waitForText(expected.join('\n'), 64), `at ${scale}: the checkerboard was not drawn`);
        await sleep(100);
        const shot = await screenshotOfCanvas(driver);
        check(shot.width === Math.round(512 * scale) && shot.height === Math.round(280 * scale), `at ${scale}: a screenshot of ${shot.width} x ${shot.height}`);
        for (let at = 0; at < shot.width * shot.height; ++at) {
          const colour = colourKey(shot.rgba, at);
          check(colour === 0 || colour === 0xffffff, `at ${scale}: colour ${colour.toString(16)} at (${at % shot.width}, ${Math.floor(at / shot.width)}), in no source pixel`);
        }
        for (let y = 0; y < 32; ++y) {
          for (let x = 0; x < 64; ++x) {
            const want = expected[y][x] === '#' ? 0xffffff : 0;
            // The block's device pixels, less the one on each edge that rounding may give
            // to the neighbour.
            const left = Math.ceil(x * 8 * scale) + 1;
            const right = Math.floor((x + 1) * 8 * scale) - 1;
            const top = Math.ceil(y * 8 * scale) + 1;
            const bottom = Math.floor((y + 1) * 8 * scale) - 1;
            for (let py = top; py < bottom; ++py) {
              for (let px = left; px < right; ++px) {
                check(colourKey(shot.rgba, py * shot.width + px) === want, `at ${scale}: machine pixel (${x}, ${y}) is no solid block at (${px}, ${py})`);
              }
            }
          }
        }
        await driver.close();

        // The built-in program over the splash: every colour on screen is one of the
        // splash picture's (or the white of a lit pixel): none was blended.
        const builtIn = await screen.openPage(`?seed=${Seed}`);
        await waitFor('the built-in program', async () => (await builtIn.observer()).pictures > 15);
        const picture = await screenshotOfCanvas(builtIn);
        for (let at = 0; at < picture.width * picture.height; ++at) {
          const colour = colourKey(picture.rgba, at);
          check(splashColours.has(colour), `at ${scale}: colour ${colour.toString(16)} at (${at % picture.width}, ${Math.floor(at / picture.width)}) is in no pixel of the splash`);
        }
        await builtIn.close();
        if (screen !== session) await screen.stop();
      }
    },
  },
];
