// The page: one program of the package at a time on the canvas, drive C: in the browser's
// storage, and the buttons around it. The first visit runs setup; a visit after it has
// installed the game runs the installed game, as the desktop's play.sh does.
import {
    DRIVE, Drive, PACKAGE, find, folderSize, isFile, programOf, programPatience,
} from './drive.js';
import { Captures } from './capture.js';
import { Host } from './host.js';
import { TouchKeys } from './keys.js';
import { Speaker } from './speaker.js';

const FACTORIES = { game: 'DorvalenGame', setup: 'DorvalenSetup', end: 'DorvalenEnd' };
const TITLES = { game: 'DORVALEN GAME', setup: 'Setup Wizard', end: 'Uninstall' };
const INSTALLED_GAME = 'Program Files/Dorvalen/GAME.EXE';
const INSTALLED_UNINSTALLER = 'Program Files/Dorvalen/END.EXE';
const RECORDS_FOLDER = 'WINDOWS/Dorvalen';
const RECORDS = 'WINDOWS/Dorvalen/DATA.DAT';

const params = new URLSearchParams(location.search);
const clock = params.get('clock') === 'virtual' ? 'virtual' : 'real';
const volume = params.get('volume');

const canvas = document.getElementById('canvas');
const view = document.getElementById('view');
const screen = document.getElementById('screen');
const overlay = document.getElementById('overlay');
const overlayText = document.getElementById('overlay-text');
const statusLine = document.getElementById('status');
const storageLine = document.getElementById('storage');
const speaker = new Speaker();

let current = null;  // { program, module, host, drive, title, done }
let spare = null;    // a game instance made ahead, while the page waits for its first gesture
let lastError = '';
let runs = 0;       // runs begun, each run's serial

function say(text) {
    statusLine.textContent = text;
}

const scripts = new Map();
function loadScript(program) {
    // The page may have loaded it already (index.html loads the game's).
    if (window[FACTORIES[program]]) return Promise.resolve();
    if (!scripts.has(program)) {
        scripts.set(program, new Promise((resolve, reject) => {
            const script = document.createElement('script');
            script.src = `${program}.js`;
            script.onload = resolve;
            script.onerror = async () => {
                scripts.delete(program);
                reject(new Error(`${program}.js could not be loaded${await whyNotLoaded(script.src)}`));
            };
            document.head.appendChild(script);
        }));
    }
    return scripts.get(program);
}

// The offline copy says why it had no file: another build on the server, or no network.
async function whyNotLoaded(url) {
    try {
        const response = await fetch(url);
        if (response.status === 409) return ': the server has a newer build of the page; reload the page';
        if (response.status === 503) return ': offline, and not kept for offline play yet';
    } catch {
        // no answer at all
    }
    return '';
}

async function instantiate(program) {
    await loadScript(program);
    const host = new Host({
        canvas, speaker, clock, onStarted: (title) => started(title), onFrame: () => drawView(),
    });
    // A failed save is said at once, while the program says "not save..".
    const drive = new Drive({ patience: programPatience(host), onError: (text) => {
        lastError = text;
        say(text);
    } });
    const module = await window[FACTORIES[program]]({
        host,
        drive,
        noInitialRun: true,
        // The C library reads its environment as it starts, before any program runs.
        preRun: [(module) => {
            module.ENV.DORVALEN_DRIVE_C = DRIVE;
            if (volume !== null) module.ENV.DORVALEN_VOLUME = volume;
        }],
        print: (text) => console.log(text),
        printErr: (text) => {
            console.warn(text);
            lastError = text;
        },
    });
    host.module = module;
    await drive.mount(module);
    return { program, module, host, drive, title: TITLES[program], done: null, serial: 0 };
}

function started(title) {
    if (current) current.title = title;
    document.title = title;
}

// The program the drive says to start: the installed game, else setup from the package.
function byDrive(FS) {
    const game = find(FS, DRIVE, INSTALLED_GAME);
    if (game && programOf(FS, game) === 'game') return { program: 'game', cwd: folderOf(game) };
    return { program: 'setup', cwd: PACKAGE };
}

function folderOf(path) {
    return path.replace(/\/[^/]*$/, '');
}

// The drive as the running (or last) program sees it; before any run, the spare instance's.
function driveFS() {
    return (current || spare)?.module.FS;
}

