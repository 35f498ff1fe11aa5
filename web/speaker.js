// The PC speaker through WebAudio: the window's tone (tone.cpp), a square wave summed from its
// odd harmonics at 1 / k, overtones faded out from 12 kHz to 20 kHz, the same 2 ms ramps at a
// start and a stop, and the same volume. WebAudio band-limits the wave to its sample rate.

const LOWEST_HZ = 19;
const HIGHEST_HZ = 20000;
const FADE_FROM_HZ = 12000;
const RAMP_S = 0.002;
// A sound device that only plays silence still costs the tab a thread's wake-ups: it rests
// after this long without a tone, and wakes for the next one.
const REST_AFTER_MS = 2000;
// What a stop still needs once it is asked for: its ramp, the oscillator's end after it, and a
// margin for the render quantum, before the device's own latency.
const STOP_PLAYED_MS = 1000 * RAMP_S + 5 + 20;

function overtoneWeight(hz) {
    if (hz <= FADE_FROM_HZ) return 1;
    if (hz >= HIGHEST_HZ) return 0;
    const t = (hz - FADE_FROM_HZ) / (HIGHEST_HZ - FADE_FROM_HZ);
    return 0.5 * (1 + Math.cos(Math.PI * t));
}

// The speaker's nodes on one audio context: the page's own, and the offline one a sound
// capture is rendered by (capture.js), so that a capture is the very wave the page plays.
export class Voice {
    constructor(context, volume) {
        this.context = context;
        this.volume = volume;
        this.sounding = null; // { oscillator, gain, from, level }
        this.waves = new Map();
    }

    // The speaker at `hz` from `now` (seconds of the context's clock) on; 0 or a pitch out of
    // hearing is silence.
    set(now, hz) {
        if (hz < LOWEST_HZ || hz > HIGHEST_HZ) {
            this.silence(now);
            return;
        }
        if (this.sounding) {
            this.sounding.oscillator.setPeriodicWave(this.wave(hz));
            this.sounding.oscillator.frequency.setValueAtTime(hz, now);
            return;
        }
        const oscillator = this.context.createOscillator();
        oscillator.setPeriodicWave(this.wave(hz));
        oscillator.frequency.setValueAtTime(hz, now);
        const gain = this.context.createGain();
        gain.gain.setValueAtTime(0, now);
        const level = Math.min(Math.max(this.volume, 0), 100) / 100;
        gain.gain.linearRampToValueAtTime(level, now + RAMP_S);
        oscillator.connect(gain).connect(this.context.destination);
        oscillator.start(now);
        this.sounding = { oscillator, gain, from: now, level };
    }

    silence(now) {
        const s = this.sounding;
        if (!s) return;
        this.sounding = null;
        // Where the ramp in has come to: a stop within it fades from there.
        const reached = s.level * Math.min(1, Math.max(0, now - s.from) / RAMP_S);
        s.gain.gain.cancelScheduledValues(now);
        s.gain.gain.setValueAtTime(reached, now);
        s.gain.gain.linearRampToValueAtTime(0, now + RAMP_S);
        s.oscillator.stop(now + RAMP_S + 0.005);
    }

    wave(hz) {
        let wave = this.waves.get(hz);
        if (wave) return wave;
        const count = Math.max(2, Math.ceil(HIGHEST_HZ / hz) + 1);
        const real = new Float32Array(count);
        const imag = new Float32Array(count);
        for (let k = 1; k < count && (k * hz < HIGHEST_HZ || k === 1); k += 2) {
            imag[k] = (k === 1 ? 1 : overtoneWeight(k * hz)) / k;
        }
        wave = this.context.createPeriodicWave(real, imag, { disableNormalization: true });
        this.waves.set(hz, wave);
        return wave;
    }
}

export class Speaker {
    constructor() {
        this.context = null;
        this.voice = null;
        this.volume = 30;
        this.rest = 0;
        // A suspend asked for: the context's state says so only once it is done.
        this.resting = false;
        // One line a change, as DORVALEN_SOUND_LOG has it: "<ms> <hz>".
        this.log = [];
    }

    // Browsers let sound start only from a user's gesture: this is called from one.
    unlock() {
        if (!this.context) {
            try {
                this.context = new AudioContext();
            } catch {
                return; // no sound device: the program runs silent
            }
            this.voice = new Voice(this.context, this.volume);
        }
        this.wake();
        // Until the first tone there is nothing to play.
        this.restSoon(REST_AFTER_MS);
    }

    tone(atMs, hz) {
        this.log.push(`${atMs} ${hz}`);
        if (!this.context) return;
        this.voice.volume = this.volume;
        this.voice.set(this.context.currentTime, hz);
        if (!this.voice.sounding) {
            this.restSoon(REST_AFTER_MS);
            return;
        }
        clearTimeout(this.rest);
        this.wake();
    }

    // The program waits for a key: no tone can start before one comes, so a silent speaker
    // rests as soon as its last stop has played through the device.
    waitingForKey() {
        if (!this.context || this.voice.sounding || this.resting) return;
        const latency = (this.context.baseLatency || 0) + (this.context.outputLatency || 0);
        this.restSoon(STOP_PLAYED_MS + 1000 * latency);
    }

    // A context's resume and suspend take effect in the order they are asked for, whatever its
    // state says meanwhile.
    wake() {
        if (this.resting || this.context.state === 'suspended') {
            // Refused without a gesture where the browser still wants one: the tone is lost.
            this.context.resume().catch(() => {});
        }
        this.resting = false;
    }

    restSoon(ms) {
        clearTimeout(this.rest);
        this.rest = setTimeout(() => {
            if (this.voice.sounding || this.resting) return;
            this.resting = true;
            this.context.suspend().catch(() => {});
        }, ms);
    }
}
