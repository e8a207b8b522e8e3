// Keeps the whole game in one cache, so an installed game starts without a network.
const CACHE = 'parking-@VERSION@';
const FILES = ['./', 'index.html', 'manifest.webmanifest', 'parking.js', 'parking.wasm', 'parking.data',
  'icon-192.png', 'icon-512.png'];

self.addEventListener('install', (e) => {
  e.waitUntil(caches.open(CACHE).then((c) => c.addAll(FILES)).then(() => self.skipWaiting()));
});

self.addEventListener('activate', (e) => {
  e.waitUntil(caches.keys()
    .then((keys) => Promise.all(keys.filter((k) => k.startsWith('parking-') && k !== CACHE).map((k) => caches.delete(k))))
    .then(() => self.clients.claim()));
});

self.addEventListener('fetch', (e) => {
  if (e.request.method !== 'GET') return;
  e.respondWith(caches.open(CACHE).then((c) =>
    c.match(e.request, {ignoreSearch: true}).then((hit) => hit || fetch(e.request))));
});
