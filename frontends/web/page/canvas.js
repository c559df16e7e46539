// The page as the main window: its title, the canvas that shows the machine's
// picture, the animation frames that run the module, its message boxes and web
// addresses, and its end. Linked into the module as a JavaScript library, as are the
// page's other parts beside it; the functions named lumvexor_page_* are those the
// module calls (web_page.h).

var LibraryPageCanvas = {
  $PageCanvas__deps: ['$PageKeys'],
  $PageCanvas: {
    canvas: null,
    context: null,
    picture: null, // the machine's picture at its own size, stretched onto the canvas
    pictureContext: null,
    pictureData: null,
    pictureAt: 0,
    frame: 0,
    running: false,
    ended: false,

    // The picture stretched over the canvas's every device pixel, each axis by itself,
    // without smoothing: the machine's squares keep sharp edges at any size.
    paint: function () {
      if (PageCanvas.picture && PageCanvas.canvas.width > 0 && PageCanvas.canvas.height > 0) {
        PageCanvas.context.imageSmoothingEnabled = false;
        PageCanvas.context.drawImage(PageCanvas.picture, 0, 0, PageCanvas.canvas.width, PageCanvas.canvas.height);
      }
    },

    // The canvas holds one pixel for each device pixel it covers, so the browser shows
    // it as it stands, with nothing scaled after it.
    fitCanvas: function (width, height) {
      width = Math.max(1, Math.round(width));
      height = Math.max(1, Math.round(height));
      if (PageCanvas.canvas.width !== width || PageCanvas.canvas.height !== height) {
        PageCanvas.canvas.width = width;
        PageCanvas.canvas.height = height;
      }
      PageCanvas.paint();
    },

    // A message box of the page's own script, as the module's: the browser's alert,
    // which takes the key events while it is open, so every key is up after it.
    showMessage: function (message) {
      window.alert(message);
      PageKeys.forgetHeldKeys();
    },

    watchCanvasSize: function () {
      var fitFromBox = function () {
        var box = PageCanvas.canvas.getBoundingClientRect();
        PageCanvas.fitCanvas(box.width * devicePixelRatio, box.height * devicePixelRatio);
      };
      if (typeof ResizeObserver === 'undefined') {
        window.addEventListener('resize', fitFromBox);
        fitFromBox();
        return;
      }
      var observer = new ResizeObserver(function (entries) {
        var entry = entries[entries.length - 1];
        if (entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize.length) {
          PageCanvas.fitCanvas(entry.devicePixelContentBoxSize[0].inlineSize,
                               entry.devicePixelContentBoxSize[0].blockSize);
        } else {
          fitFromBox();
        }
      });
      try {
        observer.observe(PageCanvas.canvas, { box: 'device-pixel-content-box' });
      } catch (e) {
        observer.observe(PageCanvas.canvas);
      }
    },
  },

  lumvexor_page_setTitle: function (title) {
    document.title = UTF8ToString(title);
  },

  lumvexor_page_openWindow__deps: ['$PageMenus', '$PageLayout', '$PageShare'],
  lumvexor_page_openWindow: function () {
    PageLayout.start();
    PageShare.start();
    PageCanvas.canvas = document.getElementById('screen');
    PageCanvas.context = PageCanvas.canvas.getContext('2d', { alpha: false });
    PageMenus.clear();
    PageCanvas.watchCanvasSize();
  },

  // The picture: width x height pixels, RGBA, of which the rectangle given is new.
  lumvexor_page_present: function (pixels, width, height, left, top, right, bottom) {
    if (!PageCanvas.picture || PageCanvas.picture.width !== width || PageCanvas.picture.height !== height) {
      PageCanvas.picture = document.createElement('canvas');
      PageCanvas.picture.width = width;
      PageCanvas.picture.height = height;
      PageCanvas.pictureContext = PageCanvas.picture.getContext('2d', { alpha: false });
      PageCanvas.pictureData = null;
    }
    // The module's pixels where they are: its memory never grows, so the view holds.
    if (!PageCanvas.pictureData || PageCanvas.pictureAt !== pixels) {
      PageCanvas.pictureData =
        new ImageData(new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4), width, height);
      PageCanvas.pictureAt = pixels;
    }
    if (right > left && bottom > top) {
      PageCanvas.pictureContext.putImageData(PageCanvas.pictureData, 0, 0, left, top, right - left, bottom - top);
      PageCanvas.paint();
    }
  },

  lumvexor_page_startAnimationFrames: function () {
    PageCanvas.running = true;
    var frame = function (time) {
      _lumvexor_animationFrame(time);
      if (PageCanvas.running) PageCanvas.frame = requestAnimationFrame(frame);
    };
    PageCanvas.frame = requestAnimationFrame(frame);
  },

  lumvexor_page_stopAnimationFrames: function () {
    PageCanvas.running = false;
    cancelAnimationFrame(PageCanvas.frame);
  },

  lumvexor_page_alert: function (message) {
    window.alert(UTF8ToString(message));
  },

  // In a new tab; the page goes on at once.
  lumvexor_page_openAddress: function (address) {
    window.open(UTF8ToString(address), '_blank', 'noopener');
  },

  lumvexor_page_showEnded__deps: ['$PageMenus'],
  lumvexor_page_showEnded: function () {
    PageCanvas.ended = true;
    PageMenus.closeMenus();
    document.body.classList.add('ended');
  },
};

autoAddDeps(LibraryPageCanvas, '$PageCanvas');
mergeInto(LibraryManager.library, LibraryPageCanvas);
