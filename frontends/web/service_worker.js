// The page's service worker: every file of the page's site, kept in a cache of this
// build's own, so that the page and the installed app start with no network. The build
// writes the list and the version (a hash of the files) into it: a new build is a new
// worker, which the browser installs beside the running one. Its cache is filled whole
// or not kept at all (the files fetched past any HTTP cache); only then does it take
// over and remove the caches of older builds, so no start ever sees half of a build.

var version = '@VERSION@';
var files = [@FILES@];
var prefix = 'lumvexor-';
var cacheName = prefix + version;

function address(file) {
  return file.split('/').map(encodeURIComponent).join('/');
}

self.addEventListener('install', function (event) {
  event.waitUntil(caches.open(cacheName).then(function (cache) {
    return cache.addAll(files.map(function (file) { return new Request(address(file), { cache: 'reload' }); }));
  }).catch(function (error) {
    return caches.delete(cacheName).then(function () { throw error; });
  }).then(function () {
    return self.skipWaiting();
  }));
});

self.addEventListener('activate', function (event) {
  event.waitUntil(caches.keys().then(function (names) {
    return Promise.all(names.filter(function (name) {
      return name.indexOf(prefix) === 0 && name !== cacheName;
    }).map(function (name) {
      return caches.delete(name);
    }));
  }).then(function () {
    return self.clients.claim();
  }));
});

// The page's own files from the cache, whatever the query (?rom=, ?seed=); anything
// else, and anything missing from the cache, from the network.
self.addEventListener('fetch', function (event) {
  var request = event.request;
  var url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  var scope = new URL(self.registration.scope).pathname;
  var key = request;
  if (request.mode === 'navigate' && (url.pathname === scope || url.pathname === scope + 'index.html')) {
    key = 'index.html';
  }
  event.respondWith(caches.open(cacheName).then(function (cache) {
    return cache.match(key);
  }).then(function (kept) {
    return kept || fetch(request);
  }));
});