// One start at a time: a second click while a program is being started is that same start.
let launching = null;
function run(what) {
    if (!launching) {
        launching = launch(what).catch((error) => {
            say(`${TITLES[what.program]} could not start: ${error.message}`);
            showOverlay('Press a key or click to try again');
            return null;
        }).finally(() => { launching = null; });
    }
    return launching;
}
// For the end of a run, where `run` names the run that ended.
const startProgram = (what) => run(what);

async function launch({ program, cwd }) {
    if (current && !current.host.ended) await stop();
    // The spare read the drive when the page loaded: it serves the first run only.
    let run = spare && spare.program === program ? spare : null;
    if (spare && !run) spare.drive.close();
    spare = null;
    if (!run) run = await instantiate(program);
    current?.drive.close();
    current = run;
    run.serial = ++runs;
    lastError = '';
    const { module, host } = run;
    captures.attach(host);
    module.FS.chdir(cwd);
    hideOverlay();
    say(`${run.title} is running`);
    run.done = (async () => {
        let status;
        try {
            status = await module.ccall('main', 'number', ['number', 'number'], [0, 0],
                { async: true });
        } catch (error) {
            status = 1;
            lastError = `${run.title} stopped: ${error}`;
        }
        host.finished();
        run.endedAt = host.now();
        // A capture still on is saved with what it has.
        run.saved = await captures.finish(run.endedAt);
        // A failure is in lastError.
        await run.drive.save().catch(() => {});
        run.status = status;
        ended(run);
        return status;
    })();
    return run;
}

const history = [];  // { program, serial, status } of every run that ended
function ended(run) {
    history.push({ program: run.program, serial: run.serial, status: run.status });
    if (run !== current) return;
    const why = lastError ? ` (${lastError})` : '';
    say([`${run.title} ended with status ${run.status}${why}`, ...run.saved].join('; '));
    // As on the desktop, a setup that leaves the game installed hands over to it at once.
    const next = run.program === 'setup' && run.status === 0 && !run.host.stopping
        ? byDrive(run.module.FS) : null;
    if (next && next.program === 'game') {
        askToKeepRecords();
        startProgram(next);
        return;
    }
    showOverlay(`${run.title} ended. Press a key or click to go on`);
}

// Once the game is installed, its records are worth keeping through a browser's clean-up.
let persistAsked = false;
async function askToKeepRecords() {
    if (persistAsked || !navigator.storage?.persist) return;
    persistAsked = true;
    let granted = false;
    try {
        granted = (await navigator.storage.persisted()) || (await navigator.storage.persist());
    } catch {
        granted = false;
    }
    storageLine.textContent = granted
        ? 'The browser keeps the records of this address for good (persistent storage granted).'
        : 'The browser may clear the records of this address when it runs short of space ' +
          '(persistent storage not granted).';
}

async function stop() {
    if (!current || current.host.ended) return;
    current.host.stop();
    await current.done;
}

function showOverlay(text) {
    overlayText.textContent = text;
    overlay.hidden = false;
}

function hideOverlay() {
    overlay.hidden = true;
}

// The gesture that lets sound start also starts the program.
async function go() {
    if (overlay.hidden) return;
    speaker.unlock();
    hideOverlay();
    await run(byDrive(driveFS()));
}

// --- the buttons ---------------------------------------------------------------------------

async function setupAgain() {
    speaker.unlock();
    await run({ program: 'setup', cwd: PACKAGE });
}

async function uninstall() {
    speaker.unlock();
    await stop();
    const FS = driveFS();
    const installed = find(FS, DRIVE, INSTALLED_UNINSTALLER);
    if (installed && programOf(FS, installed) === 'end') {
        await run({ program: 'end', cwd: folderOf(installed) });
    } else {
        await run({ program: 'end', cwd: `${PACKAGE}/SUPPORT` });
    }
}

function recordsSize() {
    const FS = driveFS();
    const folder = FS && find(FS, DRIVE, RECORDS_FOLDER);
    if (!folder) {
        say('c:\\WINDOWS\\Dorvalen is not on drive C: (the game is not installed)');
        return null;
    }
    const { files, bytes } = folderSize(FS, folder);
    const text = `c:\\WINDOWS\\Dorvalen holds ${files} files, ${bytes.toLocaleString('en')} bytes`;
    say(text);
    return { files, bytes };
}

function download(blob, name) {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(blob);
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
}

