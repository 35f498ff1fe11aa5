// Drive C: in the browser's storage (IndexedDB), shared by every tab of the page. Each program
// run works on a copy of it in memory at /drive_c. A save (the program's fsync, and the end of
// a run) takes a lock that every tab takes, reads what the storage holds now and writes what
// this copy changed since it last met the storage, file by file; a file that this copy and
// another tab both only appended to, the record file, gets this copy's new bytes after the
// other's. The save is done when IndexedDB has completed it, and fails otherwise. The other
// tabs hear of it and take the new files into their copies. The package, the installer's
// SUPPORT folder, is preloaded at /package and made read-only.

export const DRIVE = '/drive_c';
export const PACKAGE = '/package';
// What every tab locks while it saves, and how long a save waits for another's: as long as the
// desktop waits for another program's lock on a file.
export const DRIVE_LOCK = 'dorvalen drive C:';
export const LOCK_PATIENCE_MS = 5000;

// The database as the library's IDBFS laid it out, so that the drives of earlier versions of
// the page are read as they are: one entry a path, { timestamp, mode, contents } for a file.
const DATABASE = DRIVE;
const DATABASE_VERSION = 21;
const FILES = 'FILE_DATA';
const CHANGES = 'dorvalen drive C: changed';

function requested(request) {
    return new Promise((resolve, reject) => {
        request.onsuccess = () => resolve(request.result);
        request.onerror = (event) => {
            event.preventDefault();
            reject(request.error);
        };
    });
}

function completed(transaction) {
    return new Promise((resolve, reject) => {
        transaction.oncomplete = () => resolve();
        transaction.onabort = () =>
            reject(transaction.error || new DOMException('the save was abandoned', 'AbortError'));
    });
}

function openDatabase() {
    return new Promise((resolve, reject) => {
        const request = indexedDB.open(DATABASE, DATABASE_VERSION);
        request.onupgradeneeded = () => {
            const db = request.result;
            const files = db.objectStoreNames.contains(FILES)
                ? request.transaction.objectStore(FILES)
                : db.createObjectStore(FILES);
            if (!files.indexNames.contains('timestamp')) {
                files.createIndex('timestamp', 'timestamp', { unique: false });
            }
        };
        request.onsuccess = () => {
            const db = request.result;
            // A newer page that lays the drive out anew goes first; saves here then fail.
            db.onversionchange = () => db.close();
            resolve(db);
        };
        request.onerror = () => reject(request.error);
    });
}

// The stored timestamp of every path, in milliseconds.
function storedStamps(files) {
    return new Promise((resolve, reject) => {
        const stamps = new Map();
        const request = files.index('timestamp').openKeyCursor();
        request.onsuccess = () => {
            const cursor = request.result;
            if (!cursor) return resolve(stamps);
            stamps.set(cursor.primaryKey, new Date(cursor.key).getTime());
            cursor.continue();
        };
        request.onerror = (event) => {
            event.preventDefault();
            reject(request.error);
        };
    });
}

// What a folder or file of the copy is: enough to tell that it changed. A folder changes only
// by coming, going or its mode; its time moves with every file made in it.
function entryOf(FS, path) {
    let stat;
    try {
        stat = FS.lstat(path);
    } catch {
        return null;
    }
    const dir = FS.isDir(stat.mode);
    if (!dir && !FS.isFile(stat.mode)) return null;
    return {
        dir, mode: stat.mode, mtime: dir ? 0 : stat.mtime.getTime(), size: dir ? 0 : stat.size,
    };
}

function sameEntry(a, b) {
    return !!a && !!b && a.dir === b.dir && a.mode === b.mode && a.mtime === b.mtime &&
        a.size === b.size;
}

// Every folder and file of the copy, below the drive's root.
function scan(FS) {
    const entries = new Map();
    const walk = (folder) => {
        for (const name of FS.readdir(folder)) {
            if (name === '.' || name === '..') continue;
            const path = `${folder}/${name}`;
            const entry = entryOf(FS, path);
            if (!entry) continue;
            entries.set(path, entry);
            if (entry.dir) walk(path);
        }
    };
    walk(DRIVE);
    return entries;
}

function bytes(contents) {
    return contents instanceof Uint8Array ? contents : new Uint8Array(contents);
}

// `longer` holds the first `length` bytes of `base` and at least as many.
function startsWith(longer, base, length) {
    if (longer.length < length || base.length < length) return false;
    for (let i = 0; i < length; ++i) if (longer[i] !== base[i]) return false;
    return true;
}

