// The page's files of one build, kept together in a cache named for that build: the game starts
// without the network, and a new build's files take the place of these all at once, at the next
// start, never a new quorvin.js beside an old quorvin.wasm. tools/web-worker fills in the build.
'use strict';
const Build = '@BUILD@';
const Files = @FILES@; // name: SHA-256 of its bytes
const Kept = 'quorvin-' + Build;
const Scope = new URL('./', self.location).pathname;

// Each file as the build made it, or no install at all: a server half-way through putting a new
// build in place leaves the old one running. The browser's HTTP cache serves first (the page
// has just loaded these), the network where that holds another build's.
async function fetchChecked(name, digest) {
  // The page as it was opened (./), so that the browser's copy of it serves.
  const url = name === 'index.html' ? './' : name;
  for (const cache of ['default', 'reload']) {
    const response = await fetch(url, { cache });
    if (!response.ok) throw new Error(`${name}: ${response.status}`);
    const hash = await crypto.subtle.digest('SHA-256', await response.clone().arrayBuffer());
    const hex = Array.from(new Uint8Array(hash), (b) => b.toString(16).padStart(2, '0')).join('');
    if (hex === digest) return response;
  }
  throw new Error(`${name} is not this build's`);
}

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const responses = await Promise.all(Object.entries(Files).map(([name, digest]) => fetchChecked(name, digest)));
    const cache = await caches.open(Kept);
    await Promise.all(Object.keys(Files).map((name, i) => cache.put(name, responses[i])));
  })());
});

// The old build's files go once the new one serves.
self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((name) => name.startsWith('quorvin-') && name !== Kept).map((name) => caches.delete(name)))));
});

// Told by the worker it replaces: no page of the old build is open any more.
self.addEventListener('message', (event) => {
  if (event.data === 'take over') self.skipWaiting();
});

// The page asked for again once the new build is in (its waiting place empty), or after five
// seconds whatever came of it: then the old build, still in, serves it.
const Again = `<!DOCTYPE html><html lang="en"><head><meta charset="utf-8"><title>Quorvin</title></head>
<body style="background:#000"><script>
let tries = 0;
(function look() {
  navigator.serviceWorker.getRegistration().then((r) => {
    if (!r || !r.waiting || ++tries > 100) location.reload(); else setTimeout(look, 50);
  }, () => location.reload());
})();
</script></body></html>`;

// A start with a new build ready and no other page of the game open: the new build takes over
// and the page starts again under it, so a page loads one build's files only.
async function startPage(event, name) {
  const waiting = self.registration.waiting;
  // A page closed a moment ago may still be counted: it is given a second to go.
  let open = waiting ? (await self.clients.matchAll({ type: 'window' })).length : 1;
  for (let tries = 0; open > 0 && waiting && tries < 10; ++tries) {
    await new Promise((done) => setTimeout(done, 100));
    open = (await self.clients.matchAll({ type: 'window' })).length;
  }
  if (waiting && open === 0) {
    // The new build comes in only once this worker has answered every request, this one
    // included: so it is told, this request is answered at once, and the page asks again when
    // the new build is in. Waiting for it here would wait for good.
    waiting.postMessage('take over');
    return new Response(Again, { headers: { 'Content-Type': 'text/html; charset=utf-8' } });
  }
  return serveKept(event, name);
}

async function serveKept(event, name) {
  const kept = await (await caches.open(Kept)).match(name);
  return kept || fetch(event.request);
}

self.addEventListener('fetch', (event) => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== self.location.origin || !url.pathname.startsWith(Scope)) return;
  let name = url.pathname.slice(Scope.length);
  if (event.request.mode === 'navigate' && name === '') name = 'index.html';
  if (!(name in Files)) return;
  event.respondWith(event.request.mode === 'navigate' ? startPage(event, name) : serveKept(event, name));
});
