// Captures taken while the page plays, as the window's Ctrl+F6 and Ctrl+Alt+F5 take them: each
// keeps what the program sounds and shows on its own clock while on, and is rendered when it
// stops. The sound is the speaker's own nodes (speaker.js) played through an offline context at
// the program's times, as a WAV file; the pictures an animated PNG of the rectangles that
// changed, each picture for its time, as the native capture writes them (apng_capture.cpp).
import { Voice } from './speaker.js';

const W = 640, H = 480;
const RATE = 48000;
const RAMP_SAMPLES = 96;     // the last fade out plays whole
const QUANTUM = 128;         // WebAudio renders in blocks of this many samples
const SHORTEST_MS = 11;      // a shorter picture is left to the next (browsers show 10 ms as 100)
const FINAL_HOLD_MS = 1000;  // the last picture is held a second more
const LONGEST_FRAME_MS = 65535;

// --- sound ---------------------------------------------------------------------------------

export class SoundCapture {
    // `hz`: the tone already sounding, in the capture from its first sample.
    constructor(hz, volume) {
        this.tones = hz ? [{ at: 0, hz }] : [];
        this.volume = volume;
    }

    tone(at, hz) {
        this.tones.push({ at, hz });
    }

    // The WAV file of the capture that ran for `end` ms.
    async render(end) {
        const length = Math.round(end * RATE / 1000) + RAMP_SAMPLES;
        const context = new OfflineAudioContext(1, length, RATE);
        const voice = new Voice(context, this.volume);
        // A node can change only between blocks, so the tones are set at the block that holds
        // their time, each scheduled to its sample.
        const blocks = new Map();
        for (const { at, hz } of this.tones) {
            const block = Math.floor(at * RATE / 1000 / QUANTUM);
            if (!blocks.has(block)) blocks.set(block, []);
            blocks.get(block).push(() => voice.set(at / 1000, hz));
        }
        for (const [block, sets] of blocks) {
            if (block === 0) {
                sets.forEach((set) => set());
            } else if (block * QUANTUM < length) {
                context.suspend(block * QUANTUM / RATE).then(() => {
                    sets.forEach((set) => set());
                    context.resume();
                });
            }
        }
        const samples = (await context.startRendering()).getChannelData(0);
        const bytes = new DataView(new ArrayBuffer(44 + 2 * samples.length));
        const text = (at, s) => [...s].forEach((c, i) => bytes.setUint8(at + i, c.charCodeAt(0)));
        text(0, 'RIFF');
        bytes.setUint32(4, 36 + 2 * samples.length, true);
        text(8, 'WAVEfmt ');
        bytes.setUint32(16, 16, true);
        bytes.setUint16(20, 1, true);  // PCM
        bytes.setUint16(22, 1, true);  // mono
        bytes.setUint32(24, RATE, true);
        bytes.setUint32(28, RATE * 2, true);
        bytes.setUint16(32, 2, true);
        bytes.setUint16(34, 16, true);
        text(36, 'data');
        bytes.setUint32(40, 2 * samples.length, true);
        for (let i = 0; i < samples.length; ++i) {
            const v = Math.max(-1, Math.min(1, samples[i]));
            bytes.setInt16(44 + 2 * i, Math.round(v * 32767), true);
        }
        return new Blob([bytes], { type: 'audio/wav' });
    }
}

// --- pictures ------------------------------------------------------------------------------

// The box { x, y, w, h } around the pixels where screens `a` and `b` differ, or null.
function changedBox(a, b) {
    let left = W, right = -1, top = -1, bottom = -1;
    for (let y = 0; y < H; ++y) {
        const row = y * W;
        let first = 0;
        while (first < W && a[row + first] === b[row + first]) ++first;
        if (first === W) continue;
        let last = W - 1;
        while (a[row + last] === b[row + last]) --last;
        if (top < 0) top = y;
        bottom = y;
        left = Math.min(left, first);
        right = Math.max(right, last);
    }
    return top < 0 ? null : { x: left, y: top, w: right - left + 1, h: bottom - top + 1 };
}

function cut(screen, r) {
    const out = new Uint8Array(r.w * r.h);
    for (let y = 0; y < r.h; ++y) {
        const from = (r.y + y) * W + r.x;
        out.set(screen.subarray(from, from + r.w), y * r.w);
    }
    return out;
}

