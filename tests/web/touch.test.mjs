// A phone with no keyboard: by taps alone setup installs, the game starts, a round is won and the
// names are typed with the system keyboard (text only, no key events); after the server is started
// anew on its address the list shows the record. In portrait and in landscape every key is on the
// screen beside the picture, the picture keeps its shape and its thin lines, and nothing scrolls
// sideways. A desktop's page takes the largest whole scale, and its full screen the whole height.
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { SOURCE, advanceTo, canvasRgb, openBrowser, press, waitForRun } from './browser.mjs';
import { readKeyScript } from './key_script.mjs';
import { nativeListOfOne } from './native.mjs';
import { difference } from './png.mjs';

const PHONE = 'Mozilla/5.0 (Linux; Android 14; Pixel 8) AppleWebKit/537.36 (KHTML, like Gecko) ' +
    'Chrome/124.0.0.0 Mobile Safari/537.36';
const script = (name) => readKeyScript(join(SOURCE, 'docs/screens', `${name}.keys`));
const work = mkdtempSync(join(tmpdir(), 'dorvalen-touch-'));

let session;
before(async () => {
    session = await openBrowser();
});
after(async () => {
    await session?.close();
    rmSync(work, { recursive: true, force: true });
});

// `ratio`: device pixels per CSS pixel; 1 makes the picture smaller than its own pixels.
async function phonePage(width, height, ratio) {
    const page = await session.browser.newPage();
    page.errors = [];
    page.on('pageerror', (error) => page.errors.push(error.message));
    await page.emulate({
        userAgent: PHONE,
        viewport: { width, height, deviceScaleFactor: ratio, isMobile: true, hasTouch: true,
            isLandscape: width > height },
    });
    await page.goto(`${session.url}?clock=virtual`);
    await page.evaluate(() => window.dorvalen.ready);
    page.cdp = await page.createCDPSession();
    return page;
}

// The on-screen key a script's key press stands for: keypad digits for the moves.
function buttonFor({ code }) {
    if (/^Digit[1-9]$/.test(code)) return `Numpad${code.slice(5)}`;
    return code;
}

async function tapKey(page, code) {
    const button = await page.$(`#touch-keys button[data-key="${code}"]`);
    assert.ok(button, `no on-screen key for ${code}`);
    await button.tap();
    await page.evaluate(() => window.dorvalen.current?.host.whenIdle());
}

// Plays the script's keys by taps, on the virtual clock, until `until` (a shot's name), and
// returns the shots on the way.
async function tapScript(page, events, until = null) {
    const shots = {};
    for (const event of events) {
        await advanceTo(page, event.at);
        if (event.press) {
            await tapKey(page, buttonFor(event.press));
        } else {
            shots[event.shot] = await canvasRgb(page);
            if (event.shot === until) break;
        }
    }
    return shots;
}

// After a change of the viewport: the page has had its resize event and fitted the picture.
async function resized(page, width) {
    await page.waitForFunction((w) => window.innerWidth === w, {}, width);
    await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
}

// Where everything is, in CSS pixels of the viewport.
function layout(page) {
    return page.evaluate(() => {
        const box = (e) => {
            const r = e.getBoundingClientRect();
            return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
        };
        const picture = [...document.querySelectorAll('#screen canvas')].find((c) => !c.hidden);
        return {
            viewport: { width: window.innerWidth, height: window.innerHeight },
            scrollWidth: document.documentElement.scrollWidth,
            picture: box(picture),
            keys: [...document.querySelectorAll('#touch-keys button')].map((b) => ({ key: b.dataset.key, ...box(b) })),
            scale: window.dorvalen.scale,
        };
    });
}

