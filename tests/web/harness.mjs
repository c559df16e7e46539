// What the page's tests share: one headless Chromium (Debian's, driven by
// puppeteer-core) for the whole run, the page served on 127.0.0.1 at a free port with
// the tests' ROM images beside it, pages opened at a size and a device pixel ratio,
// keys given by physical code, the menus by mouse and by keys, message boxes, and the
// runner's pictures to hold the page's against.
import { execFile } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import puppeteer from 'puppeteer-core';

import { serveFolders } from '../../scripts/web-server.mjs';
import { decodePng } from './png.mjs';

const run = promisify(execFile);
const observerScript = readFileSync(new URL('./observer.js', import.meta.url), 'utf8');

// The menu bar's height, fixed by the page: below it the canvas covers the rest.
export const MenuBarHeight = 24;

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

export async function waitFor(what, check, timeout = 3000, every = 20) {
  const end = Date.now() + timeout;
  for (;;) {
    const result = await check();
    if (result) return result;
    if (Date.now() > end) throw new Error(`gave up waiting for ${what}`);
    await sleep(every);
  }
}

export class Session {
  // One browser whose display has `scale` device pixels to the CSS pixel, as a
  // screen's own scaling gives them (not an emulation over a browser at 1).
  static async start({ site, headless, cmake = 'cmake', scale = 1 }) {
    const session = new Session();
    session.options = { site, headless, cmake };
    session.headless = headless;
    session.scale = scale;
    session.scratch = mkdtempSync(path.join(tmpdir(), 'lumvexor-web-'));
    session.roms = path.join(session.scratch, 'roms');
    mkdirSync(session.roms);
    const { server, address } = await serveFolders({ '/': site, '/roms/': session.roms });
    session.server = server;
    session.address = address;
    // As the machine's own probes start it: no network beyond the loopback (every
    // other host name resolves to nothing, so Website...'s tab sends nothing out),
    // and as root no sandbox.
    session.browser = await puppeteer.launch({
      executablePath: process.env.LUMVEXOR_CHROMIUM || '/usr/bin/chromium',
      headless: true,
      userDataDir: path.join(session.scratch, 'profile'),
      args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--autoplay-policy=user-gesture-required',
        '--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1',
        `--force-device-scale-factor=${scale}`],
    });
    return session;
  }

  // A copy of the page's site folder, served at an address of its own by a server
  // that stop() ends and serve() starts again at the same address.
  async siteCopy() {
    const folder = mkdtempSync(path.join(this.scratch, 'site-'));
    cpSync(this.options.site, folder, { recursive: true });
    const copy = { folder, server: null, port: 0, address: '' };
    copy.serve = async () => {
      const { server, address } = await serveFolders({ '/': folder }, copy.port);
      copy.server = server;
      copy.port = server.address().port;
      copy.address = address;
    };
    copy.stop = () => new Promise((resolve) => {
      copy.server.closeAllConnections();
      copy.server.close(resolve);
    });
    await copy.serve();
    return copy;
  }

  writeRom(name, bytes) {
    const file = path.join(this.roms, name);
    writeFileSync(file, bytes, { flag: 'w' });
    return file;
  }

  // The page at a size of its canvas, the start size unless given; in a browser context
  // of its own and from another server when asked.
  async openPage(query = '', { width = 512, height = 280, context = null, address = this.address } = {}) {
    const page = await (context ?? this.browser).newPage();
    const driver = new PageDriver(this, page);
    await driver.attach({ width, height: height + MenuBarHeight, scale: this.scale });
    return driver.open(address + query);
  }

  // The page as a phone shows it: a screen of width x height CSS pixels at `scale`
  // device pixels each, used by touch.
  async openTouchPage(query = '', { width, height, scale = 3 }) {
    const page = await this.browser.newPage();
    const driver = new PageDriver(this, page);
    await driver.attach({ width, height, scale, touch: true });
    return driver.open(this.address + query);
  }

  // The runner's pictures: lumvexor-headless with these options, --screen DIR/N.png@Nf
  // for each slice N, read back as RGBA.
  async runnerPictures(options, frames) {
    const folder = mkdtempSync(path.join(this.scratch, 'runner-'));
    const screens = [];
    for (const frame of frames) screens.push('--screen', path.join(folder, `${frame}.png@${frame}f`));
    await run(this.headless, ['--frames', String(Math.max(...frames)), ...options, ...screens]);
    const pictures = new Map();
    for (const frame of frames) pictures.set(frame, decodePng(readFileSync(path.join(folder, `${frame}.png`))));
    return pictures;
  }

  // The runner's text picture of a run: '#' lit and '.' dark.
  async runnerText(options) {
    const { stdout } = await run(this.headless, [...options, '--screen', '-']);
    return stdout.trim();
  }

  async stop() {
    await this.browser.close();
    this.server.close();
    rmSync(this.scratch, { recursive: true, force: true });
  }
}