function paste(screen, r, pixels) {
    for (let y = 0; y < r.h; ++y) {
        screen.set(pixels.subarray(y * r.w, (y + 1) * r.w), (r.y + y) * W + r.x);
    }
}

const FULL = { x: 0, y: 0, w: W, h: H };

export class VideoCapture {
    // The screen is black from time 0 until the first picture.
    constructor() {
        this.shown = new Uint8Array(W * H);
        this.frames = [{ at: 0, rect: FULL, pixels: cut(this.shown, FULL) }];
        this.palette = new Uint8Array(48);
    }

    // The screen (640 x 480 palette indices) and its 16 colours as they stand at `at` ms: a
    // frame when it differs from the picture before; a second one at the same time takes the
    // place of the first, which no one could see.
    picture(screen, rgb, at) {
        this.palette.set(rgb);
        let box = changedBox(this.shown, screen);
        if (!box) return;
        const last = this.frames.at(-1);
        if (last.at === at) {
            const r = last.rect;
            const x = Math.min(box.x, r.x), y = Math.min(box.y, r.y);
            const w = Math.max(box.x + box.w, r.x + r.w) - x;
            box = { x, y, w, h: Math.max(box.y + box.h, r.y + r.h) - y };
            this.frames.pop();
        }
        this.shown.set(screen);
        this.frames.push({ at, rect: box, pixels: cut(this.shown, box) });
    }

    // The frames to write: the pictures with their times, those too short joined to the next.
    plan(end) {
        const screen = new Uint8Array(W * H);
        const shown = new Uint8Array(W * H);
        const planned = [];
        let start = 0;
        this.frames.forEach((f, i) => {
            paste(screen, f.rect, f.pixels);
            const last = i + 1 === this.frames.length;
            const until = last ? Math.max(end, f.at) + FINAL_HOLD_MS : this.frames[i + 1].at;
            if (!last && until - start < SHORTEST_MS) return;
            const rect = planned.length ? changedBox(shown, screen) : FULL;
            if (!rect) {
                planned.at(-1).ms += until - start;
            } else {
                planned.push({ rect, pixels: cut(screen, rect), ms: until - start });
                paste(shown, rect, planned.at(-1).pixels);
            }
            start = until;
        });
        return planned;
    }

    // The animated PNG of the capture that ran for `end` ms.
    async render(end) {
        const planned = this.plan(end);
        // A time longer than a frame can carry goes on in frames that change nothing: the
        // top-left pixel as it is.
        const count = planned.reduce((n, f) => n + Math.ceil(f.ms / LONGEST_FRAME_MS), 0);
        const parts = [new Uint8Array([137, 80, 78, 71, 13, 10, 26, 10])];
        parts.push(chunk('IHDR', u32(W, H), [8, 3, 0, 0, 0]));
        parts.push(chunk('PLTE', this.palette));
        parts.push(chunk('acTL', u32(count, 0)));
        let sequence = 0, corner = 0, first = true;
        const frame = async (r, pixels, ms) => {
            // ms / 1000 s; dispose: leave the frame; blend: the rectangle replaces what was there.
            const timing = [ms >> 8, ms & 255, 1000 >> 8, 1000 & 255, 0, 0];
            parts.push(chunk('fcTL', u32(sequence++, r.w, r.h, r.x, r.y), timing));
            // Each row: filter type 0, then its indices.
            const raw = new Uint8Array((r.w + 1) * r.h);
            for (let y = 0; y < r.h; ++y) {
                raw.set(pixels.subarray(y * r.w, (y + 1) * r.w), y * (r.w + 1) + 1);
            }
            const packed = await deflate(raw);
            parts.push(first ? chunk('IDAT', packed) : chunk('fdAT', u32(sequence++), packed));
            first = false;
        };
        for (const f of planned) {
            if (f.rect.x === 0 && f.rect.y === 0) corner = f.pixels[0];
            let left = f.ms;
            await frame(f.rect, f.pixels, Math.min(left, LONGEST_FRAME_MS));
            for (left -= LONGEST_FRAME_MS; left > 0; left -= LONGEST_FRAME_MS) {
                const ms = Math.min(left, LONGEST_FRAME_MS);
                await frame({ x: 0, y: 0, w: 1, h: 1 }, new Uint8Array([corner]), ms);
            }
        }
        parts.push(chunk('IEND'));
        return new Blob(parts, { type: 'image/png' });
    }
}

