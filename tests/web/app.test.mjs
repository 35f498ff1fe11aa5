// The page as an app: Chromium finds it installable and its icons load; a new build deployed at
// the same address is what a returning visitor runs after a reload, while a tab opened before it
// never takes a file of the new build; offline the page still plays.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { SITE, SOURCE, openBrowser, openPage, playScript, press, waitForRun } from './browser.mjs';
import { readKeyScript } from './key_script.mjs';

const work = mkdtempSync(join(tmpdir(), 'dorvalen-app-'));
const live = join(work, 'site');  // the folder the server serves, deployed anew by the test
const buildOf = (folder) =>
    /<meta name="dorvalen-build" content="([^"]*)">/.exec(readFileSync(join(folder, 'index.html'), 'utf8'))[1];

let session;
before(async () => {
    cpSync(SITE, live, { recursive: true });
    session = await openBrowser({ site: live });
});
after(async () => {
    await session?.close();
    rmSync(work, { recursive: true, force: true });
});

// A second build of the same page: its page.js and setup.js say which build they are.
function deploySecondBuild() {
    appendFileSync(join(live, 'page.js'), "\nwindow.dorvalenBuildMark = 'second';\n");
    appendFileSync(join(live, 'setup.js'), "\nwindow.dorvalenSetupMark = 'second';\n");
    const result = spawnSync(process.execPath, [join(SOURCE, 'tools/web_site.mjs'), join(SOURCE, 'web'), live],
        { encoding: 'utf8' });
    assert.equal(result.status, 0, result.stderr);
}

// The build of the worker that controls the page, once one does.
function workerBuild(page) {
    return page.evaluate(async () => {
        for (;;) {
            const worker = navigator.serviceWorker.controller;
            if (worker) {
                const answer = new Promise((resolve) => {
                    navigator.serviceWorker.addEventListener('message', (e) => resolve(e.data.build), { once: true });
                });
                worker.postMessage('build');
                const build = await Promise.race([answer, new Promise((r) => setTimeout(() => r(null), 200))]);
                if (build) return build;
            }
            await new Promise((r) => setTimeout(r, 20));
        }
    });
}

async function waitForWorker(page, build) {
    for (;;) {
        if ((await workerBuild(page)) === build) return;
        await new Promise((r) => setTimeout(r, 50));
    }
}

test('the page installs as an app and takes a new build on the next visit', async (t) => {
    const first = buildOf(live);
    const page = await openPage(session);
    await waitForWorker(page, first);

    await t.test('Chromium finds it installable, and the icons load at their sizes', async () => {
        const { installabilityErrors } = await page.cdp.send('Page.getInstallabilityErrors');
        assert.deepEqual(installabilityErrors, []);
        const icons = await page.evaluate(async () => {
            const manifest = await (await fetch(document.querySelector('link[rel=manifest]').href)).json();
            const links = [...manifest.icons, { src: document.querySelector('link[rel=icon]').getAttribute('href'), sizes: '32x32' }];
            return Promise.all(links.map(async (icon) => {
                const response = await fetch(icon.src);
                const bitmap = await createImageBitmap(await response.blob());
                return { sizes: icon.sizes, got: `${bitmap.width}x${bitmap.height}`, type: response.headers.get('content-type') };
            }));
        });
        for (const icon of icons) {
            assert.equal(icon.got, icon.sizes);
            assert.equal(icon.type, 'image/png');
        }
        assert.deepEqual(icons.map((i) => i.sizes).sort(), ['192x192', '32x32', '512x512']);
    });

    deploySecondBuild();
    const second = buildOf(live);
    assert.notEqual(second, first);

    await t.test('a tab opened before the deployment takes nothing of the new build', async () => {
        await page.click('#setup-again');
        await page.waitForFunction(() => /newer build/.test(document.getElementById('status').textContent), { polling: 20 });
        assert.equal(await page.evaluate(() => window.dorvalenSetupMark ?? null), null);
        assert.equal(await page.evaluate(() => window.dorvalenBuildMark ?? null), null);
    });

    await t.test('after a reload the visitor runs the new build, all of it', async () => {
        await page.reload();
        await page.evaluate(() => window.dorvalen.ready);
        assert.equal(await page.evaluate(() => window.dorvalenBuildMark), 'second');
        await waitForWorker(page, second);
        await press(page, { key: ' ', code: 'Space' });
        await waitForRun(page, 'setup');
        assert.equal(await page.evaluate(() => window.dorvalenSetupMark), 'second');
        const script = readKeyScript(join(SOURCE, 'docs/screens/setup-install.keys'));
        assert.equal(await playScript(page, script.slice(0, 4), () => {}), 3);
    });

    await t.test('offline, the new build loads and plays', async () => {
        await page.setOfflineMode(true);
        await page.reload();
        await page.evaluate(() => window.dorvalen.ready);
        assert.equal(await page.evaluate(() => window.dorvalenBuildMark), 'second');
        await press(page, { key: ' ', code: 'Space' });
        await waitForRun(page, 'setup');
        const script = readKeyScript(join(SOURCE, 'docs/screens/setup-install.keys'));
        assert.equal(await playScript(page, script, () => {}), 0);
        await waitForRun(page, 'game');
        await page.setOfflineMode(false);
    });
    assert.deepEqual(page.errors, []);
});
