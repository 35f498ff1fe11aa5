// The web package in headless Chromium: a server on 127.0.0.1, a browser of the system's own
// (no browser is downloaded), a page on a new profile, and the moves the tests make on it.
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

import { serve } from '../../web/serve.mjs';
import { rgbOfRgba } from './png.mjs';

export const SITE = process.env.DORVALEN_WEB_SITE;
export const SOURCE = new URL('../../', import.meta.url).pathname;

function chromiumPath() {
    return process.env.DORVALEN_CHROMIUM || '/usr/bin/chromium';
}

// Starts the server and the browser; close() ends both and removes the profile. restartServer()
// serves the folder anew on the same address, as a second ./play.sh --web does.
export async function openBrowser({ site = SITE } = {}) {
    if (!site) throw new Error('DORVALEN_WEB_SITE names no built web package (the folder of index.html)');
    let { server, url } = await serve(site);
    // The bytes the server has sent, headers included (the bench's first and returning visits).
    let sent = 0;
    const sockets = new Set();
    const count = (server) => server.on('connection', (socket) => {
        sockets.add(socket);
        socket.on('close', () => {
            sent += socket.bytesWritten;
            sockets.delete(socket);
        });
    });
    count(server);
    const profile = mkdtempSync(join(tmpdir(), 'dorvalen-chromium-'));
    const args = ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--mute-audio'];
    // Chromium refuses to start as root inside its sandbox; only then is it turned off.
    if (process.getuid?.() === 0) args.push('--no-sandbox');
    const browser = await puppeteer.launch({
        executablePath: chromiumPath(), headless: true, userDataDir: profile, args,
    });
    return {
        url, browser,
        async restartServer() {
            const { port } = server.address();
            // The browser's connections are kept alive; they are cut, as a stopped server cuts them.
            const closed = new Promise((resolve) => server.close(resolve));
            server.closeAllConnections();
            await closed;
            ({ server } = await serve(site, port));
            count(server);
        },
        bytesSent() {
            let bytes = sent;
            for (const socket of sockets) bytes += socket.bytesWritten;
            return bytes;
        },
        async close() {
            await browser.close();
            server.close();
            server.closeAllConnections?.();
            rmSync(profile, { recursive: true, force: true });
        },
    };
}

// A page of the package, loaded and waiting for its first gesture. `query`: "clock=virtual";
// `options` those of puppeteer's newPage ({ type: 'window' }: a window of its own, shown
// beside the others rather than behind them).
export async function openPage(session, query = 'clock=virtual', options = {}) {
    const page = await session.browser.newPage(options);
    page.errors = [];
    page.on('pageerror', (error) => page.errors.push(error.message));
    await page.goto(`${session.url}?${query}`);
    await page.evaluate(() => window.dorvalen.ready);
    page.cdp = await page.createCDPSession();
    return page;
}

// One press of a real key: { key, code, ctrl, alt, shift, repeat } (repeat: the host's repeat of a
// key held down).
export async function press(page, { key, code, ctrl = false, alt = false, shift = false, repeat = false }) {
    const modifiers = (alt ? 1 : 0) | (ctrl ? 2 : 0) | (shift ? 8 : 0);
    const text = key.length === 1 && !ctrl ? key : '';
    await page.cdp.send('Input.dispatchKeyEvent', {
        type: text ? 'keyDown' : 'rawKeyDown', key, code, text, unmodifiedText: text, modifiers,
        autoRepeat: repeat,
    });
    await page.cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, modifiers });
}

// The run in progress (or the last): its program and how it ended.
export function runState(page) {
    return page.evaluate(() => {
        const run = window.dorvalen.current;
        return run && { program: run.program, ended: run.host.ended, status: run.status ?? null };
    });
}

// Waits for a run of `program` other than the one the page had, and returns when it has begun.
export async function waitForRun(page, program, before = null) {
    await page.waitForFunction((program, serial) => {
        const run = window.dorvalen.current;
        return run && run.program === program && run.serial !== serial;
    }, { polling: 20 }, program, before);
    return page.evaluate(() => window.dorvalen.current.serial);
}

// The program's clock moves to `ms`; resolves once it waits for later or for a key.
export function advanceTo(page, ms) {
    return page.evaluate((ms) => window.dorvalen.current.host.advanceTo(ms), ms);
}

// The canvas at scale 1 as RGB, once the program waits and its last picture is shown.
export async function canvasRgb(page) {
    const base64 = await page.evaluate(async () => {
        const host = window.dorvalen.current.host;
        await host.whenIdle();
        while (!host.presenter.current) await new Promise((r) => requestAnimationFrame(r));
        const data = document.getElementById('canvas').getContext('2d').getImageData(0, 0, 640, 480).data;
        let text = '';
        for (let i = 0; i < data.length; i += 0x8000) {
            text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
        }
        return btoa(text);
    });
    return rgbOfRgba(Buffer.from(base64, 'base64'));
}

// Plays the events of a key script on the run in progress, on the virtual clock: each key a real
// key press at its time, each shot handed to `onShot(name, rgb)`. Then lets the program run
// to its end and returns its exit status.
export async function playScript(page, events, onShot) {
    await playEvents(page, events, onShot);
    return finish(page);
}

// Plays timed events as playScript does and leaves the program waiting after the last.
export async function playEvents(page, events, onShot) {
    for (const event of events) {
        await advanceTo(page, event.at);
        if (event.press) {
            await press(page, event.press);
            await page.evaluate(() => window.dorvalen.current.host.whenIdle());
        } else {
            await onShot(event.shot, await canvasRgb(page));
        }
    }
}

// Lets the run go on by its own delays until it ends; a key wait left unanswered is the end
// of the script, status 3, as in a headless run.
export async function finish(page) {
    return page.evaluate(async () => {
        const run = window.dorvalen.current;
        await run.host.advanceTo(Number.MAX_SAFE_INTEGER);
        if (!run.host.ended) {
            run.host.stop();
            await run.done;
            return 3;
        }
        return run.done;
    });
}
