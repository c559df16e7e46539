// Which screen the page is on: where it is used by touch (a coarse pointer, as a
// phone's or a tablet's, or a touch seen on it) the body takes the class "touch", and
// page.css lays the picture and the keypad out for it; once a keyboard's key has been
// pressed, the class "keyboard" brings the menus' keyboard hint back. The full-screen
// control, shown by touch where the browser offers full screen.

var LibraryPageLayout = {
  $PageLayout: {
    started: false,

    useTouch: function () {
      if (document.body.classList.contains('touch')) return;
      document.body.classList.add('touch');
      document.getElementById('fullscreen').hidden = !document.fullscreenEnabled;
    },

    toggleFullScreen: function (event) {
      event.currentTarget.blur(); // Space and Enter go on to the machine, not to the button
      if (document.fullscreenElement) {
        document.exitFullscreen().catch(function () {});
      } else {
        document.documentElement.requestFullscreen({ navigationUI: 'hide' }).catch(function () {});
      }
    },

    start: function () {
      if (PageLayout.started) return;
      PageLayout.started = true;
      var coarse = window.matchMedia('(pointer: coarse)');
      var follow = function () {
        if (coarse.matches) PageLayout.useTouch();
      };
      coarse.addEventListener('change', follow);
      follow();
      window.addEventListener('pointerdown', function (event) {
        if (event.pointerType === 'touch') PageLayout.useTouch();
      }, true);
      // A key with a physical place is a keyboard's: the page has no text field, so a
      // phone's own on-screen keyboard never comes up.
      window.addEventListener('keydown', function (event) {
        if (event.code && event.code !== 'Unidentified') document.body.classList.add('keyboard');
      }, true);

      var button = document.getElementById('fullscreen');
      button.addEventListener('click', PageLayout.toggleFullScreen);
      document.addEventListener('fullscreenchange', function () {
        button.setAttribute('aria-pressed', document.fullscreenElement ? 'true' : 'false');
      });
    },
  },
};

autoAddDeps(LibraryPageLayout, '$PageLayout');
mergeInto(LibraryManager.library, LibraryPageLayout);
