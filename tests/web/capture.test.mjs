// The page's captures while it plays: Ctrl+Alt+F5 (or Ctrl+Shift+F5) and its button give an
// animated PNG of the canvas's pictures, Ctrl+F6 and its button a WAV of the speaker, each
// downloaded as a file. On the virtual clock the movies of docs/movies played in the page give
// the native capture of the same script (docs/pictures) frame by frame and time by time; the
// WAV sounds each tone of the speaker's log from its sample, at its pitch; neither key reaches
// the program.
import assert from 'node:assert/strict';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import {
    SOURCE, advanceTo, canvasRgb, openBrowser, openPage, playEvents, playScript, press, waitForRun,
} from './browser.mjs';
import { readKeyScript } from './key_script.mjs';
import { difference, readApng } from './png.mjs';

const VIDEO_KEY = { key: 'F5', code: 'F5', ctrl: true, alt: true };
const VIDEO_KEY_SHIFT = { key: 'F5', code: 'F5', ctrl: true, shift: true };
const SOUND_KEY = { key: 'F6', code: 'F6', ctrl: true };
const RATE = 48000;
const PER_MS = RATE / 1000;
const RAMP = 96;  // the 2 ms fade in and out, in samples

const work = mkdtempSync(join(tmpdir(), 'dorvalen-capture-'));
let session;
let page;
const done = [];      // downloads completed, by file name, in order
const waiting = [];   // [name pattern, resolve]
before(async () => {
    session = await openBrowser();
    page = await openPage(session);
    const browserCdp = await session.browser.target().createCDPSession();
    await browserCdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: work, eventsEnabled: true });
    const names = new Map();
    browserCdp.on('Browser.downloadWillBegin', (e) => names.set(e.guid, e.suggestedFilename));
    browserCdp.on('Browser.downloadProgress', (e) => {
        if (e.state !== 'completed') return;
        done.push(names.get(e.guid));
        for (const [i, [pattern, resolve]] of waiting.entries()) {
            if (pattern.test(names.get(e.guid))) {
                waiting.splice(i, 1);
                resolve(names.get(e.guid));
                break;
            }
        }
    });
    await press(page, { key: ' ', code: 'Space' });
    await waitForRun(page, 'setup');
    assert.equal(await playScript(page, readKeyScript(join(SOURCE, 'docs/screens/setup-install.keys')), () => {}), 0);
    await waitForRun(page, 'game');
});
after(async () => {
    await session?.close();
    rmSync(work, { recursive: true, force: true });
});

// The bytes of the next download whose name matches `pattern`.
async function downloaded(pattern) {
    const already = done.find((name) => pattern.test(name));
    const name = already ?? await new Promise((resolve) => waiting.push([pattern, resolve]));
    done.splice(done.indexOf(name), 1);
    return { name, bytes: readFileSync(join(work, name)) };
}

const status = () => page.$eval('#status', (e) => e.textContent);
const host = (what, ...args) => page.evaluate(what, ...args);

// Lets the program run by its own delays until it waits for a key.
function untilKeyWait() {
    return host(async () => {
        const h = window.dorvalen.current.host;
        for (;;) {
            await h.whenIdle();
            const w = h.waiting;
            if (h.ended || !w || w.forKey) return;
            await h.advanceTo(w.deadline);
        }
    });
}

// A new run of the game, from the overlay after the page has stopped the one before.
async function newGame() {
    const serial = await host(async () => {
        await window.dorvalen.stop();
        return window.dorvalen.current.serial;
    });
    await page.waitForSelector('#overlay:not([hidden])');
    await press(page, { key: ' ', code: 'Space' });
    await waitForRun(page, 'game', serial);
    await host(() => window.dorvalen.current.host.whenIdle());
}

// Where the native capture of `movie` ended: its last picture is held a second more.
const movieEnd = (movie) =>
    readApng(join(SOURCE, `docs/pictures/${movie}.png`)).frames.reduce((sum, f) => sum + f.ms, 0) - 1000;