function downloadRecords() {
    const FS = driveFS();
    const file = FS && find(FS, DRIVE, RECORDS);
    if (!file || !isFile(FS, file)) {
        say('there is no DATA.DAT on drive C: (c:\\WINDOWS\\Dorvalen\\DATA.DAT)');
        return;
    }
    download(new Blob([FS.readFile(file)], { type: 'application/octet-stream' }), 'DATA.DAT');
    say('DATA.DAT downloaded');
}

// "DORVALEN GAME" at 2026-12-22 10:57:03 gives dorvalen-game-20261222-105703.png, as the
// window's Ctrl+F5 names its pictures (and its captures, with their own extension).
function screenshotName(title, extension = 'png') {
    const stem = title.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const stamp = `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
        `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
    return `${stem || 'dorvalen'}-${stamp}.${extension}`;
}

const captures = new Captures({
    say, download,
    name: (extension) => screenshotName(current ? current.title : 'DORVALEN GAME', extension),
});

function screenshot() {
    const name = screenshotName(current ? current.title : 'DORVALEN GAME');
    canvas.toBlob((blob) => {
        if (!blob) return say('the screenshot could not be made');
        download(blob, name);
        say(`screenshot saved as ${name}`);
    }, 'image/png');
}

function toggleFullScreen() {
    if (document.fullscreenElement) {
        document.exitFullscreen();
    } else {
        screen.requestFullscreen().catch((error) => say(`no full screen: ${error.message}`));
    }
}

// The picture at the largest scale that fits the room the keys and buttons leave: a whole scale
// where one fits (in CSS pixels); below 1x (a phone), and in full screen, the largest that fits.
// It is drawn pixel for pixel when that is a whole number of device pixels, else at the whole
// scale above it and reduced smoothly, so that no 1-pixel line is lost.
let scale = 1;         // CSS pixels per pixel of the picture
let deviceScale = 1;   // device pixels per pixel of the picture
function fit() {
    const ratio = window.devicePixelRatio || 1;
    const full = document.fullscreenElement === screen;
    const width = document.documentElement.clientWidth;
    const height = window.innerHeight;
    let room;
    if (full) {
        room = { w: width, h: height };
    } else {
        const keys = document.getElementById('touch-keys');
        const shown = !keys.hidden;
        const side = shown && window.matchMedia('(orientation: landscape)').matches;
        const keysBox = shown ? keys.getBoundingClientRect() : { width: 0, height: 0 };
        const below = document.getElementById('buttons').offsetHeight + statusLine.offsetHeight + 32;
        // Portrait: the keys below the picture, the buttons below them (the page scrolls down).
        room = side
            ? { w: width - keysBox.width - 32, h: height - 24 }
            : { w: width - 16, h: height - (shown ? keysBox.height + 32 : below) };
        // A screen too small for 1x with the buttons in view gives the picture their room too.
        if (!shown && room.h < 480) room.h = height - 24;
    }
    const most = Math.max(0.1, Math.min(room.w / 640, room.h / 480));
    scale = most >= 1 && !full ? Math.floor(most) : most;
    deviceScale = scale * ratio;
    const w = Math.round(640 * deviceScale), h = Math.round(480 * deviceScale);
    const fractional = Math.abs(deviceScale - Math.round(deviceScale)) > 1e-6;
    const target = fractional ? view : canvas;
    canvas.hidden = fractional;
    view.hidden = !fractional;
    target.style.width = `${w / ratio}px`;
    target.style.height = `${h / ratio}px`;
    if (fractional) {
        view.width = w;
        view.height = h;
        drawView();
    }
}

// The fractional picture: the canvas drawn at the whole scale at or above it, pixel for pixel,
// then reduced with smoothing.
const prescaled = document.createElement('canvas');
function drawView() {
    if (view.hidden) return;
    const whole = Math.max(1, Math.ceil(deviceScale));
    let source = canvas;
    if (whole > 1) {
        if (prescaled.width !== 640 * whole) {
            prescaled.width = 640 * whole;
            prescaled.height = 480 * whole;
        }
        const context = prescaled.getContext('2d');
        context.imageSmoothingEnabled = false;
        context.drawImage(canvas, 0, 0, prescaled.width, prescaled.height);
        source = prescaled;
    }
    const context = view.getContext('2d', { alpha: false });
    context.imageSmoothingEnabled = true;
    context.imageSmoothingQuality = 'high';
    context.drawImage(source, 0, 0, view.width, view.height);
}

// --- keys ----------------------------------------------------------------------------------

