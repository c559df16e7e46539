// The ROM images the page's tests open, written as instructions (two bytes each, the
// high one first) with data bytes after them.

export function romOf(instructions, data = []) {
  const bytes = [];
  for (const instruction of instructions) bytes.push(instruction >> 8, instruction & 0xff);
  return Buffer.from([...bytes, ...data]);
}

// Waits for a key, writes its value in the small font at the next place of a line at
// y = 2 (16 as "10"), waits until that key is let go, and again.
export const keyWriter = romOf([
  0x6201, // 200  V2 <- 1, x
  0x6302, // 202  V3 <- 2, y
  0xf10a, // 204  V1 <- the key
  0x4110, // 206  key 16?
  0x1212, // 208  yes: write "10"
  0xf129, // 20A  I <- the glyph of V1
  0xd235, // 20C
  0x7206, // 20E  x + 6
  0x1222, // 210  wait for the release
  0x6001, // 212  "1"
  0xf029, // 214
  0xd235, // 216
  0x7205, // 218  x + 5
  0x6000, // 21A  "0"
  0xf029, // 21C
  0xd235, // 21E
  0x7206, // 220  x + 6
  0xe1a1, // 222  key V1 up?
  0x1222, // 224  no: wait
  0x1204, // 226  the next key
]);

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
