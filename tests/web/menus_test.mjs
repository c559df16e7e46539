// The menu bar: the desktop's menus, items, order and separators; every command by
// mouse and by the page's keys; a message box shown in the middle of a step; Exit.
import { check } from './check.mjs';
import { sleep, waitFor } from './harness.mjs';
import { checkerboard, greeting, keyWriter, stepCounter } from './roms.mjs';

const NoGame = 'Lumvexor\n\nNo game was loaded!';
const About = 'About Lumvexor\n\nQuorvane 2011-2016\nwww.quorvane.net';
const Website = 'https://www.quorvane.net/downloads/emulation/chip-8-emulator';
const Speeds = [['-4', 5], ['-3', 10], ['-2', 14], ['-1', 17], ['normal', 20], ['+1', 30], ['+2', 45], ['+3', 60],
  ['+4', 75], ['+5', 90], ['+6', 105], ['+7', 120], ['+8', 140]];

// The pixels that each slice drew after picture `from`, as stepCounter shows them:
// each machine pixel of 64 x 32 is four sample points. The first two pictures after
// a command may still show the slice before it.
async function pixelsOfSlices(driver, from, count) {
  await waitFor(`${count + 2} more pictures`, async () => (await driver.observer()).pictures >= from + count + 2);
  const pictures = (await driver.pictures(from)).slice(2, 2 + count);
  return pictures.map((picture) => picture.changed / 4);
}

async function newTab(session, action) {
  const target = session.browser.waitForTarget((t) => t.url() === Website, { timeout: 3000 }).catch(() => null);
  await action();
  return target;
}

function commands(route) {
  return {
    name: `every menu command by ${route === 'mouse' ? 'the mouse' : 'the page\'s keys (F10, Alt+Shift and a letter)'}`,
    async run(session) {
      const keys = session.writeRom('keys.ch8', keyWriter);
      const board = session.writeRom('checkerboard.ch8', checkerboard);
      const counter = session.writeRom('counter.ch8', stepCounter);
      const driver = await session.openPage();
      await waitFor('the built-in program', async () => (await driver.observer()).pictures > 3);

      // Without a ROM image: Start game and Reset game say so; About; Website.
      await driver.choose(route, ['Game', 'Start game']);
      check((await driver.waitForDialog(1)) === NoGame, `Start game without a ROM said ${JSON.stringify(driver.dialogs)}`);
      await driver.choose(route, ['Game', 'Reset game']);
      check((await driver.waitForDialog(2)) === NoGame, `Reset game without a ROM said ${JSON.stringify(driver.dialogs)}`);
      await driver.choose(route, ['Help', 'About...']);
      check((await driver.waitForDialog(3)) === About, `About said ${JSON.stringify(driver.dialogs[2])}`);
      const tab = await newTab(session, () => driver.choose(route, ['Help', 'Website...']));
      check(tab !== null, 'Website... opened no tab at the maker\'s page');
      if (tab) await (await tab.page())?.close();

      // Open ROM image...: the picture of the file chosen.
      await driver.openRom(route, board);
      const boardText = await session.runnerText(['--until-halt', board]);
      check(await driver.waitForText(boardText, 64), 'Open ROM image... did not show the checkerboard');
      await driver.choose(route, ['Game', 'Start game']);
      await sleep(200);
      check(driver.dialogs.length === 3 && (await driver.latestText(64)) === boardText, 'Start game with a ROM changed something');

      // Reset game: the program starts again from its file.
      await driver.openRom(route, keys);
      await sleep(500);
      await driver.press('KeyV', 'v');
      const written = await session.runnerText(['--steps', '3000', '--hold', '0@300-400', keys]);
      check(await driver.waitForText(written, 64), 'the key was not written');
      await driver.choose(route, ['Game', 'Reset game']);
      check(await driver.waitForText(Array(32).fill('.'.repeat(64)).join('\n'), 64), 'Reset game did not start the program again');

      // Every speed: the slices after it make that many steps.
      await driver.openRom(route, counter);
      await sleep(500);
      for (const [label, speed] of Speeds) {
        await driver.choose(route, ['Game', 'Game speed', label]);
        const from = (await driver.observer()).pictures;
        // Three steps a pixel: any three slices in a row draw as many pixels as one
        // slice makes steps.
        const pixels = await pixelsOfSlices(driver, from, 6);
        for (let at = 0; at + 3 <= pixels.length; ++at) {
          check(pixels[at] + pixels[at + 1] + pixels[at + 2] === speed,
            `"${label}": slices of ${pixels.join(', ')} pixels, three steps each, where ${speed} steps a slice make ${speed} in any three`);
        }
      }
      check(driver.dialogs.length === 3, `message boxes ${JSON.stringify(driver.dialogs.slice(3))}`);

      // Exit: the machine stops, and the page says so.
      await driver.choose(route, ['File', 'Exit']);
      await waitFor('the page to say the emulator ended', () => driver.evaluate(() => getComputedStyle(document.getElementById('ended')).display !== 'none'));
      const flips = await driver.evaluate(() => Module._lumvexor_flipCount());
      await sleep(300);
      check((await driver.evaluate(() => Module._lumvexor_flipCount())) === flips, 'pictures went on after Exit');
      check(driver.errors.length === 0, `the page reported: ${driver.errors.join('; ')}`);
      await driver.close();
    },
  };
}

