// The ROM images the page's tests open, written as instructions (two bytes each, the
// high one first) with data bytes after them.
import { readFileSync } from 'node:fs';
import path from 'node:path';

export function romOf(instructions, data = []) {
  const bytes = [];
  for (const instruction of instructions) bytes.push(instruction >> 8, instruction & 0xff);
  return Buffer.from([...bytes, ...data]);
}

// Waits for a key, writes its value in the small font at the next place of a line at
// y = 2 (16 as "10"), waits until that key is let go, and again: the desktops' key
// writer (tests/support/test_roms.cpp), written by the build into the folder that
// run.mjs is given as --roms.
export const keyWriter = readFileSync(path.join(process.env.LUMVEXOR_TEST_ROMS ?? '', 'key-writer.ch8'));

// Three steps a pixel, for good: each draw puts one more pixel of the top row on (in
// 64 x 32 the row holds 64; past it the same pixels go out again), so the picture
// changes at every frame, and the pixels that a frame changes count its steps.
export const stepCounter = romOf([
  0xa208, // 200  I <- the dot
  0xd011, // 202  draw it at (V0, V1)
  0x7001, // 204  V0 + 1
  0x1202, // 206  again
], [0x80]);

// A checkerboard over the whole 64 x 32 picture, then a jump to itself.
export const checkerboard = romOf([
  0xa218, // 200  I <- the pattern
  0x6000, // 202  V0 <- 0
  0x6100, // 204  V1 <- 0
  0xd018, // 206  draw 8 rows at (V0, V1)
  0x7008, // 208  x + 8
  0x3040, // 20A  skip at the right edge
  0x1206, // 20C
  0x6000, // 20E  x <- 0
  0x7108, // 210  y + 8
  0x3120, // 212  skip at the bottom
  0x1206, // 214
  0x1216, // 216  the end
], [0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55, 0xaa, 0x55]);

// Waits for a key; then one tone request at 45000 samples a second, a pause of 20
// steps, and a second request that restarts the tone; then a jump to itself.
export const twoTones = romOf([
  0xf00a, // 200  wait for a key
  0x6101, // 202  V1 <- 1
  0xf118, // 204  sound timer <- 1: one request at 45000
  0x6202, // 206  V2 <- 2
  0xf215, // 208  delay timer <- 2: 20 steps
  0xf118, // 20A  the second request
  0x120c, // 20C  the end
]);

// Greets the user with the 64 x 32 switch's message box in the middle of its first
// slice of instructions, then counts its steps as stepCounter does.
export const greeting = romOf([
  0x0010, // 200  64 x 32, and the message box
  0xa20a, // 202  I <- the dot
  0xd011, // 204
  0x7001, // 206
  0x1204, // 208
], [0x80]);
