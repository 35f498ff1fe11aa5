// The page's keyboard: real key presses in Chromium turned into the codes the program reads, by
// the window's rules: keypad digits whatever Num Lock says, keys without a character as 0 and
// a scan code, characters in code page 437, and the window's own keys kept from the program.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';

import { advanceTo, openBrowser, openPage, press, waitForRun } from './browser.mjs';

let session;
let page;
before(async () => {
    session = await openBrowser();
    page = await openPage(session);
    // Setup's welcome question reads every key until Enter; it is where the keys go.
    await press(page, { key: ' ', code: 'Space' });
    await waitForRun(page, 'setup');
    await advanceTo(page, 1000);
});
after(() => session?.close());

// Presses `keys` and returns the codes that the program was given for them.
async function codesOf(...keys) {
    const before = await page.evaluate(() => window.dorvalen.current.host.keyLog.length);
    for (const key of keys) {
        if (typeof key === 'function') await key();
        else await press(page, key);
    }
    await page.evaluate(() => window.dorvalen.current.host.whenIdle());
    return page.evaluate((from) => window.dorvalen.current.host.keyLog.slice(from), before);
}

const CASES = [
    ['keypad 7 with Num Lock off', { code: 'Numpad7', key: 'Home' }, [55]],
    ['keypad 7 with Num Lock on', { code: 'Numpad7', key: '7' }, [55]],
    ['keypad 0 with Num Lock off', { code: 'Numpad0', key: 'Insert' }, [48]],
    ['keypad point with Num Lock off', { code: 'NumpadDecimal', key: 'Delete' }, [0, 83]],
    ['keypad point with Num Lock on', { code: 'NumpadDecimal', key: '.' }, [46]],
    ['Up', { code: 'ArrowUp', key: 'ArrowUp' }, [0, 72]],
    ['Left', { code: 'ArrowLeft', key: 'ArrowLeft' }, [0, 75]],
    ['PgDn', { code: 'PageDown', key: 'PageDown' }, [0, 81]],
    ['Del', { code: 'Delete', key: 'Delete' }, [0, 83]],
    ['F1', { code: 'F1', key: 'F1' }, [0, 59]],
    ['F10', { code: 'F10', key: 'F10' }, [0, 68]],
    ['F11', { code: 'F11', key: 'F11' }, [0, 133]],
    ['F12', { code: 'F12', key: 'F12' }, [0, 134]],
    ['Shift+Tab', { code: 'Tab', key: 'Tab', shift: true }, [0, 15]],
    ['Ctrl+A', { code: 'KeyA', key: 'a', ctrl: true }, [1]],
    ['Esc', { code: 'Escape', key: 'Escape' }, [27]],
    ['Backspace', { code: 'Backspace', key: 'Backspace' }, [8]],
    ['é, in code page 437', { code: 'Quote', key: 'é' }, [130]],
    ['€, which code page 437 lacks', { code: 'KeyE', key: '€', ctrl: true, alt: true }, []],
    ['a lone Shift', { code: 'ShiftLeft', key: 'Shift', shift: true }, []],
    ['Alt+Enter, the page\'s full screen', { code: 'Enter', key: 'Enter', alt: true }, []],
    ['Ctrl+F5, the page\'s screenshot', { code: 'F5', key: 'F5', ctrl: true }, []],
];

test('key presses give the codes of the window', async (t) => {
    for (const [name, key, codes] of CASES) {
        await t.test(name, async () => assert.deepEqual(await codesOf(key), codes));
    }
    await t.test('an input method types through the text field', async (t) => {
        const processKey = () => page.cdp.send('Input.dispatchKeyEvent',
            { type: 'rawKeyDown', key: 'Process', code: 'KeyE', windowsVirtualKeyCode: 229 });
        const CASES = [
            ['a committed text', 'é', [130]],
            ['a text of several characters', 'Añb', [65, 164, 98]],
            ['a character code page 437 lacks', '€', []],
        ];
        for (const [name, text, codes] of CASES) {
            await t.test(name, async () => {
                assert.deepEqual(await codesOf(processKey, () => page.cdp.send('Input.insertText', { text })), codes);
                assert.equal(await page.$eval('#typing', (e) => e.value), '');
            });
        }
        await t.test('a composition, taken at its end', async () => {
            const compose = async () => {
                await page.cdp.send('Input.imeSetComposition', { text: 'a', selectionStart: 1, selectionEnd: 1 });
                await page.cdp.send('Input.imeSetComposition', { text: 'á', selectionStart: 1, selectionEnd: 1 });
            };
            assert.deepEqual(await codesOf(processKey, compose), []);
            assert.deepEqual(await codesOf(() => page.cdp.send('Input.insertText', { text: 'á' })), [160]);
        });
        await page.evaluate(() => document.activeElement.blur());
    });
    await t.test('a key held down repeats', async () => {
        const held = { code: 'ArrowDown', key: 'ArrowDown' };
        const again = { ...held, repeat: true };
        assert.deepEqual(await codesOf(held, again, again), [0, 80, 0, 80, 0, 80]);
    });
    await t.test('each on-screen key gives what its real key gives', async () => {
        await page.evaluate(() => document.fullscreenElement && document.exitFullscreen());
        await page.click('#show-keys');
        const codes = await page.$$eval('#touch-keys button[data-key]', (all) => all.map((b) => b.dataset.key));
        // Enter would answer the question (the phone's test taps it on the name entry).
        for (const code of codes.filter((c) => c !== 'keyboard' && c !== 'Enter')) {
            const key = { Escape: 'Escape', Tab: 'Tab', Enter: 'Enter', Space: ' ' }[code] ??
                code.replace(/^(Numpad|Digit|Key)/, '').toLowerCase();
            const real = await codesOf({ code, key });
            const tapped = await codesOf(async () => page.click(`#touch-keys button[data-key="${code}"]`));
            assert.deepEqual(tapped, real, code);
        }
    });
    await t.test('keypad Enter is Enter, and answers the question', async () => {

        assert.deepEqual(await codesOf({ code: 'NumpadEnter', key: 'Enter' }), [13]);
        await page.evaluate(() => window.dorvalen.current.host.advanceTo(Number.MAX_SAFE_INTEGER));
        const status = await page.evaluate(() => window.dorvalen.current.done);
        assert.equal(status, 0);
    });
});
