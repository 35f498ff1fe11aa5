// Drive C: in the browser's storage: an IndexedDB file system mounted at /drive_c in every
// program's file system, read from storage before the program starts and written back when
// it syncs a file (fsync) and when it ends. The package, the installer's SUPPORT folder, is
// preloaded at /package and made read-only.

export const DRIVE = '/drive_c';
export const PACKAGE = '/package';

function syncfs(FS, populate) {
    return new Promise((resolve, reject) =>
        FS.syncfs(populate, (error) => (error ? reject(error) : resolve())));
}

// Mounts the drive in `module`'s file system and reads it from storage.
export async function mountDrive(module) {
    const FS = module.FS;
    FS.mkdir(DRIVE);
    FS.mount(FS.filesystems.IDBFS, {}, DRIVE);
    await syncfs(FS, true);
    makeReadOnly(FS, PACKAGE);
}

// Writes the drive of `module` to storage.
export function saveDrive(module) {
    return syncfs(module.FS, false);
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