const keyCodes = {
  F10: 121, Enter: 13, Escape: 27, ArrowLeft: 37, ArrowUp: 38, ArrowRight: 39, ArrowDown: 40, Alt: 18, Shift: 16,
};

export class PageDriver {
  constructor(session, page) {
    this.session = session;
    this.page = page;
    this.dialogs = [];     // the messages of the boxes shown so far
    this.holdDialogs = 0;  // how long a box stays open before it is dismissed, in ms
    this.errors = [];
  }

  async attach({ width, height, scale, touch = false }) {
    this.cdp = await this.page.createCDPSession();
    this.page.on('pageerror', (error) => this.errors.push(error.stack || error.message));
    this.page.on('dialog', async (dialog) => {
      this.dialogs.push({ message: dialog.message(), shown: Date.now() });
      if (this.holdDialogs > 0) await sleep(this.holdDialogs);
      await dialog.accept();
    });
    await this.page.setViewport({ width, height, deviceScaleFactor: scale, isMobile: touch, hasTouch: touch });
    await this.page.evaluateOnNewDocument(observerScript);
  }

  async open(address) {
    await this.page.goto(address, { waitUntil: 'load' });
    await this.menuBarMade();
    return this;
  }

  menuBarMade() {
    return waitFor('the menu bar', () => this.page.evaluate(() => document.querySelectorAll('#menus .title').length === 3));
  }

  async reload() {
    await this.page.reload({ waitUntil: 'load' });
    await this.menuBarMade();
  }

  evaluate(fn, ...args) {
    return this.page.evaluate(fn, ...args);
  }

  observer() {
    return this.evaluate(() => {
      const o = window.lumvexorObserver;
      return { pictures: o.pictures.length, flips: o.flips, frames: o.frames };
    });
  }

  // The pictures seen from number `from` on.
  pictures(from = 0) {
    return this.evaluate((start) => window.lumvexorObserver.pictures.slice(start), from);
  }

  async latestPicture(early) {
    const picture = await this.evaluate((e) => window.lumvexorObserver.latestPicture(e ?? undefined), early ?? null);
    return { width: picture.width, height: picture.height, rgba: Buffer.from(picture.rgba, 'base64'), index: picture.index };
  }

  latestText(columns) {
    return this.evaluate((c) => window.lumvexorObserver.latestText(c), columns);
  }

  async waitForText(expected, columns, timeout = 3000) {
    try {
      await waitFor('the picture', async () => (await this.latestText(columns)) === expected, timeout);
      return true;
    } catch {
      return false;
    }
  }

  async waitForDialog(count, timeout = 3000) {
    await waitFor(`message box ${count}`, () => this.dialogs.length >= count, timeout);
    await sleep(50); // dismissed
    return this.dialogs[count - 1].message;
  }

  // A key by its physical place (code), with the value that the layout gives it (key).
  async keyDown(code, key, modifiers = 0) {
    const vk = keyCodes[key] ?? (key.length === 1 ? key.toUpperCase().charCodeAt(0) : 0);
    await this.cdp.send('Input.dispatchKeyEvent', {
      type: key.length === 1 && !(modifiers & 3) ? 'keyDown' : 'rawKeyDown',
      code, key, windowsVirtualKeyCode: vk, modifiers,
      ...(key.length === 1 && !(modifiers & 3) ? { text: key, unmodifiedText: key } : {}),
    });
  }

  async keyUp(code, key, modifiers = 0) {
    const vk = keyCodes[key] ?? (key.length === 1 ? key.toUpperCase().charCodeAt(0) : 0);
    await this.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', code, key, windowsVirtualKeyCode: vk, modifiers });
  }

  // A key held long enough for the machine's polls to find it down, then let go.
  async press(code, key) {
    await this.keyDown(code, key);
    await sleep(120);
    await this.keyUp(code, key);
    await sleep(120);
  }

  async tap(code, key, modifiers = 0) {
    await this.keyDown(code, key, modifiers);
    await this.keyUp(code, key, modifiers);
  }

  // The menu bar's entries: each menu's title, its mnemonic and its items (label, and
  // the sub-menu's labels).
  menuTree() {
    return this.evaluate(() => Array.from(document.querySelectorAll('#menus .menu')).map((menu) => ({
      title: menu.querySelector('.title').textContent,
      mnemonic: (menu.querySelector('.title u') || { textContent: '' }).textContent,
      entries: Array.from(menu.querySelector('.list').children).map((entry) => entry.classList.contains('separator')
        ? '-'
        : { label: entry.firstChild.textContent,
            sub: entry.querySelector('.list') ? Array.from(entry.querySelectorAll('.list .item')).map((item) => item.textContent) : null }),
    })));
  }