const MODIFIERS = ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock'];

// Every key press comes here: the real keyboard's, the on-screen keys' and the text field's.
function keyDown(event) {
    // An input method composes in the text field; its text reaches the program from there.
    if (event.key === 'Process' || event.keyCode === 229 || event.isComposing) {
        if (document.activeElement !== typing) typing.focus({ preventScroll: true });
        return;
    }
    // The window's own keys; the program never sees them.
    if (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
        event.preventDefault();
        if (!event.repeat) toggleFullScreen();
        return;
    }
    // Ctrl+Alt+F5, or Ctrl+Shift+F5 where the system keeps Ctrl+Alt+F5 for itself.
    if (event.ctrlKey && (event.altKey || event.shiftKey) && event.code === 'F5') {
        event.preventDefault();
        if (!event.repeat) captures.toggle('video');
        return;
    }
    if (event.ctrlKey && event.code === 'F6') {
        event.preventDefault();
        if (!event.repeat) captures.toggle('sound');
        return;
    }
    if (event.ctrlKey && event.code === 'F5') {
        event.preventDefault();
        if (!event.repeat) screenshot();
        return;
    }
    if (!overlay.hidden) {
        if (MODIFIERS.includes(event.key)) return;
        event.preventDefault();
        go();
        return;
    }
    if (current && !current.host.ended) {
        event.preventDefault();
        current.host.press(event);
    }
}

const typing = document.getElementById('typing');
const touchKeys = new TouchKeys({
    panel: document.getElementById('touch-keys'),
    field: typing,
    send: (press) => keyDown({ ...press, preventDefault() {} }),
    onLayout: () => fit(),
});
window.addEventListener('keydown', (event) => {
    touchKeys.realKey(event);
    keyDown(event);
}, true);

overlay.addEventListener('click', () => go());
document.getElementById('setup-again').addEventListener('click', setupAgain);
document.getElementById('uninstall').addEventListener('click', uninstall);
document.getElementById('records-size').addEventListener('click', recordsSize);
document.getElementById('download').addEventListener('click', downloadRecords);
document.getElementById('screenshot').addEventListener('click', screenshot);
document.getElementById('capture-sound').addEventListener('click', () => captures.toggle('sound'));
document.getElementById('capture-video').addEventListener('click', () => captures.toggle('video'));
document.getElementById('full-screen').addEventListener('click', toggleFullScreen);
document.getElementById('show-keys').addEventListener('click', () => touchKeys.toggle());
for (const button of document.querySelectorAll('#buttons button')) {
    // A button keeps no focus: keys belong to the program.
    button.addEventListener('mouseup', () => button.blur());
}
// An installed app is what browsers most readily keep for good: asked again then.
window.addEventListener('appinstalled', () => {
    persistAsked = false;
    askToKeepRecords();
});
window.addEventListener('resize', fit);
window.addEventListener('orientationchange', fit);
document.addEventListener('fullscreenchange', fit);
// A tab closed in the middle of a run keeps what the program wrote so far.
window.addEventListener('pagehide', () => {
    if (current && !current.host.ended) current.drive.save().catch(() => {});
});

if ('serviceWorker' in navigator) {
    navigator.serviceWorker.register('sw.js')
        .catch((error) => console.warn(`no offline copy: ${error}`));
}

// For the page's tests and anyone at the console.
window.dorvalen = {
    get current() { return current; },
    get speakerLog() { return speaker.log; },
    get scale() { return scale; },
    touchKeys,
    history,
    ready: null,
    run, stop, go, setupAgain, uninstall, recordsSize, downloadRecords, screenshot, driveFS,
    saveDrive: () => (current || spare).drive.save(),
    // The bytes of a file of drive C: ("WINDOWS/Dorvalen/DATA.DAT"), or null.
    readDrive: (relative) => {
        const FS = driveFS();
        const path = FS && find(FS, DRIVE, relative);
        return path && isFile(FS, path) ? FS.readFile(path) : null;
    },
};

fit();
window.dorvalen.ready = (async () => {
    try {
        spare = await instantiate('game');
        const first = byDrive(spare.module.FS);
        if (first.program === 'game') askToKeepRecords();
        showOverlay(first.program === 'game'
            ? 'Press a key or click to start the game'
            : 'Press a key or click to start: setup installs the game first');
    } catch (error) {
        say(`the page could not start: ${error}`);
        throw error;
    }
})();
