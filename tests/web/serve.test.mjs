// web/serve.mjs on a small folder: only regular files inside it after links are resolved, only GET
// and HEAD, the precompressed copy the client accepts, validators, and a port that stays put.
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, utimesSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { brotliCompressSync, brotliDecompressSync, gunzipSync, gzipSync } from 'node:zlib';

import { serve } from '../../web/serve.mjs';

const SERVER = new URL('../../web/serve.mjs', import.meta.url).pathname;
const work = mkdtempSync(join(tmpdir(), 'dorvalen-serve-'));
const site = join(work, 'site');
const PAGE = '<p>page</p>\n';
const SCRIPT = 'console.log("the script");\n'.repeat(20);

let server;
let url;
before(async () => {
    mkdirSync(join(site, 'folder'), { recursive: true });
    writeFileSync(join(work, 'secret.txt'), 'outside\n');
    writeFileSync(join(site, 'index.html'), PAGE);
    writeFileSync(join(site, 'game.js'), SCRIPT);
    writeFileSync(join(site, 'game.js.gz'), gzipSync(SCRIPT));
    writeFileSync(join(site, 'game.js.br'), brotliCompressSync(SCRIPT));
    // A copy older than its file is stale (a build that did not rewrite it): never served.
    writeFileSync(join(site, 'page.css'), 'new\n');
    writeFileSync(join(site, 'page.css.gz'), gzipSync('old\n'));
    utimesSync(join(site, 'page.css.gz'), 1000, 1000);
    symlinkSync(join(work, 'secret.txt'), join(site, 'out.txt'));
    symlinkSync(work, join(site, 'up'));
    symlinkSync('game.js', join(site, 'inside.js'));
    spawnSync('mkfifo', [join(site, 'pipe')]);
    ({ server, url } = await serve(site));
});
after(() => {
    server?.close();
    rmSync(work, { recursive: true, force: true });
});

// One request with exactly these headers; the body as it came, undecoded.
function fetchRaw(path, { method = 'GET', headers = {} } = {}) {
    return new Promise((resolve, reject) => {
        const req = request(new URL(path, url), { method, headers }, (res) => {
            const chunks = [];
            res.on('data', (c) => chunks.push(c));
            res.on('end', () => resolve({ status: res.statusCode, headers: res.headers, body: Buffer.concat(chunks) }));
        });
        req.on('error', reject);
        req.end();
    });
}

test('only regular files inside the folder are served', async (t) => {
    const CASES = [
        ['the page at /', '/', 200],
        ['a file', '/game.js', 200],
        ['a link that stays inside', '/inside.js', 200],
        ['a link to a file outside', '/out.txt', 404],
        ['a path through a link to a folder outside', '/up/secret.txt', 404],
        ['dot-dot, encoded', '/%2e%2e/secret.txt', 404],
        ['a folder without its index', '/folder', 404],
        ['a FIFO, which would block a read', '/pipe', 404],
        ['a missing file', '/none.js', 404],
        ['a malformed escape', '/%E0%A4%A', 404],
    ];
    for (const [name, path, status] of CASES) {
        await t.test(name, async () => {
            const got = await fetchRaw(path);
            assert.equal(got.status, status);
            if (status === 404) assert.doesNotMatch(got.body.toString(), /outside/);
        });
    }
});

test('only GET and HEAD are answered', async (t) => {
    for (const method of ['POST', 'PUT', 'DELETE', 'OPTIONS']) {
        await t.test(method, async () => {
            const got = await fetchRaw('/index.html', { method });
            assert.equal(got.status, 405);
            assert.equal(got.headers.allow, 'GET, HEAD');
        });
    }
    await t.test('HEAD has the headers of GET and no body', async () => {
        const got = await fetchRaw('/index.html', { method: 'HEAD' });
        assert.equal(got.status, 200);
        assert.equal(Number(got.headers['content-length']), PAGE.length);
        assert.equal(got.body.length, 0);
    });
});

test('the copy the client accepts is sent, with a validator', async (t) => {
    const CASES = [
        ['nothing accepted', '', undefined],
        ['gzip', 'gzip, deflate', 'gzip'],
        ['brotli before gzip', 'gzip, br', 'br'],
        ['brotli refused by q=0', 'br;q=0, gzip', 'gzip'],
    ];
    for (const [name, accept, encoding] of CASES) {
        await t.test(name, async () => {
            const got = await fetchRaw('/game.js', { headers: { 'accept-encoding': accept } });
            assert.equal(got.headers['content-encoding'], encoding);
            assert.equal(got.headers.vary, 'Accept-Encoding');
            const decode = { gzip: gunzipSync, br: brotliDecompressSync }[encoding] ?? ((b) => b);
            const body = decode(got.body);
            assert.equal(body.toString(), SCRIPT);
        });
    }
    await t.test('a stale copy is passed over', async () => {
        const got = await fetchRaw('/page.css', { headers: { 'accept-encoding': 'gzip' } });
        assert.equal(got.headers['content-encoding'], undefined);
        assert.equal(got.body.toString(), 'new\n');
    });
    await t.test('the same ETag gives 304, another encoding\'s does not', async () => {
        const first = await fetchRaw('/game.js', { headers: { 'accept-encoding': 'gzip' } });
        assert.ok(first.headers.etag);
        const again = await fetchRaw('/game.js', {
            headers: { 'accept-encoding': 'gzip', 'if-none-match': first.headers.etag },
        });
        assert.equal(again.status, 304);
        assert.equal(again.body.length, 0);
        const plain = await fetchRaw('/game.js', { headers: { 'if-none-match': first.headers.etag } });
        assert.equal(plain.status, 200);
        assert.equal(plain.body.toString(), SCRIPT);
    });
});

// Runs the server's command line until it prints its first line (or ends).
function runServer(...args) {
    return new Promise((resolve) => {
        const child = spawn(process.execPath, [SERVER, site, ...args]);
        let out = '';
        let err = '';
        const done = (status) => resolve({ child, status, out, err });
        child.stdout.on('data', (d) => { out += d; if (out.includes('\n')) done(null); });
        child.stderr.on('data', (d) => { err += d; });
        // 'close', not 'exit': a child's last lines may arrive after it has exited.
        child.on('close', (status) => done(status));
    });
}

test('the port stays put: the same address every run, and a taken one stops the server', async () => {
    const { port } = server.address();
    const taken = await runServer(String(port));
    assert.equal(taken.status, 1);
    assert.match(taken.err, new RegExp(`port ${port} of 127.0.0.1 is taken`));
    assert.equal(taken.out, '');

    // A free port, given twice in turn: the same address both times.
    const probe = await serve(site, 0);
    const free = probe.server.address().port;
    await new Promise((r) => probe.server.close(r));
    for (let run = 0; run < 2; ++run) {
        const served = await runServer(String(free));
        assert.match(served.out, new RegExp(`http://127\\.0\\.0\\.1:${free}/`));
        served.child.kill();
        await new Promise((r) => served.child.once('exit', r));
    }
});
