// PNG files as 640x480 RGB pixels, read with Node's own zlib: enough for the snapshots and the
// stored pictures (8-bit RGB, RGBA or palette, not interlaced), and the animated ones of the
// captures.
import { readFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';

function paeth(a, b, c) {
    const p = a + b - c;
    const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// The `height` rows of `stride` bytes that `raw` holds filtered, `channels` bytes a pixel.
function unfilter(raw, stride, height, channels, file) {
    const rows = Buffer.alloc(stride * height);
    for (let y = 0; y < height; ++y) {
        const filter = raw[y * (stride + 1)];
        const src = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
        const row = rows.subarray(y * stride, (y + 1) * stride);
        const up = y > 0 ? rows.subarray((y - 1) * stride, y * stride) : null;
        for (let x = 0; x < stride; ++x) {
            const a = x >= channels ? row[x - channels] : 0;
            const b = up ? up[x] : 0;
            const c = up && x >= channels ? up[x - channels] : 0;
            const add = [0, a, b, (a + b) >> 1, paeth(a, b, c)][filter];
            if (add === undefined) throw new Error(`${file}: filter ${filter}`);
            row[x] = (src[x] + add) & 0xff;
        }
    }
    return rows;
}

// The chunks of PNG file `file`: [{ kind, body }], each one's CRC checked.
function chunks(file) {
    const bytes = Buffer.isBuffer(file) ? file : readFileSync(file);
    if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error(`${file}: not a PNG file`);
    const out = [];
    for (let at = 8; at < bytes.length;) {
        const length = bytes.readUInt32BE(at);
        const kind = bytes.toString('latin1', at + 4, at + 8);
        if (crc32(bytes.subarray(at + 4, at + 8 + length)) !== bytes.readUInt32BE(at + 8 + length)) {
            throw new Error(`${file}: the CRC of ${kind} is wrong`);
        }
        out.push({ kind, body: bytes.subarray(at + 8, at + 8 + length) });
        at += 12 + length;
    }
    return out;
}

function crc32(bytes) {
    let crc = 0xffffffff;
    for (const byte of bytes) {
        crc ^= byte;
        for (let k = 0; k < 8; ++k) crc = crc & 1 ? 0xedb88320 ^ (crc >>> 1) : crc >>> 1;
    }
    return (crc ^ 0xffffffff) >>> 0;
}

// { width, height, rgb }: rgb holds 3 bytes a pixel, row by row. `file`: a path or the bytes.
export function readPng(file) {
    let width = 0, height = 0, depth = 0, type = 0, palette = null;
    const data = [];
    for (const { kind, body } of chunks(file)) {
        if (kind === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            depth = body[8];
            type = body[9];
            if (body[12] !== 0) throw new Error(`${file}: interlaced PNG`);
        } else if (kind === 'PLTE') {
            palette = body;
        } else if (kind === 'IDAT') {
            data.push(body);
        }
    }
    const channels = { 2: 3, 3: 1, 6: 4 }[type];
    if (depth !== 8 || !channels) throw new Error(`${file}: PNG of type ${type}/${depth} bits`);
    const rows = unfilter(inflateSync(Buffer.concat(data)), width * channels, height, channels, file);
    const rgb = Buffer.alloc(width * height * 3);
    for (let i = 0; i < width * height; ++i) {
        if (type === 3) {
            palette.copy(rgb, i * 3, rows[i] * 3, rows[i] * 3 + 3);
        } else {
            rows.copy(rgb, i * 3, i * channels, i * channels + 3);
        }
    }
    return { width, height, rgb };
}

// An animated PNG of palette indices (as the captures write it) played frame by frame:
// { width, height, plays, frames: [{ rgb, ms }] }, each frame the whole picture as it shows.
export function readApng(file) {
    let width = 0, height = 0, palette = null, plays = null, count = null, control = null;
    const frames = [];
    let screen = null;
    const show = () => {
        if (!control) return;
        const { x, y, w, h, ms, data } = control;
        if (x + w > width || y + h > height) throw new Error(`${file}: a frame outside the picture`);
        const rows = unfilter(inflateSync(Buffer.concat(data)), w, h, 1, file);
        for (let r = 0; r < h; ++r) rows.copy(screen, (y + r) * width + x, r * w, (r + 1) * w);
        const rgb = Buffer.alloc(width * height * 3);
        for (let i = 0; i < width * height; ++i) palette.copy(rgb, i * 3, screen[i] * 3, screen[i] * 3 + 3);
        frames.push({ rgb, ms });
        control = null;
    };
    let sequence = 0;
    for (const { kind, body } of chunks(file)) {
        if (kind === 'IHDR') {
            width = body.readUInt32BE(0);
            height = body.readUInt32BE(4);
            if (body[8] !== 8 || body[9] !== 3 || body[12] !== 0) throw new Error(`${file}: not 8-bit palette`);
            screen = Buffer.alloc(width * height);
        } else if (kind === 'PLTE') {
            palette = body;
        } else if (kind === 'acTL') {
            count = body.readUInt32BE(0);
            plays = body.readUInt32BE(4);
        } else if (kind === 'fcTL' || kind === 'fdAT') {
            if (body.readUInt32BE(0) !== sequence++) throw new Error(`${file}: ${kind} out of sequence`);
            if (kind === 'fdAT') {
                control.data.push(body.subarray(4));
                continue;
            }
            show();
            if (body[24] !== 0 || body[25] !== 0) throw new Error(`${file}: dispose or blend ops not 0`);
            control = {
                w: body.readUInt32BE(4), h: body.readUInt32BE(8), x: body.readUInt32BE(12), y: body.readUInt32BE(16),
                ms: (body.readUInt16BE(20) * 1000) / (body.readUInt16BE(22) || 100), data: [],
            };
        } else if (kind === 'IDAT') {
            control.data.push(body);
        } else if (kind === 'IEND') {
            show();
        }
    }
    if (count !== frames.length) throw new Error(`${file}: acTL says ${count} frames, it holds ${frames.length}`);
    return { width, height, plays, frames };
}

// RGB pixels of an RGBA buffer (a canvas read back).
export function rgbOfRgba(rgba) {
    const rgb = Buffer.alloc((rgba.length / 4) * 3);
    for (let i = 0, j = 0; i < rgba.length; i += 4, j += 3) {
        rgb[j] = rgba[i];
        rgb[j + 1] = rgba[i + 1];
        rgb[j + 2] = rgba[i + 2];
    }
    return rgb;
}

// How two pictures of the same size differ: the count of differing pixels and the first one.
export function difference(a, b, width) {
    let count = 0, first = null;
    for (let i = 0; i < a.length; i += 3) {
        if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) {
            if (!first) first = { x: (i / 3) % width, y: Math.floor(i / 3 / width) };
            ++count;
        }
    }
    return { count, first };
}
