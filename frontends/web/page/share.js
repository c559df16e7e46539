// The running game shared by a link: the page's own address with #rom= and a data:
// address that carries the ROM image's bytes and its name, so a friend's browser
// plays it with no server in between, and the fragment never reaches the page's host.
// The link is opened as any other (files.js), with the same checks. Where the browser
// has a share sheet (as a phone's) the link goes there; elsewhere it is copied to the
// clipboard, or, where that is refused, shown to be copied by hand.

var LibraryPageShare = {
  $PageShare__deps: ['$PageCanvas', '$PageFiles', '$PageKeys'],
  $PageShare: {
    base64: function (bytes) {
      var text = '';
      for (var at = 0; at < bytes.length; at += 0x8000) {
        text += String.fromCharCode.apply(null, bytes.subarray(at, at + 0x8000));
      }
      return btoa(text);
    },

    linkTo: function (game) {
      var page = new URL(location.href);
      page.search = '';
      page.hash = '';
      return page.href + '#rom=data:application/octet-stream;name=' + encodeURIComponent(game.name) + ';base64,' +
             PageShare.base64(game.bytes);
    },

    copy: function (game, link) {
      var copied = navigator.clipboard && navigator.clipboard.writeText
        ? navigator.clipboard.writeText(link) : Promise.reject(new Error('no clipboard'));
      copied.then(function () {
        PageCanvas.showMessage('Lumvexor\n\nA link that plays "' + game.name + '" is copied: paste it where you ' +
                               'share the game.');
      }, function () {
        window.prompt('A link that plays "' + game.name + '": copy it to share the game.', link);
        PageKeys.forgetHeldKeys();
      });
    },

    share: function (event) {
      event.currentTarget.blur(); // Space and Enter go on to the machine, not to the button
      var game = PageFiles.running;
      if (!game) {
        PageCanvas.showMessage('Lumvexor\n\nNo game was loaded!');
        return;
      }
      var link = PageShare.linkTo(game);
      if (!navigator.share) {
        PageShare.copy(game, link);
        return;
      }
      navigator.share({ title: 'Lumvexor: ' + game.name, url: link }).catch(function (error) {
        if (error.name !== 'AbortError') PageShare.copy(game, link); // AbortError: the player changed their mind
      });
    },

    start: function () {
      document.getElementById('share').addEventListener('click', PageShare.share);
    },
  },
};

autoAddDeps(LibraryPageShare, '$PageShare');
mergeInto(LibraryManager.library, LibraryPageShare);
