// The desktop's own programs, headless, for the pictures the page must match.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdirSync, mkdtempSync } from 'node:fs';
import { join } from 'node:path';

import { SOURCE } from './browser.mjs';
import { readPng } from './png.mjs';

// The list screen that a native headless run shows after setup and one round that stores Ann
// as the winner and Bob as the loser; `work` is a scratch folder.
export function nativeListOfOne(work) {
    const dist = process.env.DORVALEN_NATIVE_DIST;
    assert.ok(dist, 'DORVALEN_NATIVE_DIST names no native package to compare the list with');
    const run = mkdtempSync(join(work, 'native-'));
    const drive = join(run, 'drive');
    const shots = join(run, 'shots');
    mkdirSync(shots);
    const screens = join(SOURCE, 'docs/screens');
    const env = { PATH: process.env.PATH, HOME: run, DORVALEN_VIDEO: 'headless', DORVALEN_DRIVE_C: drive };
    for (const [cwd, program, keys] of [[dist, './setup', 'setup-install'],
        [join(drive, 'Program Files/Dorvalen'), './GAME.EXE', 'game-round'],
        [join(drive, 'Program Files/Dorvalen'), './GAME.EXE', 'game-no-records']]) {
        const result = spawnSync(program, [], { cwd, env: { ...env, DORVALEN_SHOTS: shots,
            DORVALEN_INPUT: join(screens, `${keys}.keys`) } });
        assert.equal(result.status, 0, `native ${program} ${keys}: ${result.stderr}`);
    }
    return readPng(join(shots, 'game-list-no-record.png')).rgb;
}