function joined(head, tail) {
    const out = new Uint8Array(head.length + tail.length);
    out.set(head);
    out.set(tail, head.length);
    return out;
}

function describe(error) {
    return error && error.name ? `${error.name}: ${error.message}` : String(error);
}

// Resolves true once `granted` has, or false after `ms` milliseconds of the page's time.
export function within(ms) {
    return (granted) => new Promise((resolve) => {
        const timer = setTimeout(() => resolve(false), ms);
        granted.then(() => {
            clearTimeout(timer);
            resolve(true);
        });
    });
}

// The patience of a running program: a wait of its own for the lock, on its clock, which ends
// early once the lock is granted; after the run, the page's time.
export function programPatience(host) {
    const afterRun = within(LOCK_PATIENCE_MS);
    return (granted) => {
        if (host.ended) return afterRun(granted);
        return new Promise((resolve) => {
            let got = false;
            host.wait(host.now() + LOCK_PATIENCE_MS, false).then(() => resolve(got));
            const mine = host.waiting;
            granted.then(() => {
                got = true;
                if (mine && host.waiting === mine) host.wake();
            });
        });
    };
}

export class Drive {
    // `patience(granted)`: whether the lock came in time. `onError(text)`: a save failed.
    constructor({ patience = within(LOCK_PATIENCE_MS), onError = () => {} } = {}) {
        this.patience = patience;
        this.onError = onError;
        this.FS = null;
        this.db = null;
        this.channel = null;
        // What the copy and the storage last agreed on, a path's { entry, stamp }: the copy's
        // entry as it was then, and the stored timestamp.
        this.known = new Map();
        this.queue = Promise.resolve();
    }

    // Mounts the drive in `module`'s file system and reads it from storage.
    async mount(module) {
        const FS = (this.FS = module.FS);
        FS.mkdir(DRIVE);
        FS.mount(FS.filesystems.MEMFS, {}, DRIVE);
        this.db = await openDatabase();
        await this.refresh();
        this.channel = new BroadcastChannel(CHANGES);
        this.channel.onmessage = () => this.refresh().catch((error) =>
            console.warn(`drive C: could not be read again: ${describe(error)}`));
        makeReadOnly(FS, PACKAGE);
    }

    close() {
        this.channel?.close();
        this.db?.close();
    }

    // Saves what the copy changed; resolves once the storage has it all, rejects otherwise.
    save() {
        return this.serial(async () => {
            try {
                if (await this.underLock(() => this.push())) this.channel?.postMessage('saved');
            } catch (error) {
                const seconds = LOCK_PATIENCE_MS / 1000;
                this.onError(error.lockTimeout
                    ? `drive C: could not be saved: another tab kept it busy for ${seconds} s`
                    : `drive C: could not be saved in the browser's storage: ${describe(error)}`);
                throw error;
            }
        });
    }

    // Takes into the copy what other tabs saved, where the copy has not changed it meanwhile.
    refresh() {
        return this.serial(() => this.pull());
    }

    // --- inside ------------------------------------------------------------------------------

    serial(task) {
        const run = this.queue.then(task, task);
        this.queue = run.catch(() => {});
        return run;
    }

    async underLock(work) {
        const locks = navigator.locks;
        // Without locks (a page that is not served securely) the storage's own transactions
        // still keep saves apart.
        if (!locks) return work();
        let result;
        const now = await locks.request(DRIVE_LOCK, { ifAvailable: true }, async (lock) => {
            if (!lock) return false;
            result = await work();
            return true;
        });
        if (now) return result;
        const abort = new AbortController();
        let grant;
        let held = false;
        const granted = new Promise((resolve) => { grant = resolve; });
        const locked = locks.request(DRIVE_LOCK, { signal: abort.signal }, () => {
            held = true;
            grant();
            return work();
        });
        if (!(await this.patience(granted))) abort.abort();
        try {
            return await locked;
        } catch (error) {
            if (!held && abort.signal.aborted) error.lockTimeout = true;
            throw error;
        }
    }

    // Whether the copy changed `path` since it last met the storage (made, changed, removed).
    changedHere(path, entry) {
        const known = this.known.get(path);
        return known ? !sameEntry(known.entry, entry) : !!entry;
    }