function u32(...values) {
    const out = new Uint8Array(4 * values.length);
    const view = new DataView(out.buffer);
    values.forEach((v, i) => view.setUint32(4 * i, v));
    return out;
}

// zlib's format, as IDAT and fdAT hold it.
async function deflate(bytes) {
    const stream = new Blob([bytes]).stream().pipeThrough(new CompressionStream('deflate'));
    return new Uint8Array(await new Response(stream).arrayBuffer());
}

const CRC_TABLE = Array.from({ length: 256 }, (_, n) => {
    let c = n;
    for (let k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
});

// A PNG chunk of `kind` whose data are the byte arrays `parts`.
function chunk(kind, ...parts) {
    const length = parts.reduce((n, p) => n + p.length, 0);
    const out = new Uint8Array(12 + length);
    const view = new DataView(out.buffer);
    view.setUint32(0, length);
    let at = 4;
    for (const part of [[...kind].map((c) => c.charCodeAt(0)), ...parts]) {
        out.set(part, at);
        at += part.length;
    }
    let crc = 0xffffffff;
    for (let i = 4; i < at; ++i) crc = CRC_TABLE[(crc ^ out[i]) & 255] ^ (crc >>> 8);
    view.setUint32(at, (crc ^ 0xffffffff) >>> 0);
    return out;
}

// --- the two captures of a run ------------------------------------------------------------

const KINDS = {
    sound: {
        what: 'sound capture', extension: 'wav',
        make: (c) => new SoundCapture(c.hz, c.host.speaker.volume),
    },
    video: { what: 'video capture', extension: 'png', make: () => new VideoCapture() },
};

function note(run, heap, indices, rgb, at) {
    run.capture.picture(heap.subarray(indices, indices + W * H), heap.subarray(rgb, rgb + 48),
        Math.max(0, at - run.start));
}

// The picture the program last handed over, which the canvas shows now or at the next frame.
function noteShown(host, run, at) {
    const p = host.presenter.pending;
    if (p) note(run, p.heap(), p.indices, p.rgb, at);
}

// The captures of the page's runs: `say` one line of status, `download(blob, name)` a file,
// `name(extension)` a new file's name. The run's host hands on its tones and pictures.
export class Captures {
    constructor({ say, download, name }) {
        Object.assign(this, { say, download, name });
        this.host = null;
        this.hz = 0;
        this.on = {};  // kind -> { capture, start, file }
    }

    // The run of `host` begins.
    attach(host) {
        this.host = host;
        this.hz = 0;
        host.capture = this;
    }

    // Ctrl+F6, Ctrl+Alt+F5 and their buttons: starts or stops a capture of `kind`.
    toggle(kind) {
        const host = this.host;
        if (!host || host.ended) {
            this.say('no program is running to capture');
            return null;
        }
        const now = host.now();
        if (this.on[kind]) return this.stop(kind, now).then((line) => line && this.say(line));
        const { what, extension, make } = KINDS[kind];
        const run = { capture: make(this), start: now, file: this.name(extension) };
        this.on[kind] = run;
        if (kind === 'video') noteShown(this.host, run, now);
        this.say(`${what} started: ${run.file}`);
        document.getElementById(`capture-${kind}`)?.setAttribute('aria-pressed', 'true');
        return null;
    }

    tone(at, hz) {
        this.hz = hz;
        const run = this.on.sound;
        run?.capture.tone(Math.max(0, at - run.start), hz);
    }

    picture(heap, indices, rgb, at) {
        if (this.on.video) note(this.on.video, heap, indices, rgb, at);
    }

    // The program ends at `now`: what is on is saved. Resolves to the lines that say so.
    async finish(now) {
        const lines = await Promise.all(Object.keys(this.on).map((kind) => this.stop(kind, now)));
        this.host = null;
        return lines.filter(Boolean);
    }

    async stop(kind, now) {
        const run = this.on[kind];
        delete this.on[kind];
        document.getElementById(`capture-${kind}`)?.setAttribute('aria-pressed', 'false');
        const { what } = KINDS[kind];
        const end = Math.max(0, now - run.start);
        // The screen as it stands is the capture's last picture.
        if (kind === 'video') noteShown(this.host, run, now);
        try {
            this.download(await run.capture.render(end), run.file);
            return `${what} saved as ${run.file}`;
        } catch (error) {
            return `${what} could not be saved: ${error.message}`;
        }
    }
}
