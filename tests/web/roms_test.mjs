// ROM images into the page: by the file chooser, dropped on it and linked by
// ?rom=ADDRESS, each through Open ROM image's own path; keys by their physical place,
// whatever the layout says they are; files that cannot be taken; the keyboard's focus.
import path from 'node:path';
import { check } from './check.mjs';
import { sleep, waitFor } from './harness.mjs';
import { keyWriter } from './roms.mjs';

const CannotOpen = 'Lumvexor issue detected\n\nThe selected file does not exist anymore or is not accessable.';
const Blank64 = Array(32).fill('.'.repeat(64)).join('\n');

// The keypad keys as the runner holds them, one after another, each for 100 steps.
function holds(keys) {
  return keys.flatMap((key, at) => ['--hold', `${key}@${300 + 300 * at}-${400 + 300 * at}`]);
}

export const tests = [
  {
    name: 'the games the page lists each open as ?rom= does, from the site\'s games folder, and take their keys',
    async run(session) {
      const driver = await session.openPage('');
      await waitFor('the built-in program', async () => (await driver.observer()).pictures > 3);
      const links = await driver.evaluate(() => [...document.querySelectorAll('#games a')].map((a) => [a.textContent, a.getAttribute('href')]));
      check(links.length >= 5, `the page lists ${JSON.stringify(links)}`);
      for (const [title, href] of links) {
        check(/^\?rom=games\/[a-z]+\.ch8$/.test(href), `${title} links to ${href}`);
      }
      // A person clicks Paddles: its title, as the runner draws it, then V starts it.
      const paddles = path.join(session.options.site, 'games', 'paddles.ch8');
      const title = await session.runnerText(['--frames', '58', paddles]);
      await Promise.all([driver.page.waitForNavigation(), driver.page.click('#games a[href="?rom=games/paddles.ch8"]')]);
      check(new URL(driver.page.url()).search === '?rom=games/paddles.ch8', `the page went to ${driver.page.url()}`);
      check(await driver.waitForText(title, 128, 5000), `the title of Paddles is not on the page:\n${await driver.latestText(128)}`);
      // V starts it: the two paddles, six pixels high at columns 1 and 61 of 64 x 32.
      await driver.press('KeyV', 'v');
      const paddlesShown = async () => {
        const rows = (await driver.latestText(64)).split('\n');
        return [13, 14, 15, 16, 17, 18].every((y) => rows[y] && rows[y][1] === '#' && rows[y][61] === '#');
      };
      check(await waitFor('the paddles', paddlesShown, 3000).catch(() => false), `V did not start the game:\n${await driver.latestText(64)}`);
      check(driver.dialogs.length === 0, `message boxes ${JSON.stringify(driver.dialogs)}`);
      await driver.close();
    },
  },
  {
    name: 'a ROM image opened by the chooser, a dropped file and ?rom= takes keys by their physical place, whatever the layout',
    async run(session) {
      const rom = session.writeRom('keys.ch8', keyWriter);
      // Physical key, the value a layout gives it, and the keypad key it is.
      const ways = [
        { way: 'chooser', keys: [['KeyY', 'z', 'D']] },          // German: Y's place types z
        { way: 'drop', keys: [['KeyZ', 'w', 'D']] },             // French: Z's place types w
        { way: 'link', keys: [['Digit7', 'è', '10'], ['KeyQ', 'a', null], ['KeyV', 'v', '0']] }, // French
      ];
      for (const { way, keys } of ways) {
        const expected = await session.runnerText(['--steps', '3000', ...holds(keys.map((k) => k[2]).filter(Boolean)), rom]);
        // The link's address escaped whole, as encodeURIComponent writes it.
        const driver = await session.openPage(way === 'link' ? `?rom=${encodeURIComponent(`${session.address}roms/keys.ch8`)}` : '');
        if (way === 'chooser') await driver.openRom('mouse', rom);
        if (way === 'drop') await driver.dropFile(rom);
        check(await driver.waitForText(Blank64, 64), `${way}: the ROM image did not open`);
        await sleep(500); // the reset pause is over: the program waits for a key
        for (const [code, key] of keys) await driver.press(code, key);
        check(await driver.waitForText(expected, 64), `${way}: after ${keys.map((k) => k[0]).join(', ')} the picture is\n${await driver.latestText(64)}\nnot\n${expected}`);
        check(driver.dialogs.length === 0, `${way}: message boxes ${JSON.stringify(driver.dialogs)}`);
        await driver.close();
      }
    },
  },
  {
    name: 'an address that cannot be fetched gets the message of a file that cannot be opened; an empty file and one that fills the memory load without one',
    async run(session) {
      const empty = session.writeRom('empty.ch8', Buffer.alloc(0));
      const fills = session.writeRom('fills.ch8', Buffer.alloc(32256, 0));
      const rows = [
        { what: 'an address that cannot be fetched', query: '?rom=/roms/missing.ch8', message: true },
        { what: 'an address on a host that is not there', query: '?rom=http://127.0.0.1:9/game.ch8', message: true },
        { what: 'an empty file', file: empty, message: false },
        { what: 'a file that fills the memory', file: fills, message: false },
      ];
      for (const row of rows) {
        const driver = await session.openPage(row.query || '');
        await waitFor('the built-in program', async () => (await driver.observer()).pictures > 3);
        if (row.file) await driver.openRom('keys', row.file);
        if (row.message) {
          check((await driver.waitForDialog(1)) === CannotOpen, `${row.what}: the message box said ${JSON.stringify(driver.dialogs[0])}`);
        }
        // Either way the splash goes, and the machine runs on from a reset.
        check(await driver.waitForText(Array(64).fill('.'.repeat(128)).join('\n'), 128), `${row.what}: the picture is not black`);
        await sleep(300);
        check(driver.dialogs.length === (row.message ? 1 : 0), `${row.what}: message boxes ${JSON.stringify(driver.dialogs)}`);
        if (row.message) {
          // The file is remembered: Reset game tries it again, with the same message.
          await driver.chooseByMouse(['Game', 'Reset game']);
          check((await driver.waitForDialog(2)) === CannotOpen, `${row.what}: Reset game said ${JSON.stringify(driver.dialogs[1])}`);
        }
        await driver.close();
      }
    },
  },
  {
    name: 'a file larger than the memory holds, chosen, dropped, at ?rom= or in a shared link, is refused with its size before it is opened; the program goes on and no file is chosen',
    async run(session) {
      session.writeRom('keys.ch8', keyWriter);
      const large = session.writeRom('large.ch8', Buffer.alloc(32257, 0x12));
      const xo = session.writeRom('game.xo8', Buffer.alloc(65000, 0x12));
      session.writeRom('huge.ch8', Buffer.alloc(3 << 20, 0x12));
      const link = `#rom=data:application/octet-stream;name=game.xo8;base64,${Buffer.alloc(65000, 0x12).toString('base64')}`;
      const refused = (name, size) => `Lumvexor\n\nThe machine cannot hold "${name}": it is ${size} bytes long, and its memory holds programs of up to 32256 bytes.`;
      const rows = [
        { what: 'chosen', open: (driver) => driver.openRom('mouse', large), message: refused('large.ch8', 32257) },
        { what: 'dropped', open: (driver) => driver.dropFile(xo), message: refused('game.xo8', 65000) },
        { what: 'a shared link', open: (driver) => driver.evaluate((l) => { location.hash = l; }, link), message: refused('game.xo8', 65000) },
        { what: 'at ?rom=', query: '?rom=/roms/game.xo8', message: refused('game.xo8', 65000) },
        { what: 'at ?rom=, of megabytes', query: '?rom=/roms/huge.ch8', message: refused('huge.ch8', 'more than 1048576') },
      ];
      const NoGame = 'Lumvexor\n\nNo game was loaded!';
      for (const row of rows) {
        if (row.open) {
          // The key writer runs, and has written 0: it goes on after the refusal, and
          // writes A after it.
          const driver = await session.openPage('?rom=/roms/keys.ch8');
          await sleep(500);
          await driver.press('KeyV', 'v');
          await row.open(driver);
          check((await driver.waitForDialog(1)) === row.message, `${row.what}: the message box said ${JSON.stringify(driver.dialogs[0])}`);
          await driver.press('KeyC', 'c');
          const expected = await session.runnerText(['--steps', '3000', ...holds(['0', 'A']), `${session.roms}/keys.ch8`]);
          check(await driver.waitForText(expected, 64), `${row.what}: the program did not go on after the refusal:\n${await driver.latestText(64)}`);
          await driver.chooseByMouse(['Game', 'Start game']);
          check((await driver.waitForDialog(2)) === NoGame, `${row.what}: Start game said ${JSON.stringify(driver.dialogs[1])}`);
          await driver.close();
        } else {
          // At the start: the built-in program goes on over the splash.
          const driver = await session.openPage(row.query);
          check((await driver.waitForDialog(1, 5000)) === row.message, `${row.what}: the message box said ${JSON.stringify(driver.dialogs[0])}`);
          const pictures = (await driver.observer()).pictures;
          await waitFor('the built-in program to go on', async () => (await driver.observer()).pictures > pictures + 5);
          check((await driver.latestText(128)).includes('#'), `${row.what}: the splash went`);
          await driver.chooseByMouse(['Game', 'Reset game']);
          check((await driver.waitForDialog(2)) === NoGame, `${row.what}: Reset game said ${JSON.stringify(driver.dialogs[1])}`);
          await driver.close();
        }
      }
    },
  },
  {
    name: 'the machine stands still while the chooser is open; a cancel keeps the program running and forgets the file',
    async run(session) {
      session.writeRom('keys.ch8', keyWriter);
      const driver = await session.openPage('?rom=/roms/keys.ch8');
      await sleep(500);
      await driver.press('KeyV', 'v');
      const written = await driver.latestText(64);
      check(written !== Blank64, 'the key was not written');

      // While the chooser is open no picture goes on: the built-in program would have
      // changed it many times over.
      const before = (await driver.observer()).flips;
      const [chooser] = await Promise.all([driver.page.waitForFileChooser(), driver.chooseByKeys(['File', 'Open ROM image...'])]);
      await sleep(600);
      const during = (await driver.observer()).flips;
      check(during - before <= 1, `${during - before} flips while the chooser was open`);
      await chooser.cancel();
      await waitFor('pictures after the chooser', async () => (await driver.observer()).flips > during + 3);

      // The program goes on: the next key is written after the first.
      await driver.press('KeyC', 'c');
      const expected = await session.runnerText(['--steps', '3000', ...holds(['0', 'A']), `${session.roms}/keys.ch8`]);
      check(await driver.waitForText(expected, 64), 'the program did not go on after the cancel');
      // ... but the file is forgotten.
      await driver.chooseByMouse(['Game', 'Start game']);
      check((await driver.waitForDialog(1)) === 'Lumvexor\n\nNo game was loaded!', `Start game said ${JSON.stringify(driver.dialogs)}`);
      await driver.close();
    },
  },
  {
    name: 'a key held as the page loses the focus reads up; a hidden page stands still and goes on where it was',
    async run(session) {
      session.writeRom('keys.ch8', keyWriter);
      const driver = await session.openPage('?rom=/roms/keys.ch8');
      await sleep(500);
      await driver.keyDown('KeyY', 'y');
      const d = await session.runnerText(['--steps', '3000', ...holds(['D']), `${session.roms}/keys.ch8`]);
      check(await driver.waitForText(d, 64), 'Y held was not written');
      // Held, the program waits for its release: another tab takes the focus and hides
      // this one.
      const other = await session.browser.newPage();
      await other.bringToFront();
      await waitFor('the page to lose the focus', () => driver.evaluate(() => !document.hasFocus()));
      const hidden = await driver.evaluate(() => document.visibilityState);
      const flipsHidden = await driver.evaluate(() => Module._lumvexor_flipCount());
      await sleep(500);
      const flipsLater = await driver.evaluate(() => Module._lumvexor_flipCount());
      check(hidden === 'hidden', `the page behind another tab is ${hidden}`);
      check(flipsLater === flipsHidden, `${flipsLater - flipsHidden} flips in a hidden page`);
      await driver.page.bringToFront();
      await other.close();
      await waitFor('the page to have the focus', () => driver.evaluate(() => document.hasFocus()));
      // Y went up as the focus left, so the program waits for the next key: V.
      await driver.press('KeyV', 'v');
      await driver.keyUp('KeyY', 'y');
      const d0 = await session.runnerText(['--steps', '3000', ...holds(['D', '0']), `${session.roms}/keys.ch8`]);
      check(await driver.waitForText(d0, 64), `after the focus came back the picture is\n${await driver.latestText(64)}`);
      await driver.close();
    },
  },
];
