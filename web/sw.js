// Keeps the page working offline once it has been loaded: every file of the page is kept in
// the browser's cache, fetched anew when the network answers and taken from the cache when
// it does not.
const CACHE = 'dorvalen';
const FILES = [
    './', 'index.html', 'page.css', 'page.js', 'host.js', 'speaker.js', 'drive.js',
    'game.js', 'game.wasm', 'setup.js', 'setup.wasm', 'setup.data', 'end.js', 'end.wasm',
    'end.data', 'licences.html',
];

self.addEventListener('install', (event) => {
    event.waitUntil(caches.open(CACHE)
        .then((cache) => cache.addAll(FILES))
        .then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
    event.waitUntil(self.clients.claim());
});

self.addEventListener('fetch', (event) => {
    const request = event.request;
    if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
    event.respondWith((async () => {
        try {
            const response = await fetch(request);
            // The page need not wait for the copy to be kept.
            if (response.ok) {
                const copy = response.clone();
                event.waitUntil(caches.open(CACHE).then((cache) => cache.put(request, copy)));
            }
            return response;
        } catch (error) {
            const kept = await caches.match(request, { ignoreSearch: true });
            if (kept) return kept;
            throw error;
        }
    })());
});
