// Checks that say what they found.
export function check(condition, message) {
  if (!condition) throw new Error(message);
}

export function near(actual, expected, tolerance, what) {
  check(Math.abs(actual - expected) <= tolerance, `${what}: ${actual} where ${expected} ± ${tolerance} was expected`);
}

// Where two RGBA pictures of one size first differ, or null.
export function firstDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) return `${a.width} x ${a.height} against ${b.width} x ${b.height}`;
  for (let at = 0; at < a.width * a.height; ++at) {
    for (let channel = 0; channel < 3; ++channel) {
      if (a.rgba[4 * at + channel] !== b.rgba[4 * at + channel]) {
        return `first at (${at % a.width}, ${Math.floor(at / a.width)})`;
      }
    }
  }
  return null;
}