  async boxOf(selector, text) {
    const box = await this.evaluate((s, t) => {
      // A title's label is all its text; an item's its first text, before a sub-menu.
      const label = (e) => (e.classList.contains('title') ? e.textContent : e.firstChild && e.firstChild.textContent);
      const element = Array.from(document.querySelectorAll(s)).find((e) => label(e) === t);
      if (!element) return null;
      const r = element.getBoundingClientRect();
      return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
    }, selector, text);
    if (!box) throw new Error(`no "${text}" in the menus`);
    return box;
  }

  // A command by mouse: the menu's title clicked, then its item (through a sub-menu).
  async chooseByMouse([menu, ...items]) {
    const title = await this.boxOf('#menus .title', menu);
    await this.page.mouse.click(title.x, title.y);
    for (const [at, item] of items.entries()) {
      const box = await this.boxOf('#menus .list:not([hidden]) > .item', item);
      if (at < items.length - 1) await this.page.mouse.move(box.x, box.y);
      else await this.page.mouse.click(box.x, box.y);
    }
  }

  // A command by keys: F10 for the first menu, Alt+Shift and its letter for the others;
  // the arrows to the item (Right into a sub-menu), then Enter.
  async chooseByKeys([menu, ...items]) {
    const tree = await this.menuTree();
    const index = tree.findIndex((m) => m.title === menu);
    if (index === 0) {
      await this.tap('F10', 'F10');
    } else {
      const letter = tree[index].mnemonic.toUpperCase();
      await this.keyDown('AltLeft', 'Alt', 1);
      await this.keyDown('ShiftLeft', 'Shift', 9);
      await this.tap(`Key${letter}`, letter, 9);
      await this.keyUp('ShiftLeft', 'Shift', 1);
      await this.keyUp('AltLeft', 'Alt', 0);
    }
    let entries = tree[index].entries.filter((e) => e !== '-');
    for (const [at, item] of items.entries()) {
      const labels = entries.map((e) => (typeof e === 'string' ? e : e.label));
      const position = labels.indexOf(item);
      if (position < 0) throw new Error(`no "${item}" in ${menu}`);
      for (let step = 0; step < position; ++step) await this.tap('ArrowDown', 'ArrowDown');
      if (at < items.length - 1) {
        await this.tap('ArrowRight', 'ArrowRight');
        entries = entries[position].sub;
      }
    }
    await this.tap('Enter', 'Enter');
  }

  choose(route, path) {
    return route === 'mouse' ? this.chooseByMouse(path) : this.chooseByKeys(path);
  }

  // Open ROM image..., answered with a file or cancelled.
  async openRom(route, file) {
    const [chooser] = await Promise.all([this.page.waitForFileChooser({ timeout: 3000 }), this.choose(route, ['File', 'Open ROM image...'])]);
    if (file) await chooser.accept([file]);
    else await chooser.cancel();
  }

  // A file dropped on the canvas, as the browser hands over a file from the desktop.
  async dropFile(file) {
    const data = { items: [], files: [file], dragOperationsMask: 1 };
    for (const type of ['dragEnter', 'dragOver', 'drop']) {
      await this.cdp.send('Input.dispatchDragEvent', { type, x: 200, y: 150, data });
    }
  }

  // The page's buttons as a screen reader finds them: by accessible name, each with
  // its box on the page (null where it is not shown).
  async buttons() {
    const found = [];
    const walk = (node) => {
      if (node.role === 'button') found.push(node.name);
      for (const child of node.children ?? []) walk(child);
    };
    walk(await this.page.accessibility.snapshot());
    const buttons = [];
    for (const name of found) {
      const handle = await this.page.$(`aria/${name}[role="button"]`);
      buttons.push({ name, box: handle ? await handle.boundingBox() : null });
    }
    return buttons;
  }

  // The box of the first element that matches, in CSS pixels of the page.
  box(selector) {
    return this.evaluate((s) => {
      const r = document.querySelector(s).getBoundingClientRect();
      return { x: r.left, y: r.top, width: r.width, height: r.height };
    }, selector);
  }

  // A finger put down at the middle of a box; the handle moves it and lifts it.
  touch(box) {
    return this.page.touchscreen.touchStart(box.x + box.width / 2, box.y + box.height / 2);
  }

  // A finger held on a box long enough for the machine's polls to find its key down.
  async tapByTouch(box) {
    const finger = await this.touch(box);
    await sleep(120);
    await finger.end();
    await sleep(120);
  }

  close() {
    return this.page.close();
  }
}
