// The page on a phone's screen, used by touch, in portrait and in landscape: the
// keypad's seventeen buttons by name, in the machine keypad's arrangement, none over
// the picture, which is scaled evenly and as large as its place allows; nothing
// scrolls or zooms; keys held by touch, two at once, a finger sliding off and onto
// keys, the focus lost; the keyboard beside it; the tone after a touch. With a
// keyboard and a mouse the page is as it was.
import { check, near } from './check.mjs';
import { MenuBarHeight, sleep, waitFor } from './harness.mjs';
import { keyWriter, twoTones } from './roms.mjs';

// Each keypad key as shown, with the keyboard key of its place, row by row.
const KeypadRows = [
  [['1', '3'], ['2', '4'], ['3', '5'], ['C', '6'], ['10', '7']],
  [['4', 'E'], ['5', 'R'], ['6', 'T'], ['D', 'Y']],
  [['7', 'D'], ['8', 'F'], ['9', 'G'], ['E', 'H']],
  [['A', 'C'], ['0', 'V'], ['B', 'B'], ['F', 'N']],
];

const Screens = [
  { name: 'portrait', width: 390, height: 844 },
  { name: 'landscape', width: 844, height: 390 },
];

function holds(keys) {
  return keys.flatMap((key, at) => ['--hold', `${key}@${300 + 300 * at}-${400 + 300 * at}`]);
}

