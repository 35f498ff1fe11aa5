// The keys of a phone or a tablet: on-screen buttons for the keys the programs ask for, and a
// text field for the system keyboard (names, or an input method on a desktop). Both hand the page
// the key presses a real keyboard would give, so they take the page's one way to a program.

// What each button's real key reports as KeyboardEvent.key, with Num Lock on and no Shift.
const KEY_OF = {
    Digit0: '0', Escape: 'Escape', Tab: 'Tab', Enter: 'Enter', Space: ' ',
    KeyY: 'y', KeyN: 'n', KeyR: 'r', KeyS: 's',
};
const keyOf = (code) => KEY_OF[code] ?? (code.startsWith('Numpad') ? code.slice(6) : code);

// `panel`: the buttons' container; `field`: the text field; `send(press)`: the page's handler of
// a key press ({ code, key, ...}), the same one real keys reach.
export class TouchKeys {
    constructor({ panel, field, send, onLayout = () => {} }) {
        this.panel = panel;
        this.field = field;
        this.send = send;
        this.onLayout = onLayout;
        this.asked = false;      // shown on request, whatever the device
        this.keyboardUsed = false;
        this.composing = false;
        const touch = navigator.maxTouchPoints > 0 || matchMedia('(pointer: coarse)').matches;
        this.setShown(touch);
        for (const button of panel.querySelectorAll('button[data-key]')) {
            // Taps keep the focus where it was: on the field while the system keyboard is up.
            button.addEventListener('pointerdown', (event) => event.preventDefault());
            button.addEventListener('mousedown', (event) => event.preventDefault());
            button.addEventListener('click', () => this.tap(button.dataset.key));
        }
        field.addEventListener('beforeinput', (event) => this.beforeInput(event));
        field.addEventListener('input', (event) => {
            if (!event.isComposing && !this.composing) this.flush();
        });
        field.addEventListener('compositionstart', () => { this.composing = true; });
        field.addEventListener('compositionend', () => {
            this.composing = false;
            this.flush();
        });
    }

    setShown(shown) {
        this.panel.hidden = !shown;
        this.onLayout();
    }

    toggle() {
        this.asked = this.panel.hidden;
        this.setShown(this.asked);
    }

    // A real key was used: a device with a keyboard needs no buttons unless asked for them.
    realKey(event) {
        if (this.keyboardUsed || !event.isTrusted || event.target === this.field) return;
        this.keyboardUsed = true;
        if (!this.asked && !this.panel.hidden) this.setShown(false);
    }

    tap(code) {
        if (code === 'keyboard') {
            this.field.focus({ preventScroll: true });
            return;
        }
        this.send({ code, key: keyOf(code) });
    }

    // Text that the field received, as the key presses that type it.
    type(text) {
        for (const ch of text) {
            if (ch === '\n' || ch === '\r') this.send({ code: 'Enter', key: 'Enter' });
            else this.send({ code: '', key: ch });
        }
    }

    // What can be cancelled is typed at once, and the field stays empty; a composition is taken
    // whole at its end.
    beforeInput(event) {
        if (!event.cancelable || event.isComposing || this.composing) return;
        const type = event.inputType;
        if (type === 'insertText' || type === 'insertReplacementText') {
            event.preventDefault();
            this.type(event.data ?? event.dataTransfer?.getData('text/plain') ?? '');
        } else if (type === 'insertLineBreak' || type === 'insertParagraph') {
            event.preventDefault();
            this.send({ code: 'Enter', key: 'Enter' });
        } else if (type.startsWith('delete')) {
            event.preventDefault();
            this.send({ code: 'Backspace', key: 'Backspace' });
        }
    }

    flush() {
        const text = this.field.value;
        this.field.value = '';
        if (text) this.type(text);
    }
}
