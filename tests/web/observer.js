// Put into the page before its own scripts: the tests' eyes and ears, outside the
// emulator.
//
// Eyes: at every animation frame the canvas is copied and compared with the copy
// before; each new picture is noted with the moment it was seen, the toolkit's flip
// count at that moment, and which of 128 x 64 sample points (one per 4 x 4 screen
// pixels at the start size) are lit and how many of them changed.
//
// Ears: whatever the page connects to its audio output goes through a tap of ours
// first, which records every sample that reaches the output.
(() => {
  const observer = {
    pictures: [],   // { time, flips, changed, lit }
    latest: null,   // the last picture's RGBA pixels
    early: [],      // the first four pictures' RGBA pixels
    latestWidth: 0,
    latestHeight: 0,
    latestGrid: null,
    hash: 0,
    frames: 0,
    flips: 0,       // the toolkit's count at the last animation frame
    sound: [],      // { block, left, right }: recorded blocks that held any sound
    blocks: 0,      // the blocks recorded so far, silent ones too
    sampleRate: 0,
  };
  window.lumvexorObserver = observer;

  const copy = document.createElement('canvas');
  const copyContext = copy.getContext('2d', { willReadFrequently: true });

  function look(time) {
    requestAnimationFrame(look);
    observer.frames += 1;
    const screen = document.getElementById('screen');
    const module = window.Module;
    observer.flips = module && module.calledRun ? module._lumvexor_flipCount() : 0;
    if (!screen || screen.width === 0 || screen.height === 0) return;
    if (copy.width !== screen.width || copy.height !== screen.height) {
      copy.width = screen.width;
      copy.height = screen.height;
    }
    copyContext.drawImage(screen, 0, 0);
    const pixels = copyContext.getImageData(0, 0, copy.width, copy.height).data;
    const words = new Uint32Array(pixels.buffer);
    let hash = 2166136261;
    for (let at = 0; at < words.length; ++at) hash = Math.imul(hash ^ words[at], 16777619);
    if (hash === observer.hash && observer.latest !== null) return;
    observer.hash = hash;
    const grid = new Uint8Array(128 * 64);
    let lit = 0;
    let changed = 0;
    for (let y = 0; y < 64; ++y) {
      for (let x = 0; x < 128; ++x) {
        const px = Math.floor(((4 * x + 2) * copy.width) / 512);
        const py = Math.floor(((4 * y + 2) * copy.height) / 280);
        const at = 4 * (py * copy.width + px);
        const on = pixels[at] === 255 && pixels[at + 1] === 255 && pixels[at + 2] === 255 ? 1 : 0;
        grid[y * 128 + x] = on;
        lit += on;
        if (observer.latestGrid && observer.latestGrid[y * 128 + x] !== on) changed += 1;
      }
    }
    observer.latest = pixels;
    if (observer.early.length < 4) observer.early.push(pixels);
    observer.latestWidth = copy.width;
    observer.latestHeight = copy.height;
    observer.latestGrid = grid;
    observer.pictures.push({ time, flips: observer.flips, changed, lit });
  }
  requestAnimationFrame(look);

  // The picture seen last (or one of the first four, by number), as base64 RGBA, with
  // its size and number.
  observer.latestPicture = (early) => {
    let text = '';
    const bytes = early === undefined ? observer.latest : observer.early[early];
    for (let at = 0; at < bytes.length; at += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
    }
    return { width: observer.latestWidth, height: observer.latestHeight, rgba: btoa(text), index: early === undefined ? observer.pictures.length - 1 : early };
  };
  // The machine's picture seen last, from the sample points: '#' lit, '.' dark, in
  // rows of 64 (64 x 32, each machine pixel 2 x 2 points) or 128.
  observer.latestText = (columns) => {
    const grid = observer.latestGrid;
    if (!grid) return '';
    const step = 128 / columns;
    const lines = [];
    for (let y = 0; y < 64; y += step) {
      let line = '';
      for (let x = 0; x < 128; x += step) line += grid[y * 128 + x] ? '#' : '.';
      lines.push(line);
    }
    return lines.join('\n');
  };

  // The tap between the page's audio and the output.
  const connect = AudioNode.prototype.connect;
  const taps = new WeakMap();
  function tapOf(context) {
    if (!taps.has(context)) {
      const tap = context.createGain();
      connect.call(tap, context.destination);
      const recorder = context.createScriptProcessor(4096, 2, 2);
      recorder.onaudioprocess = (event) => {
        const left = event.inputBuffer.getChannelData(0);
        const right = event.inputBuffer.getChannelData(1);
        observer.sampleRate = context.sampleRate;
        let loud = false;
        for (let at = 0; at < left.length; ++at) {
          if (left[at] !== 0 || right[at] !== 0) { loud = true; break; }
        }
        // Blocks follow each other without a gap: the block's number places it in time.
        if (loud) observer.sound.push({ block: observer.blocks, left: Array.from(left), right: Array.from(right) });
        observer.blocks += 1;
      };
      connect.call(tap, recorder);
      connect.call(recorder, context.destination);
      taps.set(context, tap);
    }
    return taps.get(context);
  }
  AudioNode.prototype.connect = function (target, ...rest) {
    if (target instanceof AudioDestinationNode) return connect.call(this, tapOf(target.context), ...rest);
    return connect.call(this, target, ...rest);
  };
})();
