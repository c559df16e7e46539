// The running game shared by a link that carries the ROM image itself: by a phone's
// share sheet and by the clipboard, opened in a fresh browser after the file has gone
// from the server, and shared again from there, unchanged.
import { rmSync } from 'node:fs';

import { check } from './check.mjs';
import { PageDriver, sleep } from './harness.mjs';
import { checkerboard } from './roms.mjs';

const NoGame = 'Lumvexor\n\nNo game was loaded!';
const Clipboard = ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write'];

// Share by mouse, and the link that the clipboard then holds.
async function shareByClipboard(driver) {
  const shown = driver.dialogs.length;
  await driver.page.click('#share');
  const message = await driver.waitForDialog(shown + 1);
  const link = await driver.evaluate(() => navigator.clipboard.readText());
  return { message, link };
}

export const tests = [
  {
    name: 'a shared link carries the running ROM image: a fresh browser plays it after the file is gone from the server, by the share sheet and by the clipboard',
    async run(session) {
      // A name that an address must escape, and an image that fills the memory.
      const name = 'board, ü #1.ch8';
      const file = session.writeRom(name, Buffer.concat([checkerboard, Buffer.alloc(32256 - checkerboard.length, 0x5a)]));
      const expected = await session.runnerText(['--until-halt', file]);
      const query = `?rom=/roms/${encodeURIComponent(name)}`;
      await session.browser.defaultBrowserContext().overridePermissions(session.address, Clipboard);

      // With only the built-in program running there is nothing to share.
      const idle = await session.openPage();
      await idle.page.click('#share');
      check((await idle.waitForDialog(1)) === NoGame, `Share without a game said ${JSON.stringify(idle.dialogs)}`);
      await idle.close();

      // On a phone the link goes to the share sheet.
      const phonePage = await session.browser.newPage();
      const phone = new PageDriver(session, phonePage);
      await phone.attach({ width: 390, height: 844, scale: 3, touch: true });
      await phonePage.evaluateOnNewDocument(() => {
        navigator.share = (data) => { window.sharedByTest = data; return Promise.resolve(); };
      });
      await phone.open(session.address + query);
      check(await phone.waitForText(expected, 64), 'the phone did not show the game');
      const share = (await phone.buttons()).find((button) => button.name === 'Share');
      await phone.tapByTouch(share.box);
      const shared = await phone.evaluate(() => window.sharedByTest);
      check(shared && shared.title === `Lumvexor: ${name}`, `the share sheet got ${JSON.stringify(shared && shared.title)}`);
      check(shared.url.startsWith(`${session.address}#rom=data:`), `the link begins ${shared.url.slice(0, 80)}`);
      await phone.close();

      // With a keyboard and a mouse it is copied, and the page says so.
      const desktop = await session.openPage(query);
      check(await desktop.waitForText(expected, 64), 'the desktop did not show the game');
      const copied = await shareByClipboard(desktop);
      check(copied.message === `Lumvexor\n\nA link that plays "${name}" is copied: paste it where you share the game.`, `Share said ${JSON.stringify(copied.message)}`);
      check(copied.link === shared.url, 'the link copied is not the one the share sheet got');
      await desktop.close();

      // A friend's browser, with nothing of this one's, and the file gone from the server.
      rmSync(file);
      const context = await session.browser.createBrowserContext();
      await context.overridePermissions(session.address, Clipboard);
      const friend = await session.openPage('', { context, address: shared.url });
      check(await friend.waitForText(expected, 64), `the link shows\n${await friend.latestText(64)}\nnot the game`);
      // The game is the one loaded: Start game has nothing to say, and sharing it again
      // gives the same link.
      await friend.chooseByMouse(['Game', 'Start game']);
      await sleep(300);
      check(friend.dialogs.length === 0, `message boxes ${JSON.stringify(friend.dialogs)}`);
      check((await shareByClipboard(friend)).link === shared.url, 'the game shared again gives another link');
      check(friend.errors.length === 0, `the page reported: ${friend.errors.join('; ')}`);
      await friend.close();
      await context.close();
    },
  },
];
