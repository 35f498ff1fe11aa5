// Keeps the page working offline, and a tab on one build's files. The build names itself and
// lists its files' hashes below (tools/web_site.mjs). Each build's files are kept in a cache of
// their own; a tab is served from the build of the page it opened with, whichever worker is
// running, so a tab opened before a new deployment never mixes its page.js with the new
// setup.js. A file of that build not yet kept is fetched when first asked for and kept only when
// its hash is the build's; another build's file is refused, and the page says to reload.
//
// A page opened online is the newest one the server has: the browser checks this file at each
// visit, and a new build's worker takes over at once (its own tabs come at the next visit).
const BUILD = { version: 'dev', files: {} };

const PREFIX = 'dorvalen-build-';
const CACHE = PREFIX + BUILD.version;
const TABS = 'dorvalen-tabs';  // client id -> build, in a cache so that any worker can read it
// What every visit needs; the other programs' files are kept when first needed.
const SHELL = [
    'index.html', 'page.css', 'page.js', 'host.js', 'speaker.js', 'drive.js', 'keys.js',
    'capture.js', 'game.js', 'game.wasm', 'manifest.webmanifest', 'dorvalen-32.png', 'dorvalen-192.png',
    'licences.html',
];
const scope = new URL(self.registration.scope);

async function sha256(bytes) {
    const digest = await crypto.subtle.digest('SHA-256', bytes);
    return Array.from(new Uint8Array(digest), (b) => b.toString(16).padStart(2, '0')).join('');
}

// The file `name` of the build whose list is `files`, from the network: null when the server
// now has another build's, the server's own answer when it has none.
async function fetchChecked(name, files) {
    const response = await fetch(new URL(name, scope), { cache: 'no-cache' });
    if (!response.ok) return response;
    const bytes = await response.arrayBuffer();
    if (files[name] && (await sha256(bytes)) !== files[name]) return null;
    const headers = { 'Content-Type': response.headers.get('Content-Type') || '' };
    return new Response(bytes, { status: 200, headers });
}

// --- the builds each tab runs --------------------------------------------------------------

async function tabs() {
    const kept = await (await caches.open(TABS)).match('tabs.json');
    return kept ? kept.json() : {};
}

async function noteTab(id, version) {
    if (!id) return;
    // Tabs closed since are forgotten on the way.
    const open = new Set((await self.clients.matchAll({ includeUncontrolled: true })).map((c) => c.id));
    const all = Object.fromEntries(Object.entries(await tabs()).filter(([tab]) => open.has(tab)));
    all[id] = version;
    await (await caches.open(TABS)).put('tabs.json', new Response(JSON.stringify(all)));
}

// Drops the builds that no open tab runs, but this worker's own.
async function dropUnused() {
    const open = new Set((await self.clients.matchAll({ includeUncontrolled: true })).map((c) => c.id));
    const all = await tabs();
    for (const id of Object.keys(all)) if (!open.has(id)) delete all[id];
    await (await caches.open(TABS)).put('tabs.json', new Response(JSON.stringify(all)));
    const used = new Set([CACHE, ...Object.values(all).map((v) => PREFIX + v)]);
    for (const name of await caches.keys()) {
        if (name.startsWith(PREFIX) && !used.has(name)) await caches.delete(name);
    }
}

// The list of the files of build `version`, kept with its files.
async function filesOf(version) {
    if (version === BUILD.version) return BUILD.files;
    const kept = await (await caches.open(PREFIX + version)).match('files.json');
    return kept ? kept.json() : null;
}

// --- the worker's life ---------------------------------------------------------------------

self.addEventListener('install', (event) => {
    event.waitUntil((async () => {
        const cache = await caches.open(CACHE);
        await cache.put('files.json', new Response(JSON.stringify(BUILD.files)));
        for (const name of SHELL) {
            if (await cache.match(name)) continue;
            const response = await fetchChecked(name, BUILD.files);
            // The server holds another build already: this worker is stale, the next takes over.
            if (!response?.ok) throw new Error(`${name} is not the file of build ${BUILD.version}`);
            await cache.put(name, response);
        }
        await self.skipWaiting();
    })());
});

self.addEventListener('activate', (event) => {
    event.waitUntil(self.clients.claim().then(dropUnused));
});

// A page: the server's when it answers with a build this worker can name, else the kept one.
async function page(event) {
    const cache = await caches.open(CACHE);
    try {
        // The server sends pages as no-cache: the browser asks it again each time.
        const response = await fetch(event.request);
        const text = await response.clone().text();
        const version = /<meta name="dorvalen-build" content="([^"]*)">/.exec(text)?.[1];
        if (response.ok && version) {
            await noteTab(event.resultingClientId, version);
            if (version === BUILD.version) await cache.put('index.html', response.clone());
            return response;
        }
    } catch {
        // offline: the kept page
    }
    const kept = await cache.match('index.html');
    if (!kept) return fetch(event.request);
    await noteTab(event.resultingClientId, BUILD.version);
    return kept;
}

// A file of the page: from the tab's build, fetched and checked when not kept yet.
async function file(event, name) {
    const version = (await tabs())[event.clientId] || BUILD.version;
    const files = await filesOf(version);
    // A build no worker has listed yet (the page came before its worker): the server's own.
    if (!files) return fetch(event.request);
    if (!(name in files)) return fetch(event.request);
    const cache = await caches.open(PREFIX + version);
    const kept = await cache.match(name);
    if (kept) return kept;
    let fetched = null;
    try {
        fetched = await fetchChecked(name, files);
    } catch {
        return new Response(`${name}: offline, and not kept yet\n`, { status: 503 });
    }
    if (!fetched) {
        return new Response(`${name}: the server has a newer build; reload the page\n`,
            { status: 409 });
    }
    if (!fetched.ok) return fetched;
    await cache.put(name, fetched.clone());
    return fetched;
}

self.addEventListener('fetch', (event) => {
    const request = event.request;
    const url = new URL(request.url);
    if (request.method !== 'GET' || url.origin !== scope.origin) return;
    const name = url.pathname.startsWith(scope.pathname) ? url.pathname.slice(scope.pathname.length) : null;
    // Only the page itself names a build; any other page of the site (the licences) is a file.
    const isPage = name === '' || name === 'index.html';
    if (request.mode === 'navigate' && isPage) return event.respondWith(page(event));
    if (name === null || name === '' || name === 'sw.js') return;
    event.respondWith(file(event, name));
});

// Which build this worker serves, for the page's tests and anyone at the console.
self.addEventListener('message', (event) => {
    if (event.data === 'build') event.source?.postMessage({ build: BUILD.version });
});
