// The page's service worker: it keeps the game's files, so that after the first visit
// the page plays with no network at all. The build writes in the version (a digest of
// the files) and the list of files; a new build is a new worker, which fetches the new
// files whole beside the old ones and takes over once the open page has all it needs.
'use strict';

const VERSION = '@MOXYL_PAGE_VERSION@';
const FILES = [@MOXYL_PAGE_FILES@];
const CACHE_PREFIX = 'moxyl-page-';
const CACHE = CACHE_PREFIX + VERSION;

self.addEventListener('install', (event) => {
  // Fetched afresh past any HTTP cache, so that the set is of one build.
  event.waitUntil(caches.open(CACHE).then((cache) =>
    cache.addAll(FILES.map((name) => new Request(name, { cache: 'reload' })))));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys()
    .then((names) => Promise.all(names
      .filter((name) => name.startsWith(CACHE_PREFIX) && name !== CACHE)
      .map((name) => caches.delete(name))))
    .then(() => self.clients.claim()));
});

// The page says when a waiting newer worker may take over.
self.addEventListener('message', (event) => {
  if (event.data === 'take-over') self.skipWaiting();
});

// The page's own files come from the kept set; anything else goes to the network as usual.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET') return;
  const url = new URL(request.url);
  // The board's API and its runs, where the board serves this page, always go to the
  // network: a verdict or a recording is never answered from the kept set.
  if (url.pathname.startsWith('/api/') || url.pathname.startsWith('/runs/')) return;
  const scope = new URL(self.registration.scope);
  if (url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname)) return;
  // The page's address with or without its name, and whatever words follow the '?'.
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (!FILES.includes(name)) return;
  event.respondWith(caches.open(CACHE)
    .then((cache) => cache.match(name))
    .then((kept) => kept || fetch(request)));
});
