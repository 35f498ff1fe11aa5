// web_site: the last step of the web build. Names the build by its files' contents, writes the
// page and the service worker with that name and the list of the files' hashes (so that a tab
// is only ever served one build's files), and writes a gzip and a brotli copy beside each file
// that shrinks by them, for the server to send by Accept-Encoding.
//
//   node tools/web_site.mjs SHELL_DIR SITE_DIR   (SHELL_DIR holds index.html and sw.js as written)
import { createHash } from 'node:crypto';
import { readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const [shell, site] = process.argv.slice(2);
if (!shell || !site) {
    console.error('usage: node tools/web_site.mjs SHELL_DIR SITE_DIR');
    process.exit(2);
}

const COPIES = ['.gz', '.br'];
const isCopy = (name) => COPIES.some((suffix) => name.endsWith(suffix));
const sha256 = (bytes) => createHash('sha256').update(bytes).digest('hex');

// A copy left by an earlier build of a file that is gone would be served for nothing.
for (const name of readdirSync(site)) {
    if (isCopy(name)) rmSync(join(site, name));
}
const names = readdirSync(site)
    .filter((name) => statSync(join(site, name)).isFile() && name !== 'index.html' && name !== 'sw.js')
    .sort();

const files = {};
for (const name of names) files[name] = sha256(readFileSync(join(site, name)));
const indexTemplate = readFileSync(join(shell, 'index.html'), 'utf8');
const version = sha256(JSON.stringify([files, indexTemplate])).slice(0, 16);

// The page says which build it is; the service worker learns it from the page it serves.
const marker = '<meta name="dorvalen-build" content="dev">';
if (!indexTemplate.includes(marker)) throw new Error(`index.html lacks ${marker}`);
const index = indexTemplate.replace(marker, `<meta name="dorvalen-build" content="${version}">`);
writeFileSync(join(site, 'index.html'), index);
files['index.html'] = sha256(index);

const workerTemplate = readFileSync(join(shell, 'sw.js'), 'utf8');
const placeholder = "const BUILD = { version: 'dev', files: {} };";
if (!workerTemplate.includes(placeholder)) throw new Error(`sw.js lacks ${placeholder}`);
writeFileSync(join(site, 'sw.js'), workerTemplate.replace(placeholder,
    `const BUILD = ${JSON.stringify({ version, files }, null, 1)};`));

for (const name of readdirSync(site)) {
    const bytes = readFileSync(join(site, name));
    const gz = gzipSync(bytes, { level: 9 });
    if (gz.length < bytes.length * 0.95) writeFileSync(join(site, `${name}.gz`), gz);
    const br = brotliCompressSync(bytes, {
        params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length },
    });
    if (br.length < bytes.length * 0.95) writeFileSync(join(site, `${name}.br`), br);
}
console.log(`web_site: build ${version}, ${Object.keys(files).length} files`);