export const tests = [
  {
    name: 'the menu bar has the desktop\'s menus, items, order and separators, and says how to reach it by keys',
    async run(session) {
      const driver = await session.openPage();
      const tree = await driver.menuTree();
      const expected = [
        { title: 'File', mnemonic: 'F', entries: [{ label: 'Open ROM image...', sub: null }, '-', { label: 'Exit', sub: null }] },
        { title: 'Game', mnemonic: 'G', entries: [{ label: 'Start game', sub: null }, { label: 'Reset game', sub: null }, '-',
          { label: 'Game speed', sub: Speeds.map(([label]) => label) }] },
        { title: 'Help', mnemonic: 'H', entries: [{ label: 'Website...', sub: null }, { label: 'About...', sub: null }] },
      ];
      check(JSON.stringify(tree) === JSON.stringify(expected), `the menu bar is ${JSON.stringify(tree)}`);
      const hint = await driver.evaluate(() => document.getElementById('bar').textContent);
      check(/F10/.test(hint) && /Alt\+Shift/.test(hint), `the page does not say how to reach the menus by keys: ${hint}`);
      check((await driver.page.title()) === 'Lumvexor - Quorvane 2011-2016', `the page's title is ${await driver.page.title()}`);
      await driver.close();
    },
  },
  commands('mouse'),
  commands('keys'),
  {
    name: 'a message box in the middle of a step holds the machine and the pictures until it is dismissed',
    async run(session) {
      session.writeRom('greeting.ch8', greeting);
      const driver = await session.openPage('?rom=/roms/greeting.ch8');
      driver.holdDialogs = 1000;
      check((await driver.waitForDialog(1, 5000)) === 'VuzeZizezer\n\nWHO deactivated megachip?!', `the box said ${JSON.stringify(driver.dialogs)}`);
      await sleep(1200);
      const pictures = await driver.pictures();
      // The longest wait between two pictures is the box's second, and the picture after
      // it holds only the rest of that slice's steps (three a pixel), not a second's.
      let gap = 0;
      let after = null;
      for (let at = 1; at < pictures.length; ++at) {
        if (pictures[at].time - pictures[at - 1].time > gap) {
          gap = pictures[at].time - pictures[at - 1].time;
          after = pictures[at];
        }
      }
      check(gap >= 950, `the longest wait between two pictures was ${gap.toFixed(0)} ms, with the box open for 1000 ms`);
      check(after.changed / 4 <= 7, `${after.changed / 4} pixels drawn across the box: the machine ran while it was open`);
      await driver.close();
    },
  },
];
