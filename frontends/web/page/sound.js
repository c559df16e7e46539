// The tone, on Web Audio: one buffer from the wave's samples, played at the rate the
// machine sets, a new request restarting it. Browsers let a page sound only after a
// key, a click or a touch: the first one unlocks it.

var LibraryPageSound = {
  $PageSound: {
    context: null,
    gain: null,
    buffer: null,
    source: null,
    rate: 0,
    unlocked: false,

    // Asked again at each gesture while the context stands suspended: a phone's
    // browser lets a touch unlock it only as the finger lifts.
    unlock: function () {
      if (!PageSound.context) return;
      PageSound.unlocked = true;
      if (PageSound.context.state === 'suspended') PageSound.context.resume();
    },
  },

  lumvexor_page_startSound: function () {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      PageSound.context = new Context();
      PageSound.gain = PageSound.context.createGain();
      PageSound.gain.connect(PageSound.context.destination);
    } catch (e) {
      PageSound.context = null;
      return;
    }
    ['keydown', 'pointerdown', 'pointerup', 'touchend'].forEach(function (gesture) {
      window.addEventListener(gesture, PageSound.unlock, true);
    });
  },

  lumvexor_page_loadTone: function (samples, byteCount, channels, bitsPerSample, samplesPerSecond) {
    if (!PageSound.context) return;
    var bytesPerSample = bitsPerSample / 8;
    var frames = Math.floor(byteCount / (bytesPerSample * channels));
    if (frames === 0) return;
    var buffer = PageSound.context.createBuffer(channels, frames, samplesPerSecond);
    var view = new DataView(HEAPU8.buffer, samples, byteCount);
    for (var channel = 0; channel < channels; ++channel) {
      var data = buffer.getChannelData(channel);
      for (var frame = 0; frame < frames; ++frame) {
        var at = (frame * channels + channel) * bytesPerSample;
        // 16-bit samples are signed, 8-bit ones unsigned around 128.
        data[frame] = bytesPerSample === 2 ? view.getInt16(at, true) / 32768 : (view.getUint8(at) - 128) / 128;
      }
    }
    PageSound.buffer = buffer;
  },

  lumvexor_page_setToneRate: function (samplesPerSecond) {
    PageSound.rate = samplesPerSecond;
    if (PageSound.source && PageSound.buffer) {
      PageSound.source.playbackRate.value = samplesPerSecond / PageSound.buffer.sampleRate;
    }
  },

  lumvexor_page_playTone: function (volume) {
    var sound = PageSound;
    if (!sound.buffer || !(sound.unlocked || sound.context.state === 'running')) return;
    if (sound.source) {
      // Never two at once: the one playing stops where it is.
      sound.source.onended = null;
      sound.source.stop();
      sound.source.disconnect();
    }
    var source = sound.context.createBufferSource();
    source.buffer = sound.buffer;
    source.playbackRate.value = (sound.rate || sound.buffer.sampleRate) / sound.buffer.sampleRate;
    sound.gain.gain.value = volume / 100;
    source.connect(sound.gain);
    source.onended = function () {
      if (sound.source === source) sound.source = null;
      source.disconnect();
    };
    source.start();
    sound.source = source;
  },

  lumvexor_page_stopSound: function () {
    if (PageSound.context) PageSound.context.close();
    PageSound.context = null;
    PageSound.source = null;
  },
};

autoAddDeps(LibraryPageSound, '$PageSound');
mergeInto(LibraryManager.library, LibraryPageSound);
