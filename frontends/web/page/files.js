// ROM images: the page's chooser, which the file requester's menu item opens before
// its command reaches the module; files dropped on the page; ?rom=ADDRESS and
// ?seed=N of the page's address. A file's bytes go to the module with its name, or
// none where the page could not take it whole.

var LibraryPageFiles = {
  $PageFiles__deps: ['$PageCanvas', '$PageMenus', 'malloc', 'free'],
  $PageFiles: {
    requesterItem: -1,
    largestFile: 0,

    // No name at all is a cancelled chooser.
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
        PageFiles.answer(null, null);
        return;
      }
      if (file.size > PageFiles.largestFile) {
        PageFiles.answer(file.name, null);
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
            if (total > PageFiles.largestFile) {
              reader.cancel();
              return false;
            }
            chunks.push(part.value);
            return read();
          });
        };
        return read().then(function (whole) {
          if (!whole) {
            PageFiles.answer(name, null);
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

  lumvexor_page_openLinkedRom: function () {
    var address = new URLSearchParams(location.search).get('rom');
    if (!address) return;
    var url;
    try {
      url = new URL(address, location.href);
    } catch (e) {
      PageFiles.answer(address, null);
      return;
    }
    var name = url.pathname.split('/').pop();
    try {
      name = decodeURIComponent(name);
    } catch (e) {
      // kept as it was written
    }
    PageFiles.fetchRom(url, name);
  },
};

autoAddDeps(LibraryPageFiles, '$PageFiles');
mergeInto(LibraryManager.library, LibraryPageFiles);