function overlaps(a, b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

function inside(box, area) {
  return box.x >= area.x - 0.5 && box.y >= area.y - 0.5 && box.x + box.width <= area.x + area.width + 0.5 &&
    box.y + box.height <= area.y + area.height + 0.5;
}

const middle = (box) => ({ x: box.x + box.width / 2, y: box.y + box.height / 2 });
const show = (box) => `${box.width.toFixed(1)} x ${box.height.toFixed(1)} at (${box.x.toFixed(1)}, ${box.y.toFixed(1)})`;

// The keypad's buttons found by name: a map from the value shown to its box.
async function keypadOf(driver, where) {
  const buttons = await driver.buttons();
  const keys = new Map();
  for (const row of KeypadRows) {
    for (const [value, place] of row) {
      const named = buttons.filter((button) => button.name.startsWith(`${value}, `));
      check(named.length === 1 && named[0].name === `${value}, keyboard ${place}`,
        `${where}: for keypad key ${value} the buttons ${JSON.stringify(named.map((b) => b.name))}`);
      check(named[0].box !== null, `${where}: keypad key ${value} is not shown`);
      keys.set(value, named[0].box);
    }
  }
  return keys;
}

async function layoutOf(driver, screen) {
  const where = `at ${screen.width} x ${screen.height}`;
  const keys = await keypadOf(driver, where);
  const picture = await driver.box('#screen');
  const bar = await driver.box('#bar');
  const view = { x: 0, y: 0, width: screen.width, height: screen.height };
  const below = { x: 0, y: bar.y + bar.height, width: screen.width, height: screen.height - bar.y - bar.height };

  // The picture, evenly scaled, on the screen below the menu bar; no key over it.
  near(picture.width / picture.height, 512 / 280, 0.01, `${where}: the picture's ${show(picture)}: width / height`);
  check(inside(picture, below), `${where}: the picture's ${show(picture)} is not on the screen below the menu bar`);
  for (const [value, box] of keys) {
    check(inside(box, below), `${where}: keypad key ${value}'s ${show(box)} is not on the screen below the menu bar`);
    check(!overlaps(box, picture), `${where}: keypad key ${value}'s ${show(box)} covers the picture's ${show(picture)}`);
    check(box.width >= 44 && box.height >= 44, `${where}: keypad key ${value} is ${show(box)}, too small for a finger`);
  }
  // The keypad's own arrangement: each row on one line, each column in line, in order.
  KeypadRows.forEach((row, at) => {
    row.forEach(([value], column) => {
      const box = keys.get(value);
      near(box.y, keys.get(row[0][0]).y, 1, `${where}: the top of ${value}, in the row of ${row[0][0]}`);
      near(box.x, keys.get(KeypadRows[0][column][0]).x, 1, `${where}: the left of ${value}, in the column of ${KeypadRows[0][column][0]}`);
      if (column > 0) check(box.x > keys.get(row[column - 1][0]).x, `${where}: ${value} is not right of ${row[column - 1][0]}`);
      if (at > 0) check(box.y > keys.get(KeypadRows[at - 1][0][0]).y, `${where}: row ${at + 1} is not below row ${at}`);
    });
  });
  const boxes = [...keys.values()];
  if (screen.name === 'portrait') {
    // The picture across the top, the keypad below it, in the lower half, within
    // thumb reach.
    near(picture.width, screen.width, 1, `${where}: the picture's width`);
    near(picture.y, below.y, 1, `${where}: the picture's top`);
    for (const [value, box] of keys) {
      check(box.y >= picture.y + picture.height && box.y >= screen.height / 2, `${where}: keypad key ${value}'s ${show(box)} is not in the lower half, below the picture`);
    }
  } else {
    // Two columns of keys left of the picture, three right of it; the picture fills
    // the place between them, or the height.
    const left = boxes.filter((box) => box.x + box.width <= picture.x);
    const right = boxes.filter((box) => box.x >= picture.x + picture.width);
    check(left.length === 8 && right.length === 9, `${where}: ${left.length} keys left of the picture and ${right.length} right of it`);
    const between = Math.min(...right.map((box) => box.x)) - Math.max(...left.map((box) => box.x + box.width));
    check(picture.width >= between - 16 || picture.height >= below.height - 16,
      `${where}: the picture's ${show(picture)} is smaller than its place, ${between.toFixed(1)} wide and ${below.height} high`);
  }

  // Nothing scrolls, neither the page nor a finger's swipe.
  const size = await driver.evaluate(() => ({ width: document.scrollingElement.scrollWidth, height: document.scrollingElement.scrollHeight }));
  check(size.width <= screen.width && size.height <= screen.height, `${where}: the page is ${size.width} x ${size.height}, larger than its screen`);
  const finger = await driver.touch(picture);
  await finger.move(middle(picture).x, middle(picture).y - 150);
  await finger.end();
  await sleep(100);
  const scrolled = await driver.evaluate(() => ({ x: scrollX, y: scrollY, top: visualViewport.offsetTop }));
  check(scrolled.x === 0 && scrolled.y === 0 && scrolled.top === 0, `${where}: a swipe scrolled the page to ${JSON.stringify(scrolled)}`);
  return { keys, picture, view };
}

function onScreen(screen) {
  return {
    name: `by touch at ${screen.width} x ${screen.height} (${screen.name}): the keypad by name beside the picture, keys held, two at once, sliding off and onto keys, the focus lost; no scroll, no zoom`,
    async run(session) {
      session.writeRom('keys.ch8', keyWriter);
      const driver = await session.openTouchPage('?rom=/roms/keys.ch8', screen);
      const where = `at ${screen.width} x ${screen.height}`;
      // A double tap does not zoom.
      for (let tap = 0; tap < 2; ++tap) {
        const finger = await driver.touch(await driver.box('#screen'));
        await finger.end();
        await sleep(40);
      }
      await sleep(400);
      const zoom = await driver.evaluate(() => visualViewport.scale);
      check(zoom === 1, `${where}: a double tap zoomed the page to ${zoom}`);
      const { keys, picture } = await layoutOf(driver, screen);

      // The menus' keyboard hint is not shown until a keyboard is used; the full-screen
      // control is.
      const hintShown = () => driver.evaluate(() => document.getElementById('hint').getClientRects().length > 0);
      check(!(await hintShown()), `${where}: the keyboard hint is shown before any keyboard was used`);
      const fullScreen = (await driver.buttons()).find((button) => button.name === 'Full screen');
      check(fullScreen && fullScreen.box, `${where}: no full-screen control`);
      const fullScreenNow = () => driver.evaluate(() => [document.fullscreenElement === document.documentElement,
        document.getElementById('fullscreen').getAttribute('aria-pressed')].join(' '));
      for (const expected of ['true true', 'false false']) {
        await driver.tapByTouch(fullScreen.box);
        await waitFor(`full screen ${expected}`, async () => (await fullScreenNow()) === expected);
      }

      await sleep(300); // the reset pause is over: the program waits for a key
      // D held by touch, as the runner's D held.
      await driver.tapByTouch(keys.get('D'));
      // 9 held, and 5 beside it, lifted first: 9 is written, and the program still
      // waits for 9 to go up, so 5 is never written.
      const nine = await driver.touch(keys.get('9'));
      await sleep(150);
      const five = await driver.touch(keys.get('5'));
      await sleep(150);
      await five.end();
      await sleep(150);
      await nine.end();
      await sleep(150);
      // A finger on A slides off onto the picture: A goes up, and 0 is written after it.
      const a = await driver.touch(keys.get('A'));
      await sleep(150);
      await a.move(middle(picture).x, middle(picture).y);
      await sleep(150);
      await driver.tapByTouch(keys.get('0'));
      await a.end();
      // A finger on 1 slides onto 2: 1 goes up, 2 goes down.
      const one = await driver.touch(keys.get('1'));
      await sleep(150);
      await one.move(middle(keys.get('2')).x, middle(keys.get('2')).y);
      await sleep(150);
      await one.end();
      await sleep(150);
      // The keyboard beside the keypad: 7's place is key 16; the hint comes back.
      await driver.press('Digit7', '7');
      check(await hintShown(), `${where}: the keyboard hint is not shown after a key of a keyboard`);
      const written = ['D', '9', 'A', '0', '1', '2', '10'];
      const expected = await session.runnerText(['--steps', '4000', ...holds(written), `${session.roms}/keys.ch8`]);
      check(await driver.waitForText(expected, 64), `${where}: after ${written.join(' ')} by touch the picture is\n${await driver.latestText(64)}\nnot\n${expected}`);

      // E held as another tab takes the focus: it goes up, so F, touched once the page
      // is back, is written after it while the finger on E stays.
      const e = await driver.touch(keys.get('E'));
      await sleep(150);
      const other = await session.browser.newPage();
      await other.bringToFront();
      await waitFor('the page to lose the focus', () => driver.evaluate(() => !document.hasFocus()));
      await driver.page.bringToFront();
      await other.close();
      await waitFor('the page to have the focus', () => driver.evaluate(() => document.hasFocus()));
      await driver.tapByTouch(keys.get('F'));
      const afterFocus = await session.runnerText(['--steps', '4000', ...holds([...written, 'E', 'F']), `${session.roms}/keys.ch8`]);
      check(await driver.waitForText(afterFocus, 64), `${where}: with E held across the focus's loss and F touched the picture is\n${await driver.latestText(64)}\nnot\n${afterFocus}`);
      await e.end();
      check(driver.dialogs.length === 0 && driver.errors.length === 0, `${where}: ${JSON.stringify(driver.dialogs)} ${driver.errors.join('; ')}`);
      await driver.close();
    },
  };
}

export const tests = [
  ...Screens.map(onScreen),
  {
    name: 'by touch: the first key touched on the keypad lets the page sound',
    async run(session) {
      session.writeRom('tones.ch8', twoTones);
      const driver = await session.openTouchPage('?rom=/roms/tones.ch8', Screens[0]);
      const keys = await keypadOf(driver, 'portrait');
      await sleep(500);
      check((await driver.evaluate(() => window.lumvexorObserver.sound.length)) === 0, 'sound before any touch');
      await driver.tapByTouch(keys.get('0'));
      await waitFor('the tone', () => driver.evaluate(() => window.lumvexorObserver.sound.length > 0));
      await driver.close();
    },
  },
  {
    name: 'with a keyboard and a mouse the page is as it was: no keypad, the picture over the page below the menu bar, the keyboard hint',
    async run(session) {
      const driver = await session.openPage('', { width: 640, height: 480 });
      const names = (await driver.buttons()).map((button) => button.name);
      check(names.every((name) => !/, keyboard /.test(name)) && !names.includes('Full screen'), `buttons ${JSON.stringify(names)}`);
      const picture = await driver.box('#screen');
      check(picture.x === 0 && picture.y === MenuBarHeight && picture.width === 640 && picture.height === 480,
        `the picture is ${show(picture)}, not the page below the menu bar`);
      check(await driver.evaluate(() => document.getElementById('hint').getClientRects().length > 0), 'no keyboard hint');
      await driver.close();
    },
  },
];
