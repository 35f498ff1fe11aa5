// The pictures of docs/screens, played in the page: every key script of the folder typed into
// headless Chromium on the page's virtual clock, in the order docs/make_pictures.sh plays them
// on one drive C:, and every shot read back from the canvas at scale 1 and compared pixel for
// pixel with docs/pictures. The game's tones are compared with a native headless run's log.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { SOURCE, canvasRgb, finish, openBrowser, openPage, playScript, press, waitForRun } from './browser.mjs';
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
    return status;
}

// The next run starts from the page's overlay by a key, as a player goes on.
async function startFromOverlay(program) {
    const serial = await page.evaluate(() => window.dorvalen.current?.serial ?? null);
    await page.waitForSelector('#overlay:not([hidden])');
    await press(page, { key: ' ', code: 'Space' });
    await waitForRun(page, program, serial);
}

async function startFromButton(id, program) {
    const serial = await page.evaluate(() => window.dorvalen.current?.serial ?? null);
    await page.click(id);
    await waitForRun(page, program, serial);
}

// The speaker log of a native headless run of game-round.keys on a drive that setup made.
function nativeSoundLog() {
    const dist = process.env.DORVALEN_NATIVE_DIST;
    assert.ok(dist, 'DORVALEN_NATIVE_DIST names no native package to compare the tones with');
    const work = mkdtempSync(join(tmpdir(), 'dorvalen-native-'));
    try {
        const env = { PATH: process.env.PATH, HOME: work, DORVALEN_VIDEO: 'headless',
            DORVALEN_DRIVE_C: join(work, 'drive') };
        const play = (cwd, program, keys, extra = {}) => {
            const result = spawnSync(program, [], { cwd, env: { ...env, ...extra,
                DORVALEN_INPUT: join(SCREENS, `${keys}.keys`) } });
            assert.equal(result.status, 0, `native ${program} ${keys}: ${result.stderr}`);
        };
        play(dist, './setup', 'setup-install');
        const log = join(work, 'sound.log');
        play(join(work, 'drive/Program Files/Dorvalen'), './GAME.EXE', 'game-round', { DORVALEN_SOUND_LOG: log });
        return readFileSync(log, 'utf8').trim().split('\n');
    } finally {
        rmSync(work, { recursive: true, force: true });
    }
}

test('the docs/screens scripts give the stored pictures in the page', async (t) => {
    await t.test('the first visit runs setup, which installs', async () => {
        await startFromOverlay('setup');
        assert.equal(await playAndCompare('setup-install'), 0);
    });
    await t.test('Setup again refuses a second installation', async () => {
        await startFromButton('#setup-again', 'setup');
        assert.equal(await playAndCompare('setup-again'), 0);
    });
    await t.test('the installed game lists no records yet', async () => {
        await startFromOverlay('game');
        assert.equal(await playAndCompare('game-no-records'), 0);
    });
    await t.test('a round, with the tones of the native program', async () => {
        await startFromOverlay('game');
        const from = await page.evaluate(() => window.dorvalen.speakerLog.length);
        assert.equal(await playAndCompare('game-round'), 0);
        const log = await page.evaluate((from) => window.dorvalen.speakerLog.slice(from), from);
        assert.deepEqual(log, nativeSoundLog());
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
