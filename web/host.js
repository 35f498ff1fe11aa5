// The page's side of the web backend (screen/backends/web_backend.cpp) for one program run:
// its clock, its keys, its waits, its frames and its speaker. The program calls in through
// `Module.host`; the page calls press() and stop().

// A picture waiting for the next animation frame, shown from the program's memory.
class Presenter {
    constructor(canvas, onFrame) {
        this.onFrame = onFrame;
        this.context = canvas.getContext('2d', { alpha: false });
        this.image = this.context.createImageData(640, 480);
        this.pixels = new Uint32Array(this.image.data.buffer);
        this.colours = new Uint32Array(16);
        this.pending = null;
        this.request = 0;
        this.shown = -1;
        this.frames = 0;
        this.shownAt = [];  // performance.now() of the latest presents, for the page's bench
    }

    frame(heap, indices, rgb, version) {
        this.pending = { heap, indices, rgb, version };
        if (!this.request) this.request = requestAnimationFrame(() => this.present());
    }

    // Shows the waiting picture now; its memory is about to go.
    final() {
        if (this.request) cancelAnimationFrame(this.request);
        this.present();
        this.pending = null;
    }

    present() {
        this.request = 0;
        const p = this.pending;
        if (!p || p.version === this.shown) return;
        const heap = p.heap();
        for (let i = 0; i < 16; ++i) {
            const at = p.rgb + 3 * i;
            const abgr = 0xff000000 | (heap[at + 2] << 16) | (heap[at + 1] << 8) | heap[at];
            this.colours[i] = abgr >>> 0;
        }
        const indices = heap.subarray(p.indices, p.indices + 640 * 480);
        for (let i = 0; i < indices.length; ++i) this.pixels[i] = this.colours[indices[i] & 15];
        this.context.putImageData(this.image, 0, 0);
        this.onFrame();
        this.shown = p.version;
        ++this.frames;
        this.shownAt.push(performance.now());
        if (this.shownAt.length > 64) this.shownAt.shift();
    }

    // The picture the program last handed over is on the canvas.
    get current() {
        return !this.pending || this.pending.version === this.shown;
    }
}

export class Host {
    // `clock` is 'real', or 'virtual': time moves only by advanceTo() (the page's tests).
    // `onFrame` follows each picture shown (the page's scaled copy of it).
    constructor({ canvas, speaker, clock = 'real', onStarted = () => {}, onFrame = () => {} }) {
        this.presenter = new Presenter(canvas, onFrame);
        this.speaker = speaker;
        this.virtual = clock === 'virtual';
        this.onStarted = onStarted;
        this.start = performance.now();
        this.clock = 0;
        this.keys = [];
        this.keyLog = [];
        this.waiting = null;
        this.timer = 0;
        this.stopping = false;
        this.ended = false;
        this.idleWaiters = [];
        this.module = null;
    }

    // --- called by the program ---------------------------------------------------------------

    started(title, volume) {
        this.start = performance.now();
        this.speaker.volume = volume;
        this.onStarted(title);
    }

    now() {
        return this.virtual ? this.clock : performance.now() - this.start;
    }

    // Resolves at `deadline` (milliseconds of the program's clock), or for a key wait at the
    // next key; a stop ends either.
    wait(deadline, forKey) {
        return new Promise((resolve) => {
            this.waiting = { deadline, forKey, resolve };
            if (this.stopping || (forKey && this.keys.length)) return this.wake();
            if (!this.virtual && Number.isFinite(deadline)) {
                this.timer = setTimeout(() => this.wake(), Math.max(0, deadline - this.now()));
            } else if (this.virtual && deadline <= this.clock) {
                return this.wake();
            }
            this.tellIdle();
        });
    }

    // A turn for the page in a program that tests for keys without waiting.
    yieldNow() {
        return new Promise((resolve) => {
            const channel = new MessageChannel();
            channel.port1.onmessage = () => resolve();
            channel.port2.postMessage(0);
        });
    }

    stopAsked() {
        return this.stopping;
    }

    nextKey() {
        return this.keys.shift() || null;
    }

    keysTaken(codes) {
        this.keyLog.push(...codes);
    }

    frame(indices, rgb, version) {
        this.presenter.frame(() => this.module.HEAPU8, indices, rgb, version);
    }

    frameFinal() {
        this.presenter.final();
    }

    tone(atMs, hz) {
        this.speaker.tone(atMs, hz);
    }

    // --- called by the page ------------------------------------------------------------------

    // A key press for the program (a KeyboardEvent or the same fields).
    press({ code, key, ctrlKey, altKey, shiftKey }) {
        this.pressedAt = performance.now();
        this.keys.push({ code, key, ctrl: !!ctrlKey, alt: !!altKey, shift: !!shiftKey });
        // Only a key wait needs waking: a delay's end takes the keys that came meanwhile.
        if (this.waiting && this.waiting.forKey) this.wake();
    }

    // The program ends at its next wait, as when its window is closed.
    stop() {
        this.stopping = true;
        this.wake();
    }

    // The run is over (the program returned).
    finished() {
        this.ended = true;
        this.tellIdle();
    }

    // Virtual clock: moves time to `t`, letting every wait that ends by then end in turn,
    // and resolves once the program waits for later or for a key (or has ended).
    async advanceTo(t) {
        for (;;) {
            await this.whenIdle();
            const w = this.waiting;
            if (this.ended || !w || w.forKey || w.deadline > t) break;
            this.clock = Math.max(this.clock, w.deadline);
            this.wake();
        }
        this.clock = Math.max(this.clock, t);
    }

    // True when the program waits and nothing it waits for has come, or when it has ended.
    idle() {
        if (this.ended) return true;
        const w = this.waiting;
        if (!w) return false;
        if (w.forKey) return this.keys.length === 0;
        return !this.virtual || w.deadline > this.clock;
    }

    whenIdle() {
        if (this.idle()) return Promise.resolve();
        return new Promise((resolve) => this.idleWaiters.push(resolve));
    }

    // --- inside ---------------------------------------------------------------------------

    wake() {
        const w = this.waiting;
        if (!w) return;
        this.waiting = null;
        clearTimeout(this.timer);
        w.resolve();
    }

    tellIdle() {
        if (!this.idle()) return;
        const waiters = this.idleWaiters.splice(0);
        for (const resolve of waiters) resolve();
    }
}
