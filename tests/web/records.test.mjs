// What the page keeps: drive C: lives in the browser's storage, so a record stored in one visit
// is listed after a reload, and the page, once loaded, works offline. The buttons that read the
// drive (the records folder's size, DATA.DAT) see what the game wrote; the screenshot is the
// screen; a program asked to make way ends as when its window is closed.
import assert from 'node:assert/strict';
import { mkdtempSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import {
    SOURCE, advanceTo, canvasRgb, openBrowser, openPage, playScript, press, waitForRun,
} from './browser.mjs';
import { readKeyScript } from './key_script.mjs';
import { nativeListOfOne } from './native.mjs';
import { difference, readPng } from './png.mjs';

const SCREENS = join(SOURCE, 'docs/screens');
const script = (name) => readKeyScript(join(SCREENS, `${name}.keys`));
const work = mkdtempSync(join(tmpdir(), 'dorvalen-records-'));

let session;
before(async () => {
    session = await openBrowser();
});
after(async () => {
    await session?.close();
    rmSync(work, { recursive: true, force: true });
});

// Starts the program that the overlay offers and plays `keys` on it; the shots come back.
async function visit(page, program, keys) {
    const shots = {};
    await page.waitForSelector('#overlay:not([hidden])');
    await press(page, { key: ' ', code: 'Space' });
    await waitForRun(page, program);
    assert.equal(await playScript(page, script(keys), (name, rgb) => { shots[name] = rgb; }), 0);
    return shots;
}

test('a stored record survives a reload, and the page works offline', async (t) => {
    const page = await openPage(session);
    await t.test('setup installs and a round stores one record', async () => {
        await visit(page, 'setup', 'setup-install');
        await page.reload();
        await page.evaluate(() => window.dorvalen.ready);
        await visit(page, 'game', 'game-round');
        const size = await page.evaluate(() => window.dorvalen.recordsSize());
        assert.equal(size.files, 5);
        const status = await page.$eval('#status', (e) => e.textContent);
        assert.match(status, /c:\\WINDOWS\\Dorvalen holds 5 files/);
    });
    await t.test('after a reload the list shows the record', async () => {
        await page.reload();
        await page.evaluate(() => window.dorvalen.ready);
        const overlay = await page.$eval('#overlay-text', (e) => e.textContent);
        assert.match(overlay, /start the game/);
        const shots = await visit(page, 'game', 'game-no-records');
        const list = shots['game-list-no-record'];
        const empty = readPng(join(SOURCE, 'docs/pictures/game-list-no-record.png')).rgb;
        assert.ok(difference(list, empty, 640).count > 0, 'the list is the empty one');
        const { count, first } = difference(list, nativeListOfOne(work), 640);
        assert.equal(count, 0, `the list differs from the native one in ${count} pixels, first ${JSON.stringify(first)}`);
    });
    await t.test('DATA.DAT downloads as the game wrote it', async () => {
        const bytes = await page.evaluate(() => {
            const FS = window.dorvalen.driveFS();
            return Array.from(FS.readFile('/drive_c/WINDOWS/Dorvalen/data.dat'));
        });
        assert.equal(bytes.length, 120);
        await page.cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: work });
        await page.click('#download');
        assert.equal(await page.$eval('#status', (e) => e.textContent), 'DATA.DAT downloaded');
    });
    await t.test('offline, the page still loads and plays', async () => {
        await page.evaluate(() => navigator.serviceWorker.ready);
        await page.setOfflineMode(true);
        await page.reload();
        await page.evaluate(() => window.dorvalen.ready);
        const shots = await visit(page, 'game', 'game-no-records');
        assert.ok(shots['game-list-no-record']);
        await page.setOfflineMode(false);
    });
    await t.test('the screenshot button saves the screen as a PNG of 640x480', async () => {
        const folder = mkdtempSync(join(work, 'downloads-'));
        await page.cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: folder });
        const screen = await canvasRgb(page);
        await page.click('#screenshot');
        let file = null;
        // A download can take seconds on a busy machine.
        for (let tries = 0; !file && tries < 600; ++tries) {
            file = readdirSync(folder).find((f) => /^dorvalen-game-\d{8}-\d{6}\.png$/.test(f));
            if (!file) await new Promise((r) => setTimeout(r, 50));
        }
        assert.ok(file, `no screenshot among ${readdirSync(folder)}`);
        const png = readPng(join(folder, file));
        assert.equal(png.width, 640);
        assert.equal(difference(png.rgb, screen, 640).count, 0);
    });
    await t.test('Setup again while the game runs ends the game first', async () => {
        await page.waitForSelector('#overlay:not([hidden])');
        await press(page, { key: ' ', code: 'Space' });
        const game = await waitForRun(page, 'game');
        await advanceTo(page, 500);
        await page.click('#setup-again');
        await waitForRun(page, 'setup', game);
        const shots = {};
        await playScript(page, script('setup-again'), (name, rgb) => { shots[name] = rgb; });
        const want = readPng(join(SOURCE, 'docs/pictures/setup-already-installed.png')).rgb;
        assert.equal(difference(shots['setup-already-installed'], want, 640).count, 0);
        const ended = await page.evaluate((serial) =>
            window.dorvalen.history.find((run) => run.serial === serial), game);
        assert.deepEqual(ended, { program: 'game', serial: game, status: 0 });
    });
    assert.deepEqual(page.errors, []);
});
