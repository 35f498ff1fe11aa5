// The web package in headless Chromium: its size, its first frame, the tab's CPU while the game
// waits on the board, the time from a key to the canvas that shows the move, the bytes the server
// sends for a first and for a returning visit, and the intro's length on the real clock as the
// player sees it (from its first picture to the board's), with the browser on one core of its own
// and again with four busy loops beside it there. Figures, not assertions: bench/run.sh puts them
// in its table beside their limits.
//
//   node bench/web_bench.mjs SITE_FOLDER     (the built site/ of tools/build_web.sh)
import { spawn, execFileSync } from 'node:child_process';
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

const site = process.argv[2];
process.env.DORVALEN_WEB_SITE = site;
const { openBrowser, openPage, playScript, press, waitForRun } =
    await import('../tests/web/browser.mjs');
const { readKeyScript } = await import('../tests/web/key_script.mjs');

const gz = (file) => gzipSync(readFileSync(join(site, file)), { level: 9 }).length;
const kib = (bytes) => (bytes / 1024).toFixed(1);
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// What a later visit loads: the page's own scripts and the game.
const pageScripts = ['page.js', 'host.js', 'keys.js', 'speaker.js', 'drive.js', 'capture.js'];
const wasm = gz('game.wasm');
const js = gz('game.js') + pageScripts.reduce((sum, f) => sum + gz(f), 0);
console.log(`web size: ${kib(wasm + js)} KiB gzipped (game.wasm ${kib(wasm)}, JavaScript ${kib(js)})`);

const statFields = (pid) => {
    const stat = readFileSync(`/proc/${pid}/stat`, 'latin1');
    return stat.slice(stat.lastIndexOf(')') + 2).split(' ');
};
// Whether the process descends from this browser (its renderers hang under its zygotes), not from
// another Chromium that runs on the machine meanwhile.
function descendsFrom(pid, ancestor) {
    for (let depth = 0; depth < 8 && pid > 1; depth++) {
        pid = Number(statFields(pid)[1]);
        if (pid === ancestor) return true;
    }
    return false;
}

// Every process of this browser.
function browserPids(browser) {
    const browserPid = browser.process().pid;
    const pids = [browserPid];
    for (const pid of readdirSync('/proc').filter((d) => /^\d+$/.test(d))) {
        try {
            if (descendsFrom(Number(pid), browserPid)) pids.push(Number(pid));
        } catch {
            // a process that ended meanwhile
        }
    }
    return pids;
}

// Every thread of the browser on core `core`.
function pinBrowser(browser, core) {
    for (const pid of browserPids(browser)) {
        try {
            execFileSync('taskset', ['-a', '-p', '-c', String(core), String(pid)], { stdio: 'ignore' });
        } catch {
            // a process that ended meanwhile
        }
    }
}

// The intro on a new page of the installed game, from its first picture to the board's, in ms.
async function introMs(session, core) {
    const page = await session.browser.newPage();
    await page.goto(session.url);
    await page.evaluate(() => window.dorvalen.ready);
    page.cdp = await page.createCDPSession();
    pinBrowser(session.browser, core);
    await press(page, { key: ' ', code: 'Space' });
    await page.waitForFunction(() => window.dorvalen.current?.host.presenter.frames > 0, { polling: 'raf' });
    const first = await page.evaluate(() => window.dorvalen.current.host.presenter.shownAt[0]);
    // The board is the picture shown once the move loop waits for its first key.
    await page.waitForFunction(() => window.dorvalen.current.host.waiting?.forKey, { polling: 50, timeout: 30000 });
    await new Promise((r) => setTimeout(r, 200));
    const result = await page.evaluate(() => {
        const host = window.dorvalen.current.host;
        return { board: host.presenter.shownAt.at(-1), wakes: host.wakes };
    });
    await page.close();
    return { ms: result.board - first, wakes: result.wakes };
}

// The renderer processes of the browser's pages and workers: the tab, the page's service
// worker, the blank tab the browser opened with. Not the renderer of the browser's own interface
// (its address bar's pop-up), which spends the same with no page of ours open.
function rendererPids(browser) {
    const browserPid = browser.process().pid;
    return readdirSync('/proc').filter((d) => /^\d+$/.test(d)).map(Number).filter((pid) => {
        try {
            const cmdline = readFileSync(`/proc/${pid}/cmdline`, 'latin1');
            return cmdline.includes('--type=renderer') && !cmdline.includes('--top-chrome-webui') &&
                descendsFrom(pid, browserPid);
        } catch {
            return false;  // a process that ended meanwhile
        }
    });
}

// The CPU time the renderer processes spend from begin() to end(), in ns, and how many times
// their threads ran. The kernel's clock ticks (10 ms) are too coarse for a few seconds of a tab
// that does next to nothing, so it is every thread's own runtime (schedstat), looked at
// often enough that a thread that ends meanwhile counts as far as it was last seen; threads
// and processes that begin meanwhile count from nothing.
class RendererCpu {
    constructor(browser) {
        this.browser = browser;
        this.start = new Map();  // thread → [ns, runs] at the start
        this.last = new Map();   // thread → [ns, runs] when last seen
    }

