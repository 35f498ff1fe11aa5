// PNG files as 640x480 RGB pixels, read with Node's own zlib: enough for the snapshots and the
// stored pictures (8-bit RGB, RGBA or palette, not interlaced).
import { readFileSync } from 'node:fs';
import { inflateSync } from 'node:zlib';

function paeth(a, b, c) {
    const p = a + b - c;
    const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

// { width, height, rgb }: rgb holds 3 bytes a pixel, row by row.
export function readPng(file) {
    const bytes = readFileSync(file);
    if (bytes.readUInt32BE(0) !== 0x89504e47) throw new Error(`${file}: not a PNG file`);
    let at = 8, width = 0, height = 0, depth = 0, type = 0, palette = null;
    const data = [];
    while (at < bytes.length) {
        const length = bytes.readUInt32BE(at);
        const kind = bytes.toString('latin1', at + 4, at + 8);
        const body = bytes.subarray(at + 8, at + 8 + length);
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
        at += 12 + length;
    }
    const channels = { 2: 3, 3: 1, 6: 4 }[type];
    if (depth !== 8 || !channels) throw new Error(`${file}: PNG of type ${type}/${depth} bits`);
    const raw = inflateSync(Buffer.concat(data));
    const stride = width * channels;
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
