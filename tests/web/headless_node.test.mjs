// The browser build's programs under Node, on the headless backend and the virtual clock: the
// same key scripts give the same pictures as docs/pictures, and the same sound log and DATA.DAT
// as the native programs. What differs in the page is then the page's own part.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, test } from 'node:test';

import { readKeyScript } from './key_script.mjs';
import { difference, readPng } from './png.mjs';

const SOURCE = new URL('../../', import.meta.url).pathname;
const WEB_BUILD = process.env.DORVALEN_WEB_BUILD;
const NATIVE_DIST = process.env.DORVALEN_NATIVE_DIST;
const work = mkdtempSync(join(tmpdir(), 'dorvalen-node-'));
after(() => rmSync(work, { recursive: true, force: true }));

// Plays docs/screens/KEYS.keys with `command` in `cwd` on drive `drive`; returns its shots' folder.
function play(name, command, cwd, drive, keys) {
    const shots = join(work, name, 'shots');
    mkdirSync(shots, { recursive: true });
    const result = spawnSync(command[0], command.slice(1), {
        cwd,
        env: {
            PATH: process.env.PATH, HOME: work, DORVALEN_VIDEO: 'headless', DORVALEN_DRIVE_C: drive,
            DORVALEN_INPUT: join(SOURCE, 'docs/screens', `${keys}.keys`), DORVALEN_SHOTS: shots,
            DORVALEN_SOUND_LOG: join(work, name, 'sound.log'),
        },
    });
    assert.equal(result.status, 0, `${name}: ${keys}.keys ended with ${result.status}: ${result.stderr}`);
    return shots;
}

// The setup-install and game-round runs of one build, each on its own new drive.
function session(name, setup, game, dist) {
    const drive = join(work, name, 'drive');
    const setupShots = play(`${name}-setup`, setup, dist, drive, 'setup-install');
    const gameShots = play(`${name}-game`, game, join(drive, 'Program Files/Dorvalen'), drive, 'game-round');
    return {
        shots: [setupShots, gameShots],
        log: readFileSync(join(work, `${name}-game`, 'sound.log'), 'utf8'),
        records: readFileSync(join(drive, 'WINDOWS/Dorvalen/data.dat')),
    };
}

test('the browser build under Node plays like the native build', () => {
    assert.ok(WEB_BUILD, 'DORVALEN_WEB_BUILD names no web build folder');
    assert.ok(NATIVE_DIST, 'DORVALEN_NATIVE_DIST names no native package');
    const node = process.execPath;
    const web = session('web', [node, join(WEB_BUILD, 'node/setup.js')],
        [node, join(WEB_BUILD, 'node/game.js')], join(WEB_BUILD, 'dist'));
    const native = session('native', [join(NATIVE_DIST, 'setup')], ['./GAME.EXE'], NATIVE_DIST);

    let compared = 0;
    for (const folder of web.shots) {
        for (const file of readdirSync(folder).filter((f) => f !== 'exit.png')) {
            const got = readPng(join(folder, file));
            const want = readPng(join(SOURCE, 'docs/pictures', file));
            const { count, first } = difference(got.rgb, want.rgb, 640);
            assert.equal(count, 0, `${file}: ${count} pixels differ, the first at ${JSON.stringify(first)}`);
            ++compared;
        }
    }
    const shotsOf = (keys) => readKeyScript(join(SOURCE, 'docs/screens', `${keys}.keys`)).filter((e) => e.shot);
    assert.equal(compared, shotsOf('setup-install').length + shotsOf('game-round').length);
    assert.equal(web.log, native.log);
    assert.ok(web.log.split('\n').length > 10);
    assert.deepEqual(web.records, native.records);
    assert.equal(web.records.length, 120);
});
