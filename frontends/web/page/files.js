// ROM images: the page's chooser, which the file requester's menu item opens before
// its command reaches the module; files dropped on the page; ?rom=ADDRESS and
// #rom=ADDRESS (a shared link's: the image itself as a data: address) and ?seed=N of
// the page's address. A file's bytes go to the module with its name, or none where
// the page could not take it whole. A file larger than the machine's memory holds is
// refused with a message of its own before the module hears of it, and the module
// then hears a cancel: the running program goes on, and no file is chosen.

var LibraryPageFiles = {
  $PageFiles__deps: ['$PageCanvas', '$PageMenus', 'malloc', 'free'],
  $PageFiles: {
    requesterItem: -1,
    largestFile: 0,
    // A file of unknown size is read no further than this to tell its size.
    sizeCountedUpTo: 1 << 20,
    running: null, // { name, bytes } of the ROM image last handed over, which runs

    // No name at all is a cancelled chooser.
    answer: function (name, bytes) {
      if (name !== null) PageFiles.running = bytes ? { name: name, bytes: bytes } : null;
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

    // The machine cannot hold the file: said so, with its size (or the size it is past),
    // then a cancelled Open.
    refuse: function (name, size, sizeIsLeast) {
      PageCanvas.showMessage('Lumvexor\n\nThe machine cannot hold "' + name + '": it is ' +
                             (sizeIsLeast ? 'more than ' : '') + size + ' bytes long, and its memory holds ' +
                             'programs of up to ' + PageFiles.largestFile + ' bytes.');
      PageFiles.answer(null, null);
    },

    // Too large a file is not read at all.
    takeFile: function (file) {
      if (!file) {
        PageFiles.answer(null, null);
        return;
      }
      if (file.size > PageFiles.largestFile) {
        PageFiles.refuse(file.name, file.size, false);
        return;
      }
      file.arrayBuffer().then(function (buffer) {
        PageFiles.answer(file.name, new Uint8Array(buffer));
      }, function () {
        PageFiles.answer(file.name, null);
      });
    },

    openChooser: function () {
      var chooser = document.getElementById('chooser');
      var answered = false;
      var finish = function (file) {
        if (answered) return;
        answered = true;
        PageFiles.takeFile(file);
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

    // The bytes at an address, kept up to what a ROM image can hold; past that only
    // counted, to tell the file's size.
    fetchRom: function (url, name) {
      fetch(url).then(function (response) {
        if (!response.ok || !response.body) throw new Error(response.statusText);
        var reader = response.body.getReader();
        var chunks = [];
        var total = 0;
        var read = function () {
          return reader.read().then(function (part) {
            if (part.done) return;
            total += part.value.length;
            if (total > PageFiles.sizeCountedUpTo) {
              reader.cancel();
              return;
            }
            if (total <= PageFiles.largestFile) chunks.push(part.value);
            return read();
          });
        };
        return read().then(function () {
          if (total > PageFiles.largestFile) {
            PageFiles.refuse(name, Math.min(total, PageFiles.sizeCountedUpTo), total > PageFiles.sizeCountedUpTo);
            return;
          }
          var bytes = new Uint8Array(total);
          var at = 0;
          chunks.forEach(function (chunk) { bytes.set(chunk, at); at += chunk.length; });
          PageFiles.answer(name, bytes);
        });
      }).catch(function () {
        PageFiles.answer(name, null);
      });
    },

    // The value of rom= in a query or a fragment. An address escaped whole, as
    // encodeURIComponent writes one (no "/" of its own, an escaped one), is unescaped
    // once; any other stands as written, its escapes its own ("%23" in a name stays a
    // "#" of the name, "+" stays "+", and a data: address keeps its own).
    linkedAddress: function (text) {
      var found = null;
      text.split('&').forEach(function (pair) {
        if (found === null && pair.slice(0, 4) === 'rom=') found = pair.slice(4);
      });
      if (!found || found.indexOf('/') >= 0 || !/%2F/i.test(found)) return found;
      try {
        return decodeURIComponent(found);
      } catch (e) {
        return found;
      }
    },

    // A ROM image at an address, opened as if chosen; its name is the address's last
    // part, or a data: address's name parameter.
    openAddress: function (address) {
      var url;
      try {
        url = new URL(address, location.href);
      } catch (e) {
        PageFiles.answer(address, null);
        return;
      }
      var name;
      if (url.protocol === 'data:') {
        var parameter = /^[^,]*;name=([^;,]*)/i.exec(url.pathname);
        name = parameter ? parameter[1] : 'rom';
      } else {
        name = url.pathname.split('/').pop();
      }
      try {
        name = decodeURIComponent(name);
      } catch (e) {
        // kept as it was written
      }
      PageFiles.fetchRom(url, name);
    },

    // A file dropped on the page is opened as if chosen.
    startDrops: function () {
      window.addEventListener('dragover', function (event) {
        event.preventDefault();
        if (event.dataTransfer) event.dataTransfer.dropEffect = 'copy';
      });
      window.addEventListener('drop', function (event) {
        event.preventDefault();
        var files = event.dataTransfer ? event.dataTransfer.files : null;
        if (PageCanvas.ended || !files || files.length === 0) return;
        PageMenus.closeMenus();
        _lumvexor_requesterOpened(); // the machine stands still while the file is read
        // A folder comes as a file of its own name, which may read as empty: it is
        // no program, and gets the message of a file that cannot be opened.
        var item = event.dataTransfer.items && event.dataTransfer.items[0];
        var entry = item && item.webkitGetAsEntry ? item.webkitGetAsEntry() : null;
        if (entry && entry.isDirectory) {
          PageFiles.answer(files[0].name, null);
          return;
        }
        PageFiles.takeFile(files[0]);
      });
    },
  },

  // The menu item whose command opens the file requester, and the largest file the
  // machine holds; from then on files may be dropped on the page too.
  lumvexor_page_askRequesterFirst: function (itemId, largestFile) {
    PageFiles.requesterItem = itemId;
    PageFiles.largestFile = largestFile;
    PageFiles.startDrops();
  },

  lumvexor_page_seed: function (seed) {
    var text = new URLSearchParams(location.search).get('seed');
    if (text === null || !/^[0-9]{1,10}$/.test(text) || Number(text) > 4294967295) return 0;
    HEAPU32[seed >> 2] = Number(text);
    return 1;
  },

  // The link's ROM image, now, and whenever the fragment is changed to another link's.
  lumvexor_page_openLinkedRom: function () {
    var address = PageFiles.linkedAddress(location.hash.slice(1)) || PageFiles.linkedAddress(location.search.slice(1));
    if (address) PageFiles.openAddress(address);
    window.addEventListener('hashchange', function () {
      var linked = PageFiles.linkedAddress(location.hash.slice(1));
      if (!linked || PageCanvas.ended) return;
      PageMenus.closeMenus();
      PageFiles.openAddress(linked);
    });
  },
};

autoAddDeps(LibraryPageFiles, '$PageFiles');
mergeInto(LibraryManager.library, LibraryPageFiles);
