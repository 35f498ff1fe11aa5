// The pictures of docs/screens, played in the page: every key script of the folder typed into
// headless Chromium on the page's virtual clock, in the order docs/make_pictures.sh plays them
// on one drive C:, and every shot read back from the canvas at scale 1 and compared pixel for
// pixel with docs/pictures. The tones, read back from the page's speaker log, and DATA.DAT are
// compared with the ones stored beside each script (SCRIPT.sound, SCRIPT.DATA.DAT).
import assert from 'node:assert/strict';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { SOURCE, openBrowser, openPage, playScript, press, waitForRun } from './browser.mjs';
import { readKeyScript } from './key_script.mjs';
import { difference, readPng } from './png.mjs';

const SCREENS = join(SOURCE, 'docs/screens');
const PICTURES = join(SOURCE, 'docs/pictures');

let session;
let page;
before(async () => {
    session = await openBrowser();
    page = await openPage(session);
});
after(() => session?.close());

function script(name) {
    return readKeyScript(join(SCREENS, `${name}.keys`));
}

async function playAndCompare(name) {
    const shots = [];
    const heard = await page.evaluate(() => window.dorvalen.speakerLog.length);
    const status = await playScript(page, script(name), async (shot, rgb) => {
        const want = readPng(join(PICTURES, `${shot}.png`));
        const { count, first } = difference(rgb, want.rgb, 640);
        shots.push({ shot, count, first });
        // A picture that differs is kept for a look when DORVALEN_WEB_KEEP names a folder.
        if (count && process.env.DORVALEN_WEB_KEEP) {
            const header = Buffer.from('P6 640 480 255\n', 'latin1');
            writeFileSync(join(process.env.DORVALEN_WEB_KEEP, `${shot}.ppm`), Buffer.concat([header, rgb]));
        }
    });
    for (const { shot, count, first } of shots) {
        assert.equal(count, 0, `${name}: ${shot} differs from docs/pictures in ${count} pixels, ` +
            `the first at ${JSON.stringify(first)}`);
    }
    assert.ok(shots.length > 0, `${name} took no shot`);
    const sound = join(SCREENS, `${name}.sound`);
    if (existsSync(sound)) {
        const log = await page.evaluate((from) => window.dorvalen.speakerLog.slice(from), heard);
        assert.deepEqual(log, readFileSync(sound, 'utf8').split('\n').filter(Boolean), `${name}: tones`);
    }
    const records = join(SCREENS, `${name}.DATA.DAT`);
    if (existsSync(records)) {
        const bytes = await page.evaluate(() => {
            const data = window.dorvalen.readDrive('WINDOWS/Dorvalen/DATA.DAT');
            return data && Array.from(data);
        });
        assert.deepEqual(Buffer.from(bytes ?? []), readFileSync(records), `${name}: DATA.DAT`);
    }
    return status;
}

// The next run starts from the page's overlay by a key, as a player goes on.
async function startFromOverlay(program) {
    const serial = await page.evaluate(() => window.dorvalen.current?.serial ?? null);
    await page.waitForSelector('#overlay:not([hidden])');
    await press(page, { key: ' ', code: 'Space' });
    await waitForRun(page, program, serial);
}

// Setup that leaves the game installed hands over to it at once, as on the desktop.
async function gameAfterSetup() {
    const setup = await page.evaluate(() => window.dorvalen.history.at(-1));
    assert.equal(setup.program, 'setup');
    await waitForRun(page, 'game', setup.serial);
    assert.equal(await page.$eval('#overlay', (e) => e.hidden), true);
}

async function startFromButton(id, program) {
    const serial = await page.evaluate(() => window.dorvalen.current?.serial ?? null);
    await page.click(id);
    await waitForRun(page, program, serial);
}

test('the docs/screens scripts give the stored pictures in the page', async (t) => {
    await t.test('the first visit runs setup, which installs', async () => {
        await startFromOverlay('setup');
        assert.equal(await playAndCompare('setup-install'), 0);
        await gameAfterSetup();
    });
    await t.test('Setup again refuses a second installation', async () => {
        await startFromButton('#setup-again', 'setup');
        assert.equal(await playAndCompare('setup-again'), 0);
    });
    await t.test('the installed game lists no records yet', async () => {
        await gameAfterSetup();
        assert.equal(await playAndCompare('game-no-records'), 0);
    });
    await t.test('a round that stores its winner', async () => {
        await startFromOverlay('game');
        assert.equal(await playAndCompare('game-round'), 0);
    });
    await t.test('eleven more rounds and the list of twelve', async () => {
        await startFromOverlay('game');
        assert.equal(await playAndCompare('game-records'), 0);
        const size = await page.evaluate(() => window.dorvalen.recordsSize());
        assert.equal(size.files, 5);
    });
    await t.test('the list without DATA.DAT', async () => {
        const moved = await page.evaluate(async () => {
            const FS = window.dorvalen.driveFS();
            const records = '/drive_c/WINDOWS/Dorvalen/data.dat';
            const bytes = FS.readFile(records);
            FS.unlink(records);
            await window.dorvalen.saveDrive();
            return Array.from(bytes);
        });
        assert.equal(moved.length, 12 * 120);
        await startFromOverlay('game');
        assert.equal(await playAndCompare('game-no-data'), 0);
        await page.evaluate(async (bytes) => {
            window.dorvalen.driveFS().writeFile('/drive_c/WINDOWS/Dorvalen/data.dat', new Uint8Array(bytes));
            await window.dorvalen.saveDrive();
        }, moved);
    });
    await t.test('the installed uninstaller removes the game', async () => {
        await startFromButton('#uninstall', 'end');
        assert.equal(await playAndCompare('uninstall'), 0);
    });
    await t.test("the package's uninstaller then finds nothing", async () => {
        await startFromButton('#uninstall', 'end');
        assert.equal(await playAndCompare('uninstall-again'), 0);
    });
    assert.deepEqual(page.errors, []);
});