function checkLayout(got, side) {
    const { viewport, picture } = got;
    assert.ok(got.scrollWidth <= viewport.width, `the page scrolls sideways: ${got.scrollWidth} > ${viewport.width}`);
    assert.ok(picture.left >= 0 && picture.right <= viewport.width + 0.5, `the picture is cut: ${JSON.stringify(picture)}`);
    assert.ok(Math.abs(picture.width / picture.height - 4 / 3) < 0.01, `the picture is ${picture.width}x${picture.height}`);
    assert.ok(got.scale < 1, `a phone's picture at ${got.scale}x`);
    const codes = ['Numpad1', 'Numpad2', 'Numpad3', 'Numpad4', 'Numpad5', 'Numpad6', 'Numpad7',
        'Numpad8', 'Numpad9', 'Digit0', 'Escape', 'KeyR', 'KeyS', 'KeyY', 'KeyN', 'Tab', 'Enter',
        'Space', 'keyboard'];
    assert.deepEqual(got.keys.map((k) => k.key).sort(), codes.sort());
    for (const key of got.keys) {
        assert.ok(key.width >= 44 && key.height >= 44, `${key.key} is ${key.width}x${key.height}`);
        assert.ok(key.left >= 0 && key.top >= 0 && key.right <= viewport.width && key.bottom <= viewport.height,
            `${key.key} is off the screen: ${JSON.stringify(key)}`);
        if (side) assert.ok(key.left >= picture.right, `${key.key} is not beside the picture`);
        else assert.ok(key.top >= picture.bottom, `${key.key} is not below the picture`);
    }
    // The pad as the numeric keypad: 7 8 9 on top.
    const at = (code) => got.keys.find((k) => k.key === code);
    assert.ok(at('Numpad7').top < at('Numpad4').top && at('Numpad4').top < at('Numpad1').top);
    assert.ok(at('Numpad7').left < at('Numpad8').left && at('Numpad8').left < at('Numpad9').left);
}

// Every 1-pixel-wide bright column of the picture at scale 1 is still seen in the reduced
// picture: a nearest-neighbour reduction would drop some of them whole.
function thinLinesKept(page) {
    return page.evaluate(() => {
        const source = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 640, 480).data;
        const view = document.getElementById('view');
        const shown = view.getContext('2d').getImageData(0, 0, view.width, view.height).data;
        const s = view.width / 640;
        const bright = (data, width, x, y) => {
            const i = 4 * (y * width + x);
            return data[i] + data[i + 1] + data[i + 2];
        };
        const lost = [];
        for (let y = 1; y < 479; y += 3) {
            for (let x = 1; x < 639; ++x) {
                if (bright(source, 640, x, y) < 600 || bright(source, 640, x - 1, y) > 0 ||
                    bright(source, 640, x + 1, y) > 0) continue;
                const vy = Math.min(view.height - 1, Math.floor((y + 0.5) * s));
                let best = 0;
                for (let vx = Math.floor(x * s); vx <= Math.min(view.width - 1, Math.ceil((x + 1) * s)); ++vx) {
                    best = Math.max(best, bright(shown, view.width, vx, vy));
                }
                if (best < 90) lost.push([x, y, best]);
            }
        }
        return lost;
    });
}

