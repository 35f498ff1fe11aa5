// Serves a built web package (a static folder) on 127.0.0.1, on a port that is free, and
// prints its address. Any static server will do; this one needs only Node.
//
//   node web/serve.mjs FOLDER [PORT]
import { createServer } from 'node:http';
import { readFile, stat } from 'node:fs/promises';
import { extname, join, normalize, resolve, sep } from 'node:path';
import { pathToFileURL } from 'node:url';

const TYPES = {
    '.html': 'text/html; charset=utf-8', '.js': 'text/javascript; charset=utf-8',
    '.mjs': 'text/javascript; charset=utf-8', '.css': 'text/css; charset=utf-8',
    '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.png': 'image/png',
    '.json': 'application/json',
};

// Resolves to { server, url } once the server listens.
export function serve(folder, port = 0) {
    const root = resolve(folder);
    const server = createServer(async (request, response) => {
        try {
            const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
            let file = normalize(join(root, path));
            // Nothing outside the folder is served, whatever the request says.
            if (file !== root && !file.startsWith(root + sep)) throw new Error('outside');
            if ((await stat(file)).isDirectory()) file = join(file, 'index.html');
            const body = await readFile(file);
            response.writeHead(200, {
                'Content-Type': TYPES[extname(file)] || 'application/octet-stream',
                'Cache-Control': 'no-cache',
            });
            response.end(request.method === 'HEAD' ? undefined : body);
        } catch {
            response.writeHead(404, { 'Content-Type': 'text/plain' });
            response.end('not found\n');
        }
    });
    return new Promise((ready, fail) => {
        server.once('error', fail);
        server.listen(port, '127.0.0.1', () => {
            ready({ server, url: `http://127.0.0.1:${server.address().port}/` });
        });
    });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
    const [folder, port] = process.argv.slice(2);
    if (!folder) {
        console.error('usage: node web/serve.mjs FOLDER [PORT]');
        process.exit(2);
    }
    const { url } = await serve(folder, Number(port || 0));
    console.log(`DORVALEN GAME in the browser: ${url}  (Ctrl+C stops the server)`);
}