// The web capture against the native one of the same script, frame by frame; with `more`, the
// web capture went on after the native one ended, in `more` frames from the native's last one's
// start. Returns the web capture's frames.
function sameMovie(got, movie, more = 0) {
    const want = readApng(join(SOURCE, `docs/pictures/${movie}.png`)).frames;
    const web = readApng(got);
    assert.equal(web.width, 640);
    const wanted = more ? want.slice(0, -1) : want;
    assert.equal(web.frames.length, wanted.length + more, `${movie}: the count of frames`);
    const same = web.frames.slice(0, wanted.length);
    assert.deepEqual(same.map((f) => f.ms), wanted.map((f) => f.ms), `${movie}: the frames' times`);
    same.forEach((frame, i) => {
        const { count, first } = difference(frame.rgb, want[i].rgb, 640);
        assert.equal(count, 0, `${movie}: frame ${i} differs in ${count} pixels, the first at ${JSON.stringify(first)}`);
    });
    return web.frames;
}

function wavSamples(bytes) {
    assert.equal(bytes.toString('latin1', 0, 4), 'RIFF');
    assert.equal(bytes.readUInt32LE(4), bytes.length - 8);
    assert.equal(bytes.toString('latin1', 8, 16), 'WAVEfmt ');
    assert.deepEqual([bytes.readUInt16LE(20), bytes.readUInt16LE(22), bytes.readUInt32LE(24), bytes.readUInt16LE(34)],
        [1, 1, RATE, 16], 'PCM, mono, 48 kHz, 16 bits');
    assert.equal(bytes.toString('latin1', 36, 40), 'data');
    assert.equal(bytes.readUInt32LE(40), bytes.length - 44);
    return new Int16Array(bytes.buffer.slice(bytes.byteOffset + 44, bytes.byteOffset + bytes.length));
}

// The WAV against the speaker's log lines ("<ms> <hz>"), the capture begun at `start` ms: silence
// to each tone's first sample, and sound from it, at its pitch; silence after each stop's fade.
function soundsTheLog(bytes, log, start, end) {
    const s = wavSamples(bytes);
    assert.equal(s.length, (end - start) * PER_MS + RAMP, 'the length: to the end and a last fade');
    const changes = [];
    for (const line of log) {
        const [at, hz] = line.split(' ').map(Number);
        if (at <= start) changes.splice(0, changes.length, { at: 0, hz });
        else changes.push({ at: at - start, hz });
    }
    assert.ok(changes.filter((c) => c.hz > 0).length >= 1, 'the capture holds no tone');
    let previous = { at: 0, hz: 0 };
    changes.forEach((c, i) => {
        const at = c.at * PER_MS;
        const until = Math.min(i + 1 < changes.length ? changes[i + 1].at * PER_MS : s.length, s.length);
        const where = `the change "${c.at} ${c.hz}"`;
        if (previous.hz === 0 && c.hz > 0) {
            const from = c.at === 0 ? 0 : previous.at * PER_MS + RAMP + 1;
            for (let k = from; k < at; ++k) assert.equal(s[k], 0, `sample ${k} before ${where}`);
            assert.ok(s[at] !== 0 || s[at + 1] !== 0, `${where}: no tone from sample ${at}`);
        }
        if (c.hz === 0 && previous.hz > 0) {
            let last = at + RAMP + 1;
            while (last > at && s[last] === 0) --last;
            assert.ok(last >= at + RAMP - 2, `${where}: the fade out is cut short at ${last}`);
            for (let k = at + RAMP + 1; k < until; ++k) assert.equal(s[k], 0, `sample ${k} after ${where}`);
        }
        if (c.hz > 0 && until - at > 40 * PER_MS) {
            let rises = 0, first = 0, last = 0;
            for (let k = at + RAMP + 1; k < until; ++k) {
                if (s[k - 1] < 0 && s[k] >= 0) {
                    if (rises++ === 0) first = k;
                    last = k;
                }
            }
            assert.ok(rises >= 2, `${where}: no wave`);
            const hz = ((rises - 1) * RATE) / (last - first);
            assert.ok(Math.abs(hz - c.hz) <= c.hz * 0.01 + 1, `${where}: sounds at ${hz} Hz`);
        }
        previous = c;
    });
}

// The codes the program reads for the presses of a script (characters and the keys of one code).
const ONE_CODE = { Enter: 13, Escape: 27, Tab: 9, Backspace: 8 };
const codesOf = (events) => events.filter((e) => e.press)
    .map(({ press: { key } }) => (key.length === 1 ? key.charCodeAt(0) : ONE_CODE[key]));
const keyLog = () => host(() => window.dorvalen.current.host.keyLog);
const speakerLog = () => host(() => window.dorvalen.speakerLog.slice());

