// Serves a built web package (a static folder) on 127.0.0.1 and prints its address. Any static
// server will do; this one needs only Node.
//
//   node web/serve.mjs FOLDER [PORT]      PORT 0: any free port
//
// Browser storage belongs to the address, port included, so the port is fixed: a port that is
// taken stops the server with one line rather than moving the player's records elsewhere.
import { createReadStream } from 'node:fs';
import { realpath, stat } from 'node:fs/promises';
import { createServer } from 'node:http';
import { extname, join, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

export const DEFAULT_PORT = 8637;

const TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
    '.json': 'application/json', '.webmanifest': 'application/manifest+json',
};
// The build writes FILE.br and FILE.gz beside FILE; the client's choice, best first.
const ENCODINGS = [['br', '.br'], ['gzip', '.gz']];

// The file that `urlPath` names inside `root` (a real path), or null: links are resolved first,
// so a link that leads out of the folder serves nothing, and only regular files are served.
async function fileFor(root, urlPath) {
    try {
        const path = decodeURIComponent(urlPath);
        if (path.includes('\0')) return null;
        const file = await realpath(join(root, path));
        if (!file.startsWith(root + sep)) return null;
        const info = await stat(file);
        return info.isFile() ? { file, info } : null;
    } catch {
        return null;
    }
}

function accepted(header = '') {
    const names = new Set();
    for (const part of header.split(',')) {
        const [name, ...params] = part.trim().toLowerCase().split(';');
        const q = params.map((p) => p.trim()).find((p) => p.startsWith('q='));
        if (!q || Number(q.slice(2)) > 0) names.add(name);
    }
    return names;
}

const etagOf = (info, encoding) =>
    `"${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}${encoding ? `-${encoding}` : ''}"`;

function fresh(request, etag) {
    const match = request.headers['if-none-match'];
    return !!match && match.split(',').some((tag) => tag.trim().replace(/^W\//, '') === etag);
}

async function answer(root, request, response) {
    if (request.method !== 'GET' && request.method !== 'HEAD') {
        response.writeHead(405, { Allow: 'GET, HEAD', 'Content-Type': 'text/plain' });
        return response.end('method not allowed\n');
    }
    const target = new URL(request.url, 'http://localhost').pathname.replace(/\/$/, '/index.html');
    const found = await fileFor(root, target);
    if (!found) {
        response.writeHead(404, { 'Content-Type': 'text/plain' });
        return response.end('not found\n');
    }
    // A precompressed copy is served only when it is at least as new as the file it stands for.
    let { file, info } = found;
    let encoding = null;
    const wanted = accepted(request.headers['accept-encoding']);
    for (const [name, suffix] of ENCODINGS) {
        if (!wanted.has(name)) continue;
        const copy = await fileFor(root, target + suffix);
        if (copy && copy.info.mtimeMs >= info.mtimeMs) {
            ({ file, info } = copy);
            encoding = name;
            break;
        }
    }
    const etag = etagOf(info, encoding);
    const headers = {
        'Content-Type': TYPES[extname(found.file)] || 'application/octet-stream',
        // Always asked again, answered by 304 while it is the same: an update is never missed.
        'Cache-Control': 'no-cache',
        ETag: etag,
        Vary: 'Accept-Encoding',
    };
    if (fresh(request, etag)) {
        response.writeHead(304, headers);
        return response.end();
    }
    if (encoding) headers['Content-Encoding'] = encoding;
    headers['Content-Length'] = info.size;
    response.writeHead(200, headers);
    if (request.method === 'HEAD') return response.end();
    createReadStream(file).on('error', () => response.destroy()).pipe(response);
}

// Resolves to { server, url } once the server listens; rejects when the port is taken.
export async function serve(folder, port = 0) {
    const root = await realpath(folder);
    const server = createServer((request, response) => {
        answer(root, request, response).catch(() => {
            if (!response.headersSent) response.writeHead(500);
            response.end();
        });
    });
    return new Promise((ready, fail) => {
        server.once('error', fail);
        server.listen(port, '127.0.0.1', () => {
            server.off('error', fail);
            ready({ server, url: `http://127.0.0.1:${server.address().port}/` });
        });
    });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
    const [folder, portText = String(DEFAULT_PORT)] = process.argv.slice(2);
    const port = Number(portText);
    if (!folder || !/^\d+$/.test(portText) || port > 65535) {
        console.error('usage: node web/serve.mjs FOLDER [PORT]   (PORT from 0 to 65535)');
        process.exit(2);
    }
    try {
        const { url } = await serve(folder, port);
        console.log(`DORVALEN GAME in the browser: ${url}  (Ctrl+C stops the server)`);
    } catch (error) {
        if (error.code === 'EADDRINUSE') {
            console.error(`error: port ${port} of 127.0.0.1 is taken (is the game served ` +
                'already?); the page keeps its records by its address, so it is not moved: ' +
                'stop the other server or give another port with --port N');
        } else {
            console.error(`error: cannot serve ${folder} on port ${port}: ${error.message}`);
        }
        process.exit(1);
    }
}
