// The page: one program of the package at a time on the canvas, drive C: in the browser's
// storage, and the buttons around it. The first visit runs setup; a visit after it has
// installed the game runs the installed game, as the desktop's play.sh does.
import {
    DRIVE, Drive, PACKAGE, find, folderSize, isFile, programOf, programPatience,
} from './drive.js';
import { Host } from './host.js';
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
const screen = document.getElementById('screen');
const overlay = document.getElementById('overlay');
const overlayText = document.getElementById('overlay-text');
const statusLine = document.getElementById('status');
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
            script.onerror = () => reject(new Error(`${program}.js could not be loaded`));
            document.head.appendChild(script);
        }));
    }
    return scripts.get(program);
}

async function instantiate(program) {
    await loadScript(program);
    const host = new Host({ canvas, speaker, clock, onStarted: (title) => started(title) });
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
    if (!launching) launching = launch(what).finally(() => { launching = null; });
    return launching;
}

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
    say(`${run.title} ended with status ${run.status}${why}`);
    showOverlay(`${run.title} ended. Press a key or click to go on`);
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
// window's Ctrl+F5 names its pictures.
function screenshotName(title) {
    const stem = title.toLowerCase().replace(/[^a-z0-9]+/g, '-').replace(/^-|-$/g, '');
    const d = new Date();
    const two = (n) => String(n).padStart(2, '0');
    const stamp = `${d.getFullYear()}${two(d.getMonth() + 1)}${two(d.getDate())}-` +
        `${two(d.getHours())}${two(d.getMinutes())}${two(d.getSeconds())}`;
    return `${stem || 'dorvalen'}-${stamp}.png`;
}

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

// The picture at the largest whole factor that fits, in device pixels, so that it stays sharp.
function fit() {
    const ratio = window.devicePixelRatio || 1;
    const room = document.fullscreenElement
        ? { w: window.innerWidth, h: window.innerHeight }
        : { w: window.innerWidth * 0.95, h: (window.innerHeight - 80) * 0.95 };
    const scale = Math.max(1, Math.floor(Math.min((room.w * ratio) / 640, (room.h * ratio) / 480)));
    canvas.style.width = `${(640 * scale) / ratio}px`;
    canvas.style.height = `${(480 * scale) / ratio}px`;
}

// --- keys ----------------------------------------------------------------------------------

const MODIFIERS = ['Shift', 'Control', 'Alt', 'Meta', 'AltGraph', 'CapsLock', 'NumLock'];

window.addEventListener('keydown', (event) => {
    // The window's own keys; the program never sees them.
    if (event.altKey && (event.code === 'Enter' || event.code === 'NumpadEnter')) {
        event.preventDefault();
        if (!event.repeat) toggleFullScreen();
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
}, true);

overlay.addEventListener('click', () => go());
document.getElementById('setup-again').addEventListener('click', setupAgain);
document.getElementById('uninstall').addEventListener('click', uninstall);
document.getElementById('records-size').addEventListener('click', recordsSize);
document.getElementById('download').addEventListener('click', downloadRecords);
document.getElementById('screenshot').addEventListener('click', screenshot);
document.getElementById('full-screen').addEventListener('click', toggleFullScreen);
for (const button of document.querySelectorAll('#buttons button')) {
    // A button keeps no focus: keys belong to the program.
    button.addEventListener('mouseup', () => button.blur());
}
window.addEventListener('resize', fit);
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
        showOverlay(first.program === 'game'
            ? 'Press a key or click to start the game'
            : 'Press a key or click to start: setup installs the game first');
    } catch (error) {
        say(`the page could not start: ${error}`);
        throw error;
    }
})();