test('a phone plays by taps alone, and the records stay with the address', async (t) => {
    let page = await phonePage(390, 844, 1);
    await t.test('portrait: the keys below the picture, all of them on the screen', async () => {
        checkLayout(await layout(page), false);
    });
    await t.test('taps install the game, and the game starts as setup ends', async () => {
        await page.tap('#overlay');
        await waitForRun(page, 'setup');
        await tapScript(page, script('setup-install'));
        // Setup's last screen ends a moment after its key; the game follows with no tap.
        await page.evaluate(async () => {
            const run = window.dorvalen.current;
            if (run.program === 'setup') await run.host.advanceTo(run.host.clock + 5000);
        });
        await waitForRun(page, 'game');
        assert.equal(await page.$eval('#overlay', (e) => e.hidden), true);
        // Installed, the records are worth keeping: the browser was asked, and the page says.
        await page.waitForFunction(() => document.getElementById('storage').textContent !== '');
        assert.match(await page.$eval('#storage', (e) => e.textContent), /persistent storage (granted|not granted)/);
    });
    await t.test('a round won by taps, the names typed as text', async () => {
        const events = script('game-round');
        const named = events.findIndex((e) => e.press?.code === 'KeyY');
        const shots = await tapScript(page, events.slice(0, named + 1), null);
        assert.ok(shots['game-board']);
        assert.deepEqual(await thinLinesKept(page), []);
        await page.tap('#touch-keys button[data-key="keyboard"]');
        assert.equal(await page.evaluate(() => document.activeElement.id), 'typing');
        for (const name of ['Ann', 'Bob']) {
            await page.cdp.send('Input.insertText', { text: name });
            await tapKey(page, 'Enter');
        }
        assert.equal(await page.$eval('#typing', (e) => e.value), '');
        const log = await page.evaluate(() => window.dorvalen.current.host.keyLog);
        assert.deepEqual(log.slice(-8), [...Buffer.from('Ann'), 13, ...Buffer.from('Bob'), 13]);
        // The rest of the round's script from the name entry on, by taps.
        const rest = events.slice(events.findIndex((e) => e.shot === 'game-winner-entry'));
        await tapScript(page, rest.slice(0, rest.findIndex((e) => e.shot === 'game-progress') + 1));
        const data = await page.evaluate(() => Array.from(window.dorvalen.readDrive('WINDOWS/Dorvalen/DATA.DAT') || []));
        const text = Buffer.from(data).toString('latin1');
        assert.ok(text.includes('Ann') && text.includes('Bob'), 'the record is not on drive C:');
    });
    assert.deepEqual(page.errors, []);
    await page.close();

    await t.test('landscape, with the server started anew: the list shows the record', async () => {
        await session.restartServer();
        page = await phonePage(844, 390, 3);
        checkLayout(await layout(page), true);
        await page.tap('#overlay');
        await waitForRun(page, 'game');
        const events = script('game-no-records');
        const shots = await tapScript(page, events, 'game-list-no-record');
        const { count } = difference(shots['game-list-no-record'], nativeListOfOne(work), 640);
        assert.equal(count, 0, `the list differs from the native one in ${count} pixels`);
        assert.deepEqual(page.errors, []);
    });
    await t.test('a turn to portrait fits the picture anew', async () => {
        await page.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
        await resized(page, 390);
        checkLayout(await layout(page), false);
    });
    await t.test('a keyboard, once used, makes the on-screen keys go; keys asked for stay', async () => {
        await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true });
        await resized(page, 844);
        const before = (await layout(page)).picture.height;
        await press(page, { key: 'Escape', code: 'Escape' });
        assert.equal(await page.$eval('#touch-keys', (e) => e.hidden), true);
        assert.ok((await layout(page)).picture.height >= before, 'the picture shrank without the keys');
        await page.click('#show-keys');
        assert.equal(await page.$eval('#touch-keys', (e) => e.hidden), false);
        await press(page, { key: 'Escape', code: 'Escape' });
        assert.equal(await page.$eval('#touch-keys', (e) => e.hidden), false, 'keys asked for went');
    });
});

test('a desktop page takes the largest whole scale, and full screen fills the screen', async (t) => {
    const page = await session.browser.newPage();
    await page.goto(`${session.url}?clock=virtual`);
    await page.evaluate(() => window.dorvalen.ready);
    const CASES = [[1920, 1080, 2], [1366, 768, 1], [2560, 1440, 2]];
    for (const [width, height, scale] of CASES) {
        await t.test(`${width}x${height}: ${scale}x`, async () => {
            await page.setViewport({ width, height });
            await resized(page, width);
            const got = await layout(page);
            assert.equal(got.scale, scale);
            assert.equal(got.picture.width, 640 * scale);
            assert.equal(await page.$eval('#touch-keys', (e) => e.hidden), true);
        });
    }
    await t.test('full screen at 1366x768: the picture as tall as the screen', async () => {
        await page.setViewport({ width: 1366, height: 768 });
        await resized(page, 1366);
        await page.click('#full-screen');
        await page.waitForFunction(() => document.fullscreenElement !== null);
        // The page fits the picture on fullscreenchange, which Chromium may fire a frame after
        // it sets fullscreenElement.
        await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
        const got = await layout(page);
        assert.ok(Math.abs(got.picture.height - got.viewport.height) <= 1, JSON.stringify(got));
        assert.ok(Math.abs(got.picture.width / got.picture.height - 4 / 3) < 0.01);
    });
    await page.close();
});