    look() {
        const seen = new Map();
        for (const pid of rendererPids(this.browser)) {
            let tids;
            try {
                tids = readdirSync(`/proc/${pid}/task`);
            } catch {
                continue;
            }
            for (const tid of tids) {
                try {
                    const schedstat = readFileSync(`/proc/${pid}/task/${tid}/schedstat`, 'latin1');
                    const [ns, , runs] = schedstat.split(' ');
                    seen.set(`${pid}/${tid}`, [Number(ns), Number(runs)]);
                } catch {
                    // a thread that ended meanwhile
                }
            }
        }
        return seen;
    }

    begin() {
        this.start = this.look();
        this.last = new Map(this.start);
        this.timer = setInterval(() => {
            for (const [thread, value] of this.look()) this.last.set(thread, value);
        }, 100);
    }

    end() {
        clearInterval(this.timer);
        for (const [thread, value] of this.look()) this.last.set(thread, value);
        let ns = 0;
        let runs = 0;
        for (const [thread, [n, r]] of this.last) {
            const [n0, r0] = this.start.get(thread) ?? [0, 0];
            ns += n - n0;
            runs += r - r0;
        }
        return { ns, runs };
    }
}

// What a visit costs a phone's data: the bytes the server sends from a navigation until the page
// is ready and its offline copy is made, then settled.
async function visitBytes(session, visit) {
    const before = session.bytesSent();
    await visit();
    await new Promise((r) => setTimeout(r, 1000));
    return session.bytesSent() - before;
}

const session = await openBrowser();
try {
    // Installed once on the virtual clock; the visits measured then run on the real clock.
    let setupPage;
    const firstVisit = await visitBytes(session, async () => {
        setupPage = await openPage(session);
        await setupPage.evaluate(() => navigator.serviceWorker.ready);
    });
    const returning = await visitBytes(session, async () => {
        await setupPage.reload();
        await setupPage.evaluate(() => window.dorvalen.ready);
    });
    console.log(`web visits: first ${kib(firstVisit)} KiB, returning ${kib(returning)} KiB sent by the server`);
    await press(setupPage, { key: ' ', code: 'Space' });
    await waitForRun(setupPage, 'setup');
    await playScript(setupPage, readKeyScript(new URL('../docs/screens/setup-install.keys', import.meta.url).pathname), () => {});
    await setupPage.close();

    const page = await session.browser.newPage();
    await page.goto(session.url);
    await page.evaluate(() => window.dorvalen.ready);
    const ready = await page.evaluate(() => performance.now());
    page.cdp = await page.createCDPSession();
    await press(page, { key: ' ', code: 'Space' });
    await page.waitForFunction(() => window.dorvalen.current?.host.presenter.frames > 0, { polling: 'raf' });
    const first = await page.evaluate(() => window.dorvalen.current.host.presenter.shownAt[0]);
    console.log(`first frame: ${first.toFixed(0)} ms after navigation (page ready for the start key at ${ready.toFixed(0)} ms)`);

    // A digit in the intro's first second skips it and is the first move.
    await press(page, { key: '5', code: 'Numpad5' });
    await new Promise((r) => setTimeout(r, 1500));
    const seconds = 5;
    const cpu = new RendererCpu(session.browser);
    cpu.begin();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const used = cpu.end();
    console.log(`idle CPU: ${(used.ns / 1e7 / seconds).toFixed(2)}% of one core over ${seconds} s ` +
        `(${used.runs} runs of its threads)`);

    const delays = [];
    for (const digit of ['1', '9', '3', '2', '8']) {
        const shown = await page.evaluate(() => window.dorvalen.current.host.presenter.frames);
        await press(page, { key: digit, code: `Numpad${digit}` });
        await page.waitForFunction((n) => window.dorvalen.current.host.presenter.frames > n, { polling: 'raf' }, shown);
        delays.push(await page.evaluate(() => {
            const host = window.dorvalen.current.host;
            return host.presenter.shownAt.find((t) => t >= host.pressedAt) - host.pressedAt;
        }));
        await new Promise((r) => setTimeout(r, 300));
    }
    console.log(`key to canvas: median ${median(delays).toFixed(1)} ms, worst ${Math.max(...delays).toFixed(1)} ms over ${delays.length} moves`);
    await page.close();

    // The last core, which the busy loops share with the browser in the second run.
    const core = Number(process.env.DORVALEN_BENCH_CORE ?? (readdirSync('/sys/bus/cpu/devices').length - 1));
    const quiet = await introMs(session, core);
    console.log(`intro: ${quiet.ms.toFixed(0)} ms from its first picture to the board (timers ${quiet.wakes.timers}, tasks ${quiet.wakes.tasks})`);
    const loops = [];
    for (let i = 0; i < 4; ++i) loops.push(spawn('taskset', ['-c', String(core), 'sh', '-c', 'while :; do :; done'], { stdio: 'ignore' }));
    try {
        const loaded = await introMs(session, core);
        console.log(`intro under load: ${loaded.ms.toFixed(0)} ms from its first picture to the board (timers ${loaded.wakes.timers}, tasks ${loaded.wakes.tasks})`);
    } finally {
        for (const loop of loops) loop.kill('SIGKILL');
    }
} finally {
    await session.close();
}

