// The page's speaker at rest: a sound device that only plays silence costs the tab its audio
// thread's wake-ups, so the audio context is suspended where nothing can sound (a key wait in
// silence, once its last stop has played; two seconds of silence otherwise) and resumed for the
// next tone, in the order asked, whatever the context's state says meanwhile. The browser's
// audio context and timers are the test's own models.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { Host } from '../../web/host.js';
import { Speaker } from '../../web/speaker.js';

// An audio context whose suspend and resume take effect a turn after they are asked, as the
// browser's do; `asked` lists them with the model clock's time.
class ModelContext {
    constructor(clock) {
        this.clock = clock;
        this.state = 'running';
        this.currentTime = 0;
        this.baseLatency = 0.01;
        this.outputLatency = 0.02;
        this.destination = {};
        this.asked = [];
    }

    suspend() {
        this.asked.push(`suspend@${this.clock.now}`);
        return Promise.resolve().then(() => { this.state = 'suspended'; });
    }

    resume() {
        this.asked.push(`resume@${this.clock.now}`);
        return Promise.resolve().then(() => { this.state = 'running'; });
    }

    createOscillator() {
        return {
            frequency: { setValueAtTime() {} },
            setPeriodicWave() {},
            connect: (node) => node,
            start() {},
            stop() {},
        };
    }

    createGain() {
        const gain = {
            setValueAtTime() {}, linearRampToValueAtTime() {}, cancelScheduledValues() {},
        };
        return { gain, connect: (node) => node };
    }

    createPeriodicWave() {
        return {};
    }
}

// setTimeout and clearTimeout on a clock that moves only by advance().
class ModelClock {
    constructor() {
        this.now = 0;
        this.timers = new Map();
        this.serial = 0;
    }

    install() {
        const saved = { setTimeout, clearTimeout };
        globalThis.setTimeout = (fn, ms) => {
            this.timers.set(++this.serial, { at: this.now + ms, fn });
            return this.serial;
        };
        globalThis.clearTimeout = (id) => this.timers.delete(id);
        return () => Object.assign(globalThis, saved);
    }

    advance(ms) {
        const until = this.now + ms;
        for (;;) {
            const due = [...this.timers].filter(([, t]) => t.at <= until)
                .sort((a, b) => a[1].at - b[1].at)[0];
            if (!due) break;
            this.timers.delete(due[0]);
            this.now = due[1].at;
            due[1].fn();
        }
        this.now = until;
    }
}

// Each step: 'unlock' (the start gesture), 'tone HZ', 'key' (the program waits for a key),
// 'wait MS' (time passes and the context does what it was asked), 'tick MS' (time passes within
// the same turn: what the context was asked is not done yet). The stop's ramp and end (27 ms)
// and the model's latencies (30 ms) make a silent key wait rest 57 ms after it begins.
const CASES = [
    ['a silent key wait rests once the last stop has played',
        ['unlock', 'tone 2589', 'wait 150', 'tone 0', 'key', 'wait 5000'], ['suspend@207']],
    ['a key wait while a tone sounds keeps the device',
        ['unlock', 'tone 200', 'key', 'wait 5000'], []],
    ['silence without a key wait rests after two seconds',
        ['unlock', 'wait 1000', 'tone 0', 'wait 5000'], ['suspend@3000']],
    ['a tone wakes a resting speaker',
        ['unlock', 'key', 'wait 100', 'tone 440', 'wait 5000'], ['suspend@57', 'resume@100']],
    ['a tone just after the suspend is asked, before it is done, still wakes it',
        ['unlock', 'key', 'tick 57', 'tone 440', 'wait 5000'], ['suspend@57', 'resume@57']],
    ['a key that comes before the rest and sounds keeps the device',
        ['unlock', 'key', 'wait 20', 'tone 2589', 'wait 5000'], []],
    ['a second key wait while resting asks nothing more',
        ['unlock', 'key', 'wait 100', 'key', 'wait 5000'], ['suspend@57']],
    ['the end of a tone in a key wait rests it, the next tone wakes it',
        ['unlock', 'tone 200', 'key', 'wait 500', 'tone 0', 'key', 'wait 100', 'tone 200'],
        ['suspend@557', 'resume@600']],
];

test('the speaker rests where nothing can sound and wakes for the next tone', async () => {
    for (const [what, steps, expected] of CASES) {
        const clock = new ModelClock();
        const restore = clock.install();
        let context = null;
        const savedContext = globalThis.AudioContext;
        globalThis.AudioContext = class extends ModelContext {
            constructor() {
                super(clock);
                context = this;
            }
        };
        try {
            const speaker = new Speaker();
            for (const step of steps) {
                const [verb, n] = step.split(' ');
                if (verb === 'unlock') speaker.unlock();
                else if (verb === 'tone') speaker.tone(clock.now, Number(n));
                else if (verb === 'key') speaker.waitingForKey();
                else clock.advance(Number(n));
                if (verb === 'wait') await new Promise((resolve) => setImmediate(resolve));
            }
            assert.deepEqual(context.asked, expected, what);
        } finally {
            restore();
            globalThis.AudioContext = savedContext;
        }
    }
});

test('without a sound device the speaker keeps its log and nothing else', () => {
    const savedContext = globalThis.AudioContext;
    globalThis.AudioContext = class {
        constructor() {
            throw new Error('no sound device');
        }
    };
    try {
        const speaker = new Speaker();
        speaker.unlock();
        speaker.tone(5, 2589);
        speaker.waitingForKey();
        speaker.tone(155, 0);
        assert.deepEqual(speaker.log, ['5 2589', '155 0']);
    } finally {
        globalThis.AudioContext = savedContext;
    }
});

// The host tells the speaker of every key wait that waits, and of nothing else.
test('the host tells the speaker when the program waits for a key', async () => {
    const canvas = {
        getContext: () => ({
            createImageData: (w, h) => ({ data: new Uint8ClampedArray(4 * w * h) }),
            putImageData() {},
        }),
    };
    const cases = [
        // what, a key pressed before, the wait's deadline, whether it waits for a key, told
        ['a key wait with no key yet', false, Infinity, true, 1],
        ['a key wait with a key already pressed: it ends at once', true, Infinity, true, 0],
        ['a delay', false, 1000, false, 0],
    ];
    for (const [what, keyFirst, deadline, forKey, told] of cases) {
        let count = 0;
        const speaker = { tone() {}, waitingForKey: () => ++count };
        const host = new Host({ canvas, speaker, clock: 'virtual' });
        if (keyFirst) host.press({ code: 'Digit5', key: '5' });
        try {
            const waited = host.wait(deadline, forKey);
            assert.equal(count, told, what);
            host.stop();
            await waited;
        } finally {
            host.channel.port1.close();
        }
    }
});