    async pull() {
        const FS = this.FS;
        const transaction = this.db.transaction(FILES, 'readonly');
        const files = transaction.objectStore(FILES);
        const local = scan(FS);
        const stamps = await storedStamps(files);
        const wanted = [...stamps.keys()].filter((path) =>
            this.known.get(path)?.stamp !== stamps.get(path) &&
            !this.changedHere(path, local.get(path)));
        const gone = [...this.known.keys()].filter((path) => !stamps.has(path));
        const entries = await Promise.all(wanted.map((path) => requested(files.get(path))));
        await completed(transaction);
        // A program may have written meanwhile, and a file it has open for writing is its own
        // until it closes it: what it changed is for its next save.
        const writing = new Set(FS.streams.filter((s) => s && (s.flags & 3) !== 0)
            .map((s) => s.node));
        const open = (path) => {
            try {
                return writing.has(FS.lookupPath(path).node);
            } catch {
                return false;
            }
        };
        const untouched = (path) => {
            const now = entryOf(FS, path);
            return !open(path) && (local.has(path) ? sameEntry(now, local.get(path)) : !now);
        };
        wanted.forEach((path, i) => {
            if (!untouched(path) || !entries[i]) return;
            if (takeEntry(FS, path, entries[i])) {
                this.known.set(path, { entry: entryOf(FS, path), stamp: stamps.get(path) });
            }
        });
        for (const path of gone.sort().reverse()) {
            if (!local.has(path)) {
                this.known.delete(path);
            } else if (!this.changedHere(path, local.get(path)) && untouched(path) &&
                removeEntry(FS, path)) {
                this.known.delete(path);
            }
        }
    }

    // Writes the copy's changes; true when anything was written.
    async push() {
        const FS = this.FS;
        const local = scan(FS);
        const changed = [...local.keys()].filter((path) => this.changedHere(path, local.get(path)));
        const removed = [...this.known.keys()].filter((path) => !local.has(path));
        if (!changed.length && !removed.length) return false;
        const transaction = this.db.transaction(FILES, 'readwrite', { durability: 'strict' });
        const finished = completed(transaction);
        finished.catch(() => {});
        const written = [];
        try {
            const files = transaction.objectStore(FILES);
            const stamps = await storedStamps(files);
            const now = Date.now();
            // A new timestamp for every write, so that every tab sees that it changed.
            const stampFor = (path) => Math.max(now, (stamps.get(path) ?? 0) + 1);
            for (const path of changed.sort()) {
                const entry = local.get(path);
                const known = this.known.get(path);
                const stamp = stampFor(path);
                if (entry.dir) {
                    files.put({ timestamp: new Date(stamp), mode: entry.mode }, path);
                    written.push({ path, entry, stamp });
                    continue;
                }
                const mine = FS.readFile(path);
                let contents = mine;
                let merged = false;
                const theyChanged = stamps.has(path) && stamps.get(path) !== known?.stamp;
                if (known && !known.entry.dir && theyChanged) {
                    // Another tab saved it too since: bytes that both only appended are kept.
                    const theirs = await requested(files.get(path));
                    const stored = theirs && theirs.contents && bytes(theirs.contents);
                    if (stored && startsWith(mine, stored, known.entry.size)) {
                        contents = joined(stored, mine.subarray(known.entry.size));
                        merged = true;
                    }
                }
                files.put({ timestamp: new Date(stamp), mode: entry.mode, contents }, path);
                written.push({ path, entry, stamp, mine, merged: merged ? contents : null });
            }
            const leaving = new Set(removed.filter((path) => stamps.has(path)));
            for (const path of [...leaving].sort().reverse()) {
                // A folder keeps what another tab has put in it since.
                const inside = [...stamps.keys()].some((other) =>
                    other.startsWith(`${path}/`) && !leaving.has(other));
                if (inside) leaving.delete(path);
                else files.delete(path);
            }
            await finished;
            for (const path of removed) {
                if (leaving.has(path) || !stamps.has(path)) this.known.delete(path);
            }
        } catch (error) {
            try {
                transaction.abort();
            } catch {
                // It had ended already.
            }
            throw error;
        }
        // The storage has it all: the copy follows what was merged.
        for (const { path, entry, stamp, mine, merged } of written) {
            this.known.set(path, { entry, stamp });
            if (merged) this.follow(path, mine, merged, stamp);
        }
        return true;
    }

