// The page's side of the browser toolkit, linked into the module as its JavaScript
// library: the canvas, the menu bar, the keys, the tone, the file chooser, dropped
// files and ?rom=ADDRESS. The module calls the functions below (declared in
// web_page.h); the page calls the module back through its exported lumvexor_*
// functions. Kept out of the C++ files, where the preprocessor would read it.

var LibraryLumvexorPage = {
  $Page: {
    canvas: null,
    context: null,
    picture: null, // the machine's picture at its own size, stretched onto the canvas
    pictureContext: null,
    pictureData: null,
    pictureAt: 0,
    frame: 0,
    running: false,
    claimed: {}, // scan codes the machine reads, as keys
    requesterItem: -1,
    largestFile: 0,
    chooser: null,
    ended: false,
    menus: [],
    building: null, // the menu or sub-menu that items go into
    open: -1,       // the open menu's index, or -1
    audio: { context: null, gain: null, buffer: null, source: null, rate: 0, unlocked: false },

    // KeyboardEvent.code to the PC keyboard's set-1 scan code (the Linux key code),
    // the numbers the desktop reads: a key's physical place, whatever the layout.
    scanCodes: {
      Escape: 1, Digit1: 2, Digit2: 3, Digit3: 4, Digit4: 5, Digit5: 6, Digit6: 7, Digit7: 8,
      Digit8: 9, Digit9: 10, Digit0: 11, Minus: 12, Equal: 13, Backspace: 14, Tab: 15,
      KeyQ: 16, KeyW: 17, KeyE: 18, KeyR: 19, KeyT: 20, KeyY: 21, KeyU: 22, KeyI: 23, KeyO: 24,
      KeyP: 25, BracketLeft: 26, BracketRight: 27, Enter: 28, ControlLeft: 29, KeyA: 30,
      KeyS: 31, KeyD: 32, KeyF: 33, KeyG: 34, KeyH: 35, KeyJ: 36, KeyK: 37, KeyL: 38,
      Semicolon: 39, Quote: 40, Backquote: 41, ShiftLeft: 42, Backslash: 43, KeyZ: 44, KeyX: 45,
      KeyC: 46, KeyV: 47, KeyB: 48, KeyN: 49, KeyM: 50, Comma: 51, Period: 52, Slash: 53,
      ShiftRight: 54, NumpadMultiply: 55, AltLeft: 56, Space: 57, CapsLock: 58, F1: 59, F2: 60,
      F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67, F10: 68, NumLock: 69,
      ScrollLock: 70, Numpad7: 71, Numpad8: 72, Numpad9: 73, NumpadSubtract: 74, Numpad4: 75,
      Numpad5: 76, Numpad6: 77, NumpadAdd: 78, Numpad1: 79, Numpad2: 80, Numpad3: 81,
      Numpad0: 82, NumpadDecimal: 83, IntlBackslash: 86, F11: 87, F12: 88, IntlRo: 89,
      NumpadEnter: 96, ControlRight: 97, NumpadDivide: 98, PrintScreen: 99, AltRight: 100,
      Home: 102, ArrowUp: 103, PageUp: 104, ArrowLeft: 105, ArrowRight: 106, End: 107,
      ArrowDown: 108, PageDown: 109, Insert: 110, Delete: 111, Pause: 119, IntlYen: 124,
      MetaLeft: 125, MetaRight: 126, ContextMenu: 127,
    },

    // The machine has the keys while the page has the focus and no menu is open.
    giveKeys: function () {
      _lumvexor_focusChanged(document.hasFocus() && Page.open < 0 && !Page.ended ? 1 : 0);
    },

    // --- The canvas ----------------------------------------------------------------

    // The picture stretched over the canvas's every device pixel, each axis by itself,
    // without smoothing: the machine's squares keep sharp edges at any size.
    paint: function () {
      if (Page.picture && Page.canvas.width > 0 && Page.canvas.height > 0) {
        Page.context.imageSmoothingEnabled = false;
        Page.context.drawImage(Page.picture, 0, 0, Page.canvas.width, Page.canvas.height);
      }
    },

    // The canvas holds one pixel for each device pixel it covers, so the browser shows
    // it as it stands, with nothing scaled after it.
    fitCanvas: function (width, height) {
      width = Math.max(1, Math.round(width));
      height = Math.max(1, Math.round(height));
      if (Page.canvas.width !== width || Page.canvas.height !== height) {
        Page.canvas.width = width;
        Page.canvas.height = height;
      }
      Page.paint();
    },

    watchCanvasSize: function () {
      var fitFromBox = function () {
        var box = Page.canvas.getBoundingClientRect();
        Page.fitCanvas(box.width * devicePixelRatio, box.height * devicePixelRatio);
      };
      if (typeof ResizeObserver === 'undefined') {
        window.addEventListener('resize', fitFromBox);
        fitFromBox();
        return;
      }
      var observer = new ResizeObserver(function (entries) {
        var entry = entries[entries.length - 1];
        if (entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize.length) {
          Page.fitCanvas(entry.devicePixelContentBoxSize[0].inlineSize, entry.devicePixelContentBoxSize[0].blockSize);
        } else {
          fitFromBox();
        }
      });
      try {
        observer.observe(Page.canvas, { box: 'device-pixel-content-box' });
      } catch (e) {
        observer.observe(Page.canvas);
      }
    },

    // --- The menu bar --------------------------------------------------------------

    element: function (tag, className, role) {
      var element = document.createElement(tag);
      if (className) element.className = className;
      if (role) element.setAttribute('role', role);
      return element;
    },

    // "&File": the letter after the ampersand is underlined, and is the menu's key.
    titleOf: function (title, into) {
      var at = title.indexOf('&');
      if (at < 0 || at + 1 >= title.length) {
        into.textContent = title;
        return '';
      }
      if (at > 0) into.appendChild(document.createTextNode(title.slice(0, at)));
      var letter = Page.element('u');
      letter.textContent = title[at + 1];
      into.appendChild(letter);
      if (at + 2 < title.length) into.appendChild(document.createTextNode(title.slice(at + 2)));
      return title[at + 1].toUpperCase();
    },

    // The entries of a list that can take the highlight.
    entries: function (list) {
      return Array.prototype.filter.call(list.children, function (child) {
        return child.classList.contains('item');
      });
    },

    highlight: function (list, item) {
      Page.entries(list).forEach(function (other) {
        other.classList.toggle('highlighted', other === item);
        if (other !== item && other.subList) Page.closeSubMenu(other);
      });
    },

    highlighted: function (list) {
      return Page.entries(list).find(function (item) { return item.classList.contains('highlighted'); });
    },

    // Beside its item, moved up as far as it must to stay within the page, as a
    // desktop's menus stay on the screen.
    openSubMenu: function (item, highlightFirst) {
      var list = item.subList;
      list.style.top = '';
      list.hidden = false;
      var box = list.getBoundingClientRect();
      var over = box.bottom - window.innerHeight;
      if (over > 0) list.style.top = (list.offsetTop - Math.min(over, box.top)) + 'px';
      item.setAttribute('aria-expanded', 'true');
      if (highlightFirst) Page.highlight(item.subList, Page.entries(item.subList)[0]);
    },

    closeSubMenu: function (item) {
      item.subList.hidden = true;
      item.setAttribute('aria-expanded', 'false');
      Page.highlight(item.subList, null);
    },

    openMenu: function (index, highlightFirst) {
      Page.closeMenus(true);
      var menu = Page.menus[index];
      Page.open = index;
      menu.list.hidden = false;
      menu.title.classList.add('open');
      menu.title.setAttribute('aria-expanded', 'true');
      if (highlightFirst) Page.highlight(menu.list, Page.entries(menu.list)[0]);
      Page.giveKeys();
    },

    closeMenus: function (keepKeys) {
      Page.menus.forEach(function (menu) {
        menu.list.hidden = true;
        menu.title.classList.remove('open');
        menu.title.setAttribute('aria-expanded', 'false');
        Page.highlight(menu.list, null);
      });
      Page.open = -1;
      if (!keepKeys) Page.giveKeys();
    },

    choose: function (item) {
      if (item.subList) {
        Page.openSubMenu(item, true);
        return;
      }
      Page.closeMenus();
      if (Page.ended) return;
      if (item.itemId === Page.requesterItem) {
        Page.openChooser();
      } else {
        _lumvexor_menuChosen(item.itemId);
      }
    },

    // The open menu, or its open sub-menu: where the arrow keys move.
    activeList: function () {
      var list = Page.menus[Page.open].list;
      var item = Page.highlighted(list);
      if (item && item.subList && !item.subList.hidden && Page.highlighted(item.subList)) return item.subList;
      return list;
    },

    // The keys of an open menu; true when the key was the menu's.
    menuKey: function (event) {
      if (Page.open < 0) return false;
      var list = Page.activeList();
      var items = Page.entries(list);
      var current = Page.highlighted(list);
      var at = items.indexOf(current);
      var inSubMenu = list !== Page.menus[Page.open].list;
      switch (event.key) {
        case 'ArrowDown': Page.highlight(list, items[(at + 1) % items.length]); break;
        case 'ArrowUp': Page.highlight(list, items[at <= 0 ? items.length - 1 : at - 1]); break;
        case 'Home': Page.highlight(list, items[0]); break;
        case 'End': Page.highlight(list, items[items.length - 1]); break;
        case 'ArrowRight':
          if (current && current.subList) Page.openSubMenu(current, true);
          else Page.openMenu((Page.open + 1) % Page.menus.length, true);
          break;
        case 'ArrowLeft':
          if (inSubMenu) Page.closeSubMenu(Page.highlighted(Page.menus[Page.open].list));
          else Page.openMenu((Page.open + Page.menus.length - 1) % Page.menus.length, true);
          break;
        case 'Enter': case ' ':
          if (current) Page.choose(current);
          break;
        case 'Escape':
          if (inSubMenu) Page.closeSubMenu(Page.highlighted(Page.menus[Page.open].list));
          else Page.closeMenus();
          break;
        case 'F10': Page.closeMenus(); break;
        default: break; // every other key is the menu's too, and does nothing
      }
      event.preventDefault();
      return true;
    },

    // The page's own way into the menus, as Alt alone is the browser's: F10 opens the
    // first menu, Alt+Shift with a menu's underlined letter opens that one.
    menuShortcut: function (event) {
      if (Page.ended || Page.menus.length === 0) return false;
      if (event.key === 'F10' && !event.altKey && !event.ctrlKey && !event.metaKey && !event.shiftKey) {
        Page.openMenu(0, true);
        event.preventDefault();
        return true;
      }
      if (event.altKey && event.shiftKey && !event.ctrlKey && !event.metaKey && /^Key[A-Z]$/.test(event.code)) {
        var letter = event.code.slice(3);
        var index = Page.menus.findIndex(function (menu) { return menu.mnemonic === letter; });
        if (index >= 0) {
          Page.openMenu(index, true);
          event.preventDefault();
          return true;
        }
      }
      return false;
    },

    addItem: function (label, itemId) {
      var item = Page.element('div', 'item', 'menuitem');
      item.textContent = label;
      item.itemId = itemId;
      item.addEventListener('mouseenter', function () {
        Page.highlight(item.parentElement, item);
        if (item.subList) Page.openSubMenu(item, false);
      });
      item.addEventListener('click', function (event) {
        event.stopPropagation();
        Page.choose(item);
      });
      Page.building.appendChild(item);
      return item;
    },

    // --- ROM images: the chooser, dropped files, ?rom=ADDRESS ----------------------

    // A file's bytes to the module, or none where the page could not take it whole;
    // no name at all is a cancelled chooser.
    answer: function (name, bytes) {
      var namePointer = name === null ? 0 : allocateUTF8(name);
      var bytesPointer = 0;
      if (bytes) {
        bytesPointer = _malloc(Math.max(bytes.length, 1));
        HEAPU8.set(bytes, bytesPointer);
      }
      _lumvexor_requesterAnswered(namePointer, bytesPointer, bytes ? bytes.length : 0);
      if (bytesPointer) _free(bytesPointer);
      if (namePointer) _free(namePointer);
    },

    // Too large a file is not read at all: the machine could not hold it.
    takeFile: function (file) {
      if (!file) {
        Page.answer(null, null);
        return;
      }
      if (file.size > Page.largestFile) {
        Page.answer(file.name, null);
        return;
      }
      file.arrayBuffer().then(function (buffer) {
        Page.answer(file.name, new Uint8Array(buffer));
      }, function () {
        Page.answer(file.name, null);
      });
    },

    openChooser: function () {
      var chooser = Page.chooser;
      var answered = false;
      var finish = function (file) {
        if (answered) return;
        answered = true;
        Page.takeFile(file);
      };
      chooser.onchange = function () { finish(chooser.files && chooser.files[0]); };
      chooser.oncancel = function () { finish(null); };
      if (!('oncancel' in chooser)) {
        // Where a chooser tells of no cancel, the page's focus coming back does.
        window.addEventListener('focus', function () {
          setTimeout(function () { finish(chooser.files && chooser.files[0]); }, 1000);
        }, { once: true });
      }
      chooser.value = ''; // the same file chosen again is a new choice
      _lumvexor_requesterOpened();
      chooser.click();
    },

    // The bytes at an address, up to one more than a ROM image can hold.
    fetchRom: function (url, name) {
      fetch(url).then(function (response) {
        if (!response.ok || !response.body) throw new Error(response.statusText);
        var reader = response.body.getReader();
        var chunks = [];
        var total = 0;
        var read = function () {
          return reader.read().then(function (part) {
            if (part.done) return true;
            total += part.value.length;
            if (total > Page.largestFile) {
              reader.cancel();
              return false;
            }
            chunks.push(part.value);
            return read();
          });
        };
        return read().then(function (whole) {
          if (!whole) {
            Page.answer(name, null);
            return;
          }
          var bytes = new Uint8Array(total);
          var at = 0;
          chunks.forEach(function (chunk) { bytes.set(chunk, at); at += chunk.length; });
          Page.answer(name, bytes);
        });
      }).catch(function () {
        Page.answer(name, null);
      });
    },

    // --- Keys, focus, clicks and dropped files -------------------------------------

    startEvents: function () {
      window.addEventListener('keydown', function (event) {
        Page.unlockSound();
        if (Page.menuKey(event) || Page.menuShortcut(event)) return;
        var scanCode = Page.scanCodes[event.code];
        if (scanCode === undefined) return;
        _lumvexor_keyChanged(scanCode, 1);
        // The machine's keys do not scroll the page or start a search; with Ctrl, Alt
        // or Meta they are the browser's shortcuts, as every other key is.
        if (Page.claimed[scanCode] && !event.ctrlKey && !event.altKey && !event.metaKey) {
          event.preventDefault();
        }
      });
      window.addEventListener('keyup', function (event) {
        var scanCode = Page.scanCodes[event.code];
        if (scanCode === undefined) return;
        _lumvexor_keyChanged(scanCode, 0);
        if (Page.claimed[scanCode]) event.preventDefault();
      });
      window.addEventListener('focus', Page.giveKeys);
      window.addEventListener('blur', Page.giveKeys);
      window.addEventListener('pointerdown', function (event) {
        Page.unlockSound();
        var inMenuBar = event.target.closest && event.target.closest('#menubar');
        if (Page.open >= 0 && !inMenuBar) Page.closeMenus();
      });
      window.addEventListener('dragover', function (event) {
        event.preventDefault();
        if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
      });
      window.addEventListener('drop', function (event) {
        event.preventDefault();
        var files = event.dataTransfer ? event.dataTransfer.files : null;
        if (Page.ended || !files || files.length === 0) return;
        Page.closeMenus();
        _lumvexor_requesterOpened(); // the machine stands still while the file is read
        // A folder comes as a file of its own name, which may read as empty: it is
        // no program, and gets the message of a file that cannot be opened.
        var item = event.dataTransfer.items && event.dataTransfer.items[0];
        var entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
        if (entry && entry.isDirectory) {
          Page.answer(files[0].name, null);
          return;
        }
        Page.takeFile(files[0]);
      });
    },

    // --- Sound ----------------------------------------------------------------------

    // Browsers let a page sound only after a key or a click: the first one unlocks it.
    unlockSound: function () {
      var audio = Page.audio;
      if (audio.context && !audio.unlocked) {
        audio.unlocked = true;
        if (audio.context.state === 'suspended') audio.context.resume();
      }
    },
  },

  lumvexor_page_setTitle__deps: ['$Page'],
  lumvexor_page_setTitle: function (title) {
    document.title = UTF8ToString(title);
  },

  lumvexor_page_openWindow__deps: ['$Page'],
  lumvexor_page_openWindow: function () {
    Page.canvas = document.getElementById('screen');
    Page.context = Page.canvas.getContext('2d', { alpha: false });
    Page.chooser = document.getElementById('chooser');
    document.getElementById('menus').textContent = '';
    Page.watchCanvasSize();
  },

  lumvexor_page_addMenu__deps: ['$Page'],
  lumvexor_page_addMenu: function (title) {
    var menu = Page.element('div', 'menu');
    var heading = Page.element('div', 'title', 'menuitem');
    heading.setAttribute('aria-haspopup', 'menu');
    heading.setAttribute('aria-expanded', 'false');
    var mnemonic = Page.titleOf(UTF8ToString(title), heading);
    var list = Page.element('div', 'list', 'menu');
    list.hidden = true;
    menu.appendChild(heading);
    menu.appendChild(list);
    document.getElementById('menus').appendChild(menu);
    var index = Page.menus.length;
    Page.menus.push({ title: heading, list: list, mnemonic: mnemonic });
    heading.addEventListener('click', function () {
      if (Page.open === index) Page.closeMenus();
      else Page.openMenu(index, false);
    });
    heading.addEventListener('mouseenter', function () {
      if (Page.open >= 0 && Page.open !== index) Page.openMenu(index, false);
    });
    Page.building = list;
  },

  lumvexor_page_addMenuItem__deps: ['$Page'],
  lumvexor_page_addMenuItem: function (itemId, label) {
    if (Page.building) Page.addItem(UTF8ToString(label), itemId);
  },

  lumvexor_page_addMenuSeparator__deps: ['$Page'],
  lumvexor_page_addMenuSeparator: function () {
    if (Page.building) Page.building.appendChild(Page.element('div', 'separator', 'separator'));
  },

  lumvexor_page_beginSubMenu__deps: ['$Page'],
  lumvexor_page_beginSubMenu: function (title) {
    if (!Page.building) return;
    var item = Page.addItem(UTF8ToString(title), -1);
    item.classList.add('has-sub');
    item.setAttribute('aria-haspopup', 'menu');
    item.setAttribute('aria-expanded', 'false');
    var list = Page.element('div', 'list sub', 'menu');
    list.hidden = true;
    item.appendChild(list);
    item.subList = list;
    Page.building = list;
  },

  lumvexor_page_endSubMenu__deps: ['$Page'],
  lumvexor_page_endSubMenu: function () {
    if (Page.building && Page.building.classList.contains('sub')) {
      Page.building = Page.building.parentElement.parentElement;
    }
  },

  lumvexor_page_askRequesterFirst__deps: ['$Page'],
  lumvexor_page_askRequesterFirst: function (itemId, largestFile) {
    Page.requesterItem = itemId;
    Page.largestFile = largestFile;
  },

  lumvexor_page_openAddress: function (address) {
    window.open(UTF8ToString(address), '_blank', 'noopener');
  },

  lumvexor_page_showEnded__deps: ['$Page'],
  lumvexor_page_showEnded: function () {
    Page.ended = true;
    Page.closeMenus();
    document.body.classList.add('ended');
  },

  lumvexor_page_alert: function (message) {
    window.alert(UTF8ToString(message));
  },

  lumvexor_page_present__deps: ['$Page'],
  lumvexor_page_present: function (pixels, width, height, left, top, right, bottom) {
    if (!Page.picture || Page.picture.width !== width || Page.picture.height !== height) {
      Page.picture = document.createElement('canvas');
      Page.picture.width = width;
      Page.picture.height = height;
      Page.pictureContext = Page.picture.getContext('2d', { alpha: false });
      Page.pictureData = null;
    }
    // The module's pixels where they are: its memory never grows, so the view holds.
    if (!Page.pictureData || Page.pictureAt !== pixels) {
      Page.pictureData = new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
      Page.pictureAt = pixels;
    }
    if (right > left && bottom > top) {
      Page.pictureContext.putImageData(Page.pictureData, 0, 0, left, top, right - left, bottom - top);
      Page.paint();
    }
  },

  lumvexor_page_startAnimationFrames__deps: ['$Page'],
  lumvexor_page_startAnimationFrames: function () {
    Page.running = true;
    var frame = function (time) {
      _lumvexor_animationFrame(time);
      if (Page.running) Page.frame = requestAnimationFrame(frame);
    };
    Page.frame = requestAnimationFrame(frame);
  },

  lumvexor_page_stopAnimationFrames__deps: ['$Page'],
  lumvexor_page_stopAnimationFrames: function () {
    Page.running = false;
    cancelAnimationFrame(Page.frame);
  },

  lumvexor_page_startSound__deps: ['$Page'],
  lumvexor_page_startSound: function () {
    var Context = window.AudioContext || window.webkitAudioContext;
    if (!Context) return;
    try {
      var audio = Page.audio;
      audio.context = new Context();
      audio.gain = audio.context.createGain();
      audio.gain.connect(audio.context.destination);
    } catch (e) {
      Page.audio.context = null;
    }
  },

  lumvexor_page_loadTone__deps: ['$Page'],
  lumvexor_page_loadTone: function (samples, byteCount, channels, bitsPerSample, samplesPerSecond) {
    var audio = Page.audio;
    if (!audio.context) return;
    var bytesPerSample = bitsPerSample / 8;
    var frames = Math.floor(byteCount / (bytesPerSample * channels));
    if (frames === 0) return;
    var buffer = audio.context.createBuffer(channels, frames, samplesPerSecond);
    var view = new DataView(HEAPU8.buffer, samples, byteCount);
    for (var channel = 0; channel < channels; ++channel) {
      var data = buffer.getChannelData(channel);
      for (var frame = 0; frame < frames; ++frame) {
        var at = (frame * channels + channel) * bytesPerSample;
        // 16-bit samples are signed, 8-bit ones unsigned around 128.
        data[frame] = bytesPerSample === 2 ? view.getInt16(at, true) / 32768 : (view.getUint8(at) - 128) / 128;
      }
    }
    audio.buffer = buffer;
  },

  lumvexor_page_setToneRate__deps: ['$Page'],
  lumvexor_page_setToneRate: function (samplesPerSecond) {
    var audio = Page.audio;
    audio.rate = samplesPerSecond;
    if (audio.source && audio.buffer) audio.source.playbackRate.value = samplesPerSecond / audio.buffer.sampleRate;
  },

  lumvexor_page_playTone__deps: ['$Page'],
  lumvexor_page_playTone: function (volume) {
    var audio = Page.audio;
    if (!audio.buffer || !(audio.unlocked || audio.context.state === 'running')) return;
    if (audio.source) {
      // Never two at once: the one playing stops where it is.
      audio.source.onended = null;
      audio.source.stop();
      audio.source.disconnect();
    }
    var source = audio.context.createBufferSource();
    source.buffer = audio.buffer;
    source.playbackRate.value = (audio.rate || audio.buffer.sampleRate) / audio.buffer.sampleRate;
    audio.gain.gain.value = volume / 100;
    source.connect(audio.gain);
    source.onended = function () {
      if (audio.source === source) audio.source = null;
      source.disconnect();
    };
    source.start();
    audio.source = source;
  },

  lumvexor_page_stopSound__deps: ['$Page'],
  lumvexor_page_stopSound: function () {
    var audio = Page.audio;
    if (audio.context) audio.context.close();
    audio.context = null;
    audio.source = null;
  },

  lumvexor_page_hasFocus: function () {
    return document.hasFocus() ? 1 : 0;
  },

  lumvexor_page_startKeyboard__deps: ['$Page'],
  lumvexor_page_startKeyboard: function () {
    Page.startEvents();
  },

  lumvexor_page_claimKey__deps: ['$Page'],
  lumvexor_page_claimKey: function (scanCode) {
    Page.claimed[scanCode] = true;
  },

  lumvexor_page_seed: function (seed) {
    var text = new URLSearchParams(location.search).get('seed');
    if (text === null || !/^[0-9]{1,10}$/.test(text) || Number(text) > 4294967295) return 0;
    HEAPU32[seed >> 2] = Number(text);
    return 1;
  },

  lumvexor_page_openLinkedRom__deps: ['$Page'],
  lumvexor_page_openLinkedRom: function () {
    var address = new URLSearchParams(location.search).get('rom');
    if (!address) return;
    var url;
    try {
      url = new URL(address, location.href);
    } catch (e) {
      Page.answer(address, null);
      return;
    }
    var name = url.pathname.split('/').pop();
    try {
      name = decodeURIComponent(name);
    } catch (e) {
      // kept as it was written
    }
    Page.fetchRom(url, name);
  },
};

mergeInto(LibraryManager.library, LibraryLumvexorPage);
