// Starts without a network: the page's service worker (service-worker.js, made at
// build time with the list of every file of the site and the build's version) keeps
// them all. It is registered once the module runs, so that a new build, which the
// browser looks for at each registration, is fetched after this one has loaded whole:
// the new files go into a cache of their own, which replaces the old one as a whole
// only once every file is in it, and the start after that runs the new build.

var LibraryPageOffline = {
  lumvexor_page_keepOffline: function () {
    if (!('serviceWorker' in navigator) || !window.isSecureContext) return;
    navigator.serviceWorker.register('service-worker.js', { updateViaCache: 'none' }).catch(function () {
      // no worker (a page opened from a file, a browser that refuses): the page runs on
    });
  },
};

mergeInto(LibraryManager.library, LibraryPageOffline);
