// The page's side of the web backend (screen/backends/web/web_backend.cpp) for one program run:
// its clock, its keys, its waits, its frames and its speaker. The program calls in through
// `Module.host`; the page calls press() and stop().

// A timer's delay is rounded down to whole milliseconds, and one set from a chain of timers is
// held back to 4 ms: a delay waits by timers rounded up, and below the clamp in a message task.
export const TIMER_CLAMP_MS = 4;
// Timers set from a task this deep in a chain of timers get the clamp (the standard: past 5).
export const CLAMPED_NESTING = 4;

// The next wake of a wait for `deadline` at `now` (performance.now()), where a timer set now waits
// at least `clamp` ms: null (the deadline has come), { timer: ms }, or { task: true } at once.
export function nextWake(deadline, now, clamp) {
    const left = deadline - now;
    if (left <= 0) return null;
    const ms = Math.ceil(left);
    return left < 1 || ms < clamp ? { task: true } : { timer: ms };
}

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
        // The timer nesting level of the running task, as far as this host's timers go.
        this.nesting = 0;
        this.channel = new MessageChannel();
        this.channel.port1.onmessage = (event) => this.onTask(event.data);
        this.tasks = 0;  // serial of the waits
        this.wakes = { timers: 0, tasks: 0 };  // for the bench
        this.stopping = false;
        this.ended = false;
        this.idleWaiters = [];
        this.module = null;
        this.capture = null;  // the page's captures (capture.js), while the run is theirs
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
                this.waiting.serial = ++this.tasks;
                if (!this.armTimer()) return;
            } else if (this.virtual && deadline <= this.clock) {
                return this.wake();
            }
            if (forKey) this.speaker.waitingForKey?.();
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
        this.capture?.picture(this.module.HEAPU8, indices, rgb, this.now());
        this.presenter.frame(() => this.module.HEAPU8, indices, rgb, version);
    }

    frameFinal() {
        this.presenter.final();
    }

    tone(atMs, hz) {
        this.capture?.tone(atMs, hz);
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

    // Real clock: sets the waiting delay's next wake; false when it has ended.
    armTimer() {
        const w = this.waiting;
        const clamp = this.nesting >= CLAMPED_NESTING ? TIMER_CLAMP_MS : 0;
        const next = nextWake(this.start + w.deadline, performance.now(), clamp);
        if (!next) {
            this.wake();
            return false;
        }
        if (next.task) {
            this.channel.port2.postMessage(w.serial);
            return true;
        }
        const level = this.nesting + 1;
        this.timer = setTimeout(() => {
            this.timer = 0;
            ++this.wakes.timers;
            this.nesting = level;
            this.channel.port2.postMessage(0);  // after this task
            if (this.waiting === w) this.armTimer();
        }, next.timer);
        return true;
    }

    // A message task: the rest of wait `serial`, or (0) the end of a timer's task.
    onTask(serial) {
        this.nesting = 0;
        if (!serial) return;
        ++this.wakes.tasks;
        const w = this.waiting;
        if (w && w.serial === serial) this.armTimer();
    }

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
