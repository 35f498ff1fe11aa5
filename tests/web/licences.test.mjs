// The web package carries the licences: the page links "Licences" to a page of every notice, word
// for word as in the source, which the service worker keeps offline with the rest of the site.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { SOURCE, openBrowser, openPage } from './browser.mjs';

const NOTICES = ['LICENSE', 'tools/fonts/CONSOLE-FONTS-LICENSE', 'tools/fonts/HERSHEY-LICENSE'];
let session;
before(async () => { session = await openBrowser(); });
after(async () => { await session?.close(); });

// The texts of the licences page's notices, as the browser shows them.
function noticesOf(page) {
    return page.$$eval('pre', (blocks) => blocks.map((b) => b.textContent.replace(/\n+$/, '')));
}

test('the page links its licences, kept for offline use, with every notice', async (t) => {
    const page = await openPage(session);
    const href = await page.$$eval('a', (links) =>
        links.filter((a) => a.textContent.trim() === 'Licences').map((a) => a.href));
    assert.equal(href.length, 1, 'one link named Licences');

    await t.test('the service worker keeps the licences page for offline use', async () => {
        // Never fetched before: only the service worker's list of the site's files brings it.
        await page.evaluate(() => navigator.serviceWorker.ready);
        const kept = await page.evaluate(async (url) => {
            for (const name of await caches.keys()) {
                if (await (await caches.open(name)).match(url)) return true;
            }
            return false;
        }, href[0]);
        assert.ok(kept, 'the licences page is not in the offline copy');
    });
    await t.test('the licences page holds each notice as it is in the source', async () => {
        const response = await page.goto(href[0]);
        assert.equal(response.status(), 200);
        const shown = await noticesOf(page);
        for (const notice of NOTICES) {
            const text = readFileSync(join(SOURCE, notice), 'utf8').replace(/\n+$/, '');
            assert.ok(shown.includes(text), `the licences page lacks ${notice}`);
        }
    });
    await page.close();
});
