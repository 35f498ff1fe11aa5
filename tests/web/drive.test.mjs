// Drive C: shared by the windows of one browser, and stores that count only once the browser's
// storage holds them: windows that store in turn keep every record; a store that the storage
// refuses, or that waits too long for another window's save, says "The record is not save.."
// and leaves nothing behind.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';

import { DRIVE_LOCK } from '../../web/drive.js';
import {
    SOURCE, advanceTo, openBrowser, openPage, playEvents, playScript, press, waitForRun,
} from './browser.mjs';
import { characterPress, readKeyScript } from './key_script.mjs';
import { readPng } from './png.mjs';

const SPACE = { key: ' ', code: 'Space' };
const ENTER = { key: 'Enter', code: 'Enter' };
const RECORDS = 'WINDOWS/Dorvalen/DATA.DAT';

let session;
let first;   // the page that installs, and stores first
let second;  // another window of the same browser, beside it
before(async () => {
    session = await openBrowser();
    first = await openPage(session);
    await first.waitForSelector('#overlay:not([hidden])');
    await press(first, SPACE);
    await waitForRun(first, 'setup');
    const install = readKeyScript(join(SOURCE, 'docs/screens/setup-install.keys'));
    assert.equal(await playScript(first, install, () => {}), 0);
    second = await openPage(session, undefined, { type: 'window' });
});
after(async () => {
    for (const page of [first, second]) assert.deepEqual(page?.errors ?? [], []);
    await session?.close();
});

// The dialog's last line, where the game says whether it stored the record.
const LINE = { x: 200, y: 320, width: 286, height: 21 };
function line(rgb) {
    const out = Buffer.alloc(LINE.width * LINE.height * 3);
    for (let y = 0; y < LINE.height; ++y) {
        const from = ((LINE.y + y) * 640 + LINE.x) * 3;
        rgb.copy(out, y * LINE.width * 3, from, from + LINE.width * 3);
    }
    return out;
}
const picture = (name) => line(readPng(join(SOURCE, `docs/pictures/${name}.png`)).rgb);
const STORED = picture('game-winner-entry');   // "Press Enter To Save This Record." stays
const NOT_STORED = picture('game-not-saved');  // "The record is not save.."

function said(rgb) {
    const text = line(rgb);
    if (text.equals(STORED)) return 'stored';
    if (text.equals(NOT_STORED)) return 'not stored';
    return 'neither';
}

// Reloads `page` and starts the installed game; a key in the intro's first second ends it.
async function startGame(page) {
    await page.reload();
    await page.evaluate(() => window.dorvalen.ready);
    await page.waitForSelector('#overlay:not([hidden])');
    await press(page, SPACE);
    await waitForRun(page, 'game');
    page.rounds = 0;
}

// The next round of the game on `page`, won by X on the top row and stored as `winner` over
// `loser`: `store` ends with the Enter that stores, `rest` shows what the dialog said and goes
// on to the next round. Each round takes 6.5 s of the program's clock, the first from 500 ms.
function round(page, winner, loser) {
    const at = 500 + 6500 * page.rounds++;
    const keys = (t, text) => [...text].map((c) => ({ at: t, press: characterPress(c) }));
    const store = [
        ...keys(at, '7584'), ...keys(at + 1000, '9'),
        // The key that ends the announcement, then Y and the two names.
        { at: at + 2400, press: SPACE }, ...keys(at + 3000, `y${winner}`),
        { at: at + 3000, press: ENTER }, ...keys(at + 3000, loser), { at: at + 3000, press: ENTER },
    ];
    const rest = [{ at: at + 3500, shot: 'dialog' }, { at: at + 4000, press: SPACE }];
    return { store, rest, storedAt: at + 3000 };
}

// The program waits for a key: a store it made has ended.
const waitsForKey = () => window.dorvalen.current.host.waiting?.forKey === true;

// Plays a round that stores, and returns what the dialog said of it once the store ended.
async function storeRound(page, winner, loser) {
    const { store, rest } = round(page, winner, loser);
    await playEvents(page, store);
    await page.waitForFunction(waitsForKey, { polling: 20 });
    let answer = null;
    await playEvents(page, rest, (_, rgb) => { answer = said(rgb); });
    return answer;
}

// The records of DATA.DAT in the page's copy of drive C:, as "winner/loser".
async function records(page) {
    const bytes = await page.evaluate((path) => {
        const data = window.dorvalen.readDrive(path);
        return data ? Array.from(data) : [];
    }, RECORDS);
    const name = (from) => {
        const field = bytes.slice(from, from + 60);
        return String.fromCharCode(...field.slice(0, field.indexOf(0)));
    };
    const list = [];
    for (let at = 0; at + 120 <= bytes.length; at += 120) list.push(`${name(at)}/${name(at + 60)}`);
    return list;
}

