// The keypad on the screen, for touch: the machine keypad's seventeen keys in its own
// arrangement, each a button that shows its keypad value (key 16 as 10, as on the
// splash) and the keyboard key of the same place. A key is down while a finger, or a
// pointer's pressed button, is on it. Fingers are followed as they slide: one that
// slides off lets its key go, one that slides onto another key holds that one, and
// several hold several keys at once. The keys go to the module as the keyboard's do,
// by the scan code of their place, into the same key state; as with the keyboard,
// every key is up while the page lacks the focus or a menu has the keys, and a finger
// that stays on a key through that counts again when it touches a key anew.
// page.css lays the keys out in the keypad's arrangement, and shows them only where
// the page is used by touch.

var LibraryPageKeypad = {
  $PageKeypad__deps: ['$PageKeys', '$PageMenus'],
  $PageKeypad: {
    fingers: null, // pointer id -> the key under it, or null while on none

    // The keyboard key at a scan code's place, as a US keyboard labels it ("Y").
    placeName: function (scanCode) {
      var code = Object.keys(PageKeys.scanCodes).find(function (name) {
        return PageKeys.scanCodes[name] === scanCode;
      });
      return code ? code.replace(/^(Key|Digit)/, '') : '';
    },

    keyAt: function (x, y) {
      var element = document.elementFromPoint(x, y);
      return element && element.closest ? element.closest('.key') : null;
    },

    held: function (key) {
      var found = false;
      PageKeypad.fingers.forEach(function (on) {
        if (on === key) found = true;
      });
      return found;
    },

    // The finger is now on `key` (null: on no key).
    moveFinger: function (pointerId, key) {
      var before = PageKeypad.fingers.get(pointerId) || null;
      PageKeypad.fingers.set(pointerId, key);
      if (before === key) return;
      if (before && !PageKeypad.held(before)) {
        before.classList.remove('down');
        _lumvexor_keyChanged(before.scanCode, 0);
      }
      if (key) {
        key.classList.add('down');
        _lumvexor_keyChanged(key.scanCode, 1);
      }
    },

    liftFinger: function (pointerId) {
      if (!PageKeypad.fingers.has(pointerId)) return;
      PageKeypad.moveFinger(pointerId, null);
      PageKeypad.fingers.delete(pointerId);
    },

    liftAll: function () {
      Array.from(PageKeypad.fingers.keys()).forEach(PageKeypad.liftFinger);
    },

    start: function (stage) {
      PageKeypad.fingers = new Map();
      stage.addEventListener('pointerdown', function (event) {
        var key = event.target.closest && event.target.closest('.key');
        if (!key) return;
        // No focus moves, no text is selected, and an open menu closes: the key counts.
        event.preventDefault();
        if (PageMenus.open >= 0) PageMenus.closeMenus();
        PageKeypad.moveFinger(event.pointerId, key);
      });
      // A finger is held by the key it went down on, so the key under it is looked up.
      window.addEventListener('pointermove', function (event) {
        if (PageKeypad.fingers.has(event.pointerId)) {
          PageKeypad.moveFinger(event.pointerId, PageKeypad.keyAt(event.clientX, event.clientY));
        }
      });
      window.addEventListener('pointerup', function (event) { PageKeypad.liftFinger(event.pointerId); });
      window.addEventListener('pointercancel', function (event) { PageKeypad.liftFinger(event.pointerId); });
      // A long press is a held key, not the browser's menu.
      stage.addEventListener('contextmenu', function (event) {
        if (event.target.closest && event.target.closest('.key')) event.preventDefault();
      });
      window.addEventListener('blur', PageKeypad.liftAll);
      document.addEventListener('visibilitychange', function () {
        if (document.hidden) PageKeypad.liftAll();
      });
    },
  },

  // One keypad key, with the scan code of its place.
  lumvexor_page_addKeypadKey: function (value, scanCode) {
    if (value < 0 || value > 16) return;
    var stage = document.getElementById('stage');
    if (!PageKeypad.fingers) PageKeypad.start(stage);
    var shown = value === 16 ? '10' : value.toString(16).toUpperCase();
    var keyboard = PageKeypad.placeName(scanCode);
    var key = document.createElement('button');
    key.type = 'button';
    key.className = 'key';
    key.style.gridArea = 'k' + shown; // its place in the keypad's arrangement: page.css
    key.tabIndex = -1; // a keyboard has the keys themselves
    key.setAttribute('aria-label', shown + ', keyboard ' + keyboard);
    key.scanCode = scanCode;
    var valueText = document.createElement('span');
    valueText.className = 'value';
    valueText.textContent = shown;
    var placeText = document.createElement('span');
    placeText.className = 'place';
    placeText.textContent = keyboard;
    key.appendChild(valueText);
    key.appendChild(placeText);
    stage.appendChild(key);
  },
};

autoAddDeps(LibraryPageKeypad, '$PageKeypad');
mergeInto(LibraryManager.library, LibraryPageKeypad);
