// Key scripts (the platform's format, as docs/screens has them) read into timed events, each
// key as the press of a real key that the page's keyboard listener receives.
import { readFileSync } from 'node:fs';

// Unicode of code page 437's codes 128 to 255, for `byte` lines.
const UPPER_HALF = [
    'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ',
    'áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐',
    '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀',
    'αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■',
    '\u00a0',
].join('');

// Script key names and the key each is on: KeyboardEvent.key and .code.
const NAMED = {
    space: [' ', 'Space'], esc: ['Escape', 'Escape'], enter: ['Enter', 'Enter'],
    tab: ['Tab', 'Tab'], backspace: ['Backspace', 'Backspace'], up: ['ArrowUp', 'ArrowUp'],
    left: ['ArrowLeft', 'ArrowLeft'], right: ['ArrowRight', 'ArrowRight'],
    down: ['ArrowDown', 'ArrowDown'], home: ['Home', 'Home'], end: ['End', 'End'],
    pgup: ['PageUp', 'PageUp'], pgdn: ['PageDown', 'PageDown'], ins: ['Insert', 'Insert'],
    del: ['Delete', 'Delete'],
};
for (let n = 1; n <= 12; ++n) NAMED[`f${n}`] = [`F${n}`, `F${n}`];

// The press that types character `c` on a US keyboard.
export function characterPress(c) {
    if (/^[a-z]$/i.test(c)) return { key: c, code: `Key${c.toUpperCase()}` };
    if (/^[0-9]$/.test(c)) return { key: c, code: `Digit${c}` };
    if (c === ' ') return { key: ' ', code: 'Space' };
    return { key: c, code: '' };
}

function bytePress(code) {
    if (code === 8) return { key: 'Backspace', code: 'Backspace' };
    if (code === 9) return { key: 'Tab', code: 'Tab' };
    if (code === 13) return { key: 'Enter', code: 'Enter' };
    if (code === 27) return { key: 'Escape', code: 'Escape' };
    if (code >= 1 && code <= 26) {
        const letter = String.fromCharCode(96 + code);
        return { key: letter, code: `Key${letter.toUpperCase()}`, ctrl: true };
    }
    if (code >= 32 && code < 127) return characterPress(String.fromCharCode(code));
    if (code >= 128) return { key: UPPER_HALF[code - 128], code: '' };
    throw new Error(`byte ${code} has no key of its own`);
}

// [{ at, press } | { at, shot }] of the script at `file`, in order.
export function readKeyScript(file) {
    const events = [];
    let now = 0;
    const lines = readFileSync(file, 'utf8').replace(/^\uFEFF/, '').split('\n');
    lines.forEach((raw, index) => {
        const line = raw.replace(/\r$/, '');
        const rest = line.replace(/^[ \t]+/, '');
        if (rest === '' || rest.startsWith('#')) return;
        const [command] = rest.split(/[ \t]+/, 1);
        const after = rest.slice(command.length);
        const words = (text) => text.replace(/#.*$/, '').trim().split(/[ \t]+/).filter(Boolean);
        const bad = (what) => new Error(`${file}:${index + 1}: ${what}`);
        if (command === 'text') {
            for (const c of after.slice(1)) events.push({ at: now, press: characterPress(c) });
        } else if (command === 'key') {
            for (const name of after.trim().split(/[ \t]+/)) {
                const named = NAMED[name.toLowerCase()];
                if (named) {
                    events.push({ at: now, press: { key: named[0], code: named[1] } });
                } else if (name.length === 1 && name > ' ' && name < '\x7f') {
                    events.push({ at: now, press: characterPress(name) });
                } else {
                    throw bad(`unknown key name '${name}'`);
                }
            }
        } else if (command === 'wait') {
            const [ms, extra] = words(after);
            if (!/^\d+$/.test(ms || '') || extra) throw bad('wait needs one whole number');
            now += Number(ms);
        } else if (command === 'byte') {
            for (const code of words(after)) events.push({ at: now, press: bytePress(Number(code)) });
        } else if (command === 'shot') {
            const [name, extra] = words(after);
            if (!name || extra) throw bad('shot needs one name');
            events.push({ at: now, shot: name });
        } else {
            throw bad(`unknown command '${command}'`);
        }
    });
    return events;
}