async function reload(page) {
    await page.reload();
    await page.evaluate(() => window.dorvalen.ready);
}

// Every other turn, both windows store at the same moment: one waits for the other's save, and
// its copy of the drive has not yet heard of it.
test('two windows that store in turn keep every record, each once', async () => {
    await startGame(first);
    await startGame(second);
    const stored = await records(first);
    for (let turn = 0; turn < 8; ++turn) {
        const stores = [['A', first], ['B', second]].map(([tab, page]) => async () => {
            const [winner, loser] = [`${tab}${turn}`, `${tab.toLowerCase()}${turn}`];
            const answer = await storeRound(page, winner, loser);
            assert.equal(answer, 'stored', `${winner} over ${loser}`);
            stored.push(`${winner}/${loser}`);
        });
        if (turn % 2) await Promise.all(stores.map((store) => store()));
        else for (const store of stores) await store();
    }
    const each = (list) => [...list].sort();
    // Each running game's copy catches up with the other window's stores.
    for (const page of [first, second]) {
        const holds = (path, bytes) => window.dorvalen.readDrive(path)?.length === bytes;
        const all = stored.length * 120;
        await page.waitForFunction(holds, { polling: 20, timeout: 10000 }, RECORDS, all)
            .catch(() => {});
        assert.deepEqual(each(await records(page)), each(stored));
    }
    for (const page of [first, second]) {
        await reload(page);
        assert.deepEqual(each(await records(page)), each(stored));
    }
});

// Each fault as the page meets it, set up in the page before the store.
const STORAGE_FAULTS = [
    ['the storage is full', 'QuotaExceededError', () => {
        IDBObjectStore.prototype.put = function () {
            throw new DOMException('no room is left', 'QuotaExceededError');
        };
    }],
    ['the write fails after it was asked for', 'AbortError', () => {
        const put = IDBObjectStore.prototype.put;
        IDBObjectStore.prototype.put = function (...args) {
            const request = put.apply(this, args);
            this.transaction.abort();
            return request;
        };
    }],
    ['the storage has been closed', 'InvalidStateError', () => {
        IDBDatabase.prototype.transaction = function () {
            throw new DOMException('The database connection is closing.', 'InvalidStateError');
        };
    }],
];

test('a store that the browser\'s storage refuses says so, and nothing is kept', async (t) => {
    for (const [name, error, fault] of STORAGE_FAULTS) {
        await t.test(name, async () => {
            await startGame(first);
            const before = await records(first);
            assert.equal(await storeRound(first, 'Kept', 'first'), 'stored');
            await first.evaluate(fault);
            assert.equal(await storeRound(first, 'Lost', 'second'), 'not stored');
            const status = await first.$eval('#status', (e) => e.textContent);
            const why = new RegExp(`could not be saved in the browser's storage: ${error}`);
            assert.match(status, why);
            await reload(first);
            assert.deepEqual(await records(first), [...before, 'Kept/first']);
        });
    }
});

test('a store waits for another window\'s save, for 5 s of its clock at most', async (t) => {
    const CASES = [
        ['the other window is done within 5 s', 4999, 'stored'],
        ['the other window takes 5 s', 5000, 'not stored'],
    ];
    for (const [name, held, answer] of CASES) {
        await t.test(name, async () => {
            await startGame(first);
            const before = await records(first);
            // The other window holds drive C: as its save does.
            await second.evaluate((lock) => {
                const held = new Promise((resolve) => { window.release = resolve; });
                navigator.locks.request(lock, () => held);
            }, DRIVE_LOCK);
            await second.waitForFunction(() => window.release);
            const { store, rest, storedAt } = round(first, 'Waiting', 'tab');
            await playEvents(first, store);
            await advanceTo(first, storedAt + held);
            assert.equal(await first.evaluate(waitsForKey), held >= 5000, 'the store waits still');
            await second.evaluate(() => window.release());
            await first.waitForFunction(waitsForKey, { polling: 20 });
            let dialog = null;
            await playEvents(first, rest, (_, rgb) => { dialog = said(rgb); });
            assert.equal(dialog, answer);
            if (answer === 'not stored') {
                const status = await first.$eval('#status', (e) => e.textContent);
                assert.match(status, /another tab kept it busy for 5 s/);
            }
            await reload(first);
            const kept = answer === 'stored' ? ['Waiting/tab'] : [];
            assert.deepEqual(await records(first), [...before, ...kept]);
        });
    }
});