test('captures in the page', async (t) => {
    await t.test('Ctrl+Alt+F5 and Ctrl+Shift+F5 give the intro as the native capture has it', async () => {
        await press(page, VIDEO_KEY);
        assert.match(await status(), /^video capture started: dorvalen-game-\d{8}-\d{6}\.png$/);
        await playEvents(page, readKeyScript(join(SOURCE, 'docs/movies/game-intro.keys')), () => {});
        await untilKeyWait();
        await press(page, VIDEO_KEY_SHIFT);
        const { name, bytes } = await downloaded(/\.png$/);
        assert.match(name, /^dorvalen-game-\d{8}-\d{6}\.png$/);
        await page.waitForFunction((name) => document.getElementById('status').textContent ===
            `video capture saved as ${name}`, { polling: 20 }, name);
        sameMovie(bytes, 'game-intro');
        assert.deepEqual(await keyLog(), [], 'the capture keys reached the program');
    });

    await t.test('the buttons capture a round; the end of the run saves both', async () => {
        await newGame();
        await page.click('#capture-video');
        await page.click('#capture-sound');
        assert.equal(await page.$eval('#capture-video', (e) => e.getAttribute('aria-pressed')), 'true');
        const heard = (await speakerLog()).length;
        const script = readKeyScript(join(SOURCE, 'docs/movies/game-round-short.keys'));
        await playEvents(page, script, () => {});
        // Where the native capture of the script ends (the game tests for a key), and past it:
        // the winner's tone from 3900 ms to 4900 ms, then the blank half of the announcement.
        const ENDED = movieEnd('game-round-short');
        const STOP = ENDED + 1100;
        const atEnd = await canvasRgb(page);
        await advanceTo(page, STOP);
        const atStop = await canvasRgb(page);
        await host(() => window.dorvalen.stop());
        const video = await downloaded(/\.png$/);
        const sound = await downloaded(/\.wav$/);
        assert.match(await status(), new RegExp(`^DORVALEN GAME ended with status 0; ` +
            `video capture saved as ${video.name}; sound capture saved as ${sound.name}$`));
        const frames = sameMovie(video.bytes, 'game-round-short', 2);
        const [last, blank] = frames.slice(-2);
        assert.equal(difference(last.rgb, atEnd, 640).count, 0, `the picture at ${ENDED} ms`);
        assert.equal(difference(blank.rgb, atStop, 640).count, 0, `the picture at ${STOP} ms`);
        const BLANK = ENDED + 1000;
        assert.deepEqual([last.ms, blank.ms], [BLANK - ENDED, STOP - BLANK + 1000]);
        soundsTheLog(sound.bytes, (await speakerLog()).slice(heard), 0, STOP);
        assert.deepEqual(await keyLog(), codesOf(script), 'the capture keys reached the program');
    });

    await t.test('Ctrl+F6 in the middle of a tone: the WAV sounds the log from there', async () => {
        await newGame();
        const heard = (await speakerLog()).length;
        const script = readKeyScript(join(SOURCE, 'docs/screens/game-round.keys')).filter((e) => e.press);
        const START = 15500;  // the first tone sounds from 15000 ms to 16000 ms
        await playEvents(page, script.filter((e) => e.at < START), () => {});
        await host((ms) => window.dorvalen.current.host.advanceTo(ms), START);
        await press(page, SOUND_KEY);
        assert.match(await status(), /^sound capture started: dorvalen-game-\d{8}-\d{6}\.wav$/);
        // The game quits by itself at the script's end: the capture still on is saved.
        const serial = await host(() => window.dorvalen.current.serial);
        await playEvents(page, script.filter((e) => e.at >= START), () => {});
        const end = await host(async () => {
            const run = window.dorvalen.current;
            await run.host.advanceTo(Number.MAX_SAFE_INTEGER);
            await run.done;
            return run.endedAt;
        });
        assert.equal((await host(() => window.dorvalen.history.at(-1))).serial, serial);
        const { bytes } = await downloaded(/\.wav$/);
        const log = (await speakerLog()).slice(heard);
        assert.ok(log.length > 10, 'the round sounds its tones');
        soundsTheLog(bytes, log, START, end);
        assert.deepEqual(await keyLog(), codesOf(script), 'the capture key reached the program');
    });
    assert.deepEqual(page.errors, []);
});