    // The copy of `path` takes the `merged` file that was stored in place of `mine`. Bytes the
    // program appended since stay after it, still to be saved; a file it wrote anew meanwhile
    // stays as it is, for its next save.
    follow(path, mine, merged, stamp) {
        const FS = this.FS;
        const entry = entryOf(FS, path);
        const now = entry && !entry.dir ? FS.readFile(path) : null;
        if (!now || !startsWith(now, mine, mine.length)) {
            this.known.set(path, { entry: { ...this.known.get(path).entry, mtime: NaN }, stamp });
            return;
        }
        const tail = now.subarray(mine.length);
        FS.writeFile(path, joined(merged, tail));
        const after = entryOf(FS, path);
        this.known.set(path, {
            entry: tail.length ? { ...after, size: merged.length, mtime: NaN } : after, stamp,
        });
    }
}

// The copy of `path` becomes the stored `entry`; false when it cannot. A file is made anew, so
// that a program reading the old one goes on reading it whole, as a file replaced on a disk.
function takeEntry(FS, path, entry) {
    try {
        const mode = entry.mode;
        const here = entryOf(FS, path);
        if (FS.isDir(mode)) {
            if (!here) FS.mkdirTree(path, mode & 0o7777);
            else if (!here.dir) return false;
            FS.chmod(path, mode);
        } else {
            if (here?.dir) return false;
            FS.mkdirTree(path.replace(/\/[^/]*$/, ''));
            if (here) FS.unlink(path);
            FS.writeFile(path, bytes(entry.contents || []), { canOwn: true });
            FS.chmod(path, mode);
        }
        const time = new Date(entry.timestamp).getTime();
        FS.utime(path, time, time);
        return true;
    } catch (error) {
        console.warn(`drive C: ${path} could not be read again: ${describe(error)}`);
        return false;
    }
}

function removeEntry(FS, path) {
    try {
        if (FS.isDir(FS.lstat(path).mode)) FS.rmdir(path);
        else FS.unlink(path);
        return true;
    } catch {
        return false;  // a folder that holds files of this copy's own
    }
}

function makeReadOnly(FS, path) {
    let stat;
    try {
        stat = FS.stat(path);
    } catch {
        return;
    }
    if (FS.isDir(stat.mode)) {
        for (const name of FS.readdir(path)) {
            if (name !== '.' && name !== '..') makeReadOnly(FS, `${path}/${name}`);
        }
        FS.chmod(path, 0o555);
    } else {
        FS.chmod(path, 0o444);
    }
}

// DOS compares names letter by letter in upper case; bytes beyond ASCII as they are.
function upper(name) {
    return name.replace(/[a-z]/g, (c) => c.toUpperCase());
}

// The path below `root` that `relative` ("WINDOWS/Dorvalen/DATA.DAT") reaches, each level
// matched without regard to case as the programs match it; null when a level is missing.
export function find(FS, root, relative) {
    let path = root;
    for (const level of relative.split('/')) {
        let names;
        try {
            names = FS.readdir(path);
        } catch {
            return null;
        }
        const exact = names.find((n) => n === level);
        const found = exact || names.sort().find((n) => upper(n) === upper(level));
        if (!found) return null;
        path = `${path}/${found}`;
    }
    return path;
}

export function isFile(FS, path) {
    try {
        return FS.isFile(FS.stat(path).mode);
    } catch {
        return false;
    }
}

// The files of folder `path` and their bytes in all.
export function folderSize(FS, path) {
    let files = 0;
    let bytes = 0;
    for (const name of FS.readdir(path)) {
        if (name === '.' || name === '..') continue;
        const stat = FS.stat(`${path}/${name}`);
        if (FS.isDir(stat.mode)) {
            const inner = folderSize(FS, `${path}/${name}`);
            files += inner.files;
            bytes += inner.bytes;
        } else {
            files += 1;
            bytes += stat.size;
        }
    }
    return { files, bytes };
}

// The program that a .EXE of the web package stands for: its first line names it. Only the
// package's own programs are ever run; any other file is no program of ours.
const PROGRAM_MARK = 'DORVALEN WEB PROGRAM ';
export const PROGRAMS = ['game', 'setup', 'end'];

export function programOf(FS, path) {
    if (!isFile(FS, path)) return null;
    const head = new TextDecoder().decode(FS.readFile(path).subarray(0, 64));
    if (!head.startsWith(PROGRAM_MARK)) return null;
    const name = head.slice(PROGRAM_MARK.length).split(/\s/)[0];
    return PROGRAMS.includes(name) ? name : null;
}
