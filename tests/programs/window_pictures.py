#!/usr/bin/env python3
"""Every picture a window shows, checked against a headless run's snapshots, for window_steps.sh.

Starts PROGRAM, and at each change of its window's picture (Damage) reads the picture back
(XGetImage) once the change is complete: a present's strips come together, and the next present
follows a refresh later at the soonest. Each picture must be one of the snapshots of SHOTS (NAME.png, in the order of
their names, exit.png last), the pictures in the snapshots' order; a snapshot named in --must must be among
them. The window must be at scale 1. Ends once the picture equals the snapshot --last (or after
60 s), then the program; exit status 0 when every check holds, else 1 with one line a fault.
Usage: window_pictures.py SHOTS --last NAME [--must NAME ...] PROGRAM...
"""
import argparse
import ctypes
import hashlib
import os
import select
import subprocess
import sys
import time
import zlib
from pathlib import Path

xlib = ctypes.CDLL("libX11.so.6")
xdamage = ctypes.CDLL("libXdamage.so.1")
xlib.XOpenDisplay.restype = ctypes.c_void_p
xlib.XOpenDisplay.argtypes = [ctypes.c_char_p]
xlib.XDefaultRootWindow.restype = ctypes.c_ulong
xlib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
xlib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
xlib.XConnectionNumber.argtypes = [ctypes.c_void_p]
xlib.XPending.argtypes = [ctypes.c_void_p]
xlib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
xlib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XGetImage.restype = ctypes.c_void_p
xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
xlib.XDestroyImage.argtypes = [ctypes.c_void_p]
xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int)]
xdamage.XDamageCreate.restype = ctypes.c_ulong
xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MAP_NOTIFY = 19
DAMAGE_REPORT_RAW_RECTANGLES = 0
Z_PIXMAP = 2
ALL_PLANES = 0xFFFFFFFF
WIDTH, HEIGHT = 640, 480
QUIET = 0.002  # a present's strips come together; this long without one, it is complete


class XEvent(ctypes.Union):
    # [5]: the window of a MapNotify.
    _fields_ = [("type", ctypes.c_int), ("longs", ctypes.c_ulong * 24)]


def png_rgb(path):
    """The RGB bytes of a snapshot (8-bit RGB, filter type 0 on every row, as the PC writes)."""
    data = path.read_bytes()
    at, idat = 8, b""
    while at < len(data):
        length = int.from_bytes(data[at:at + 4], "big")
        if data[at + 4:at + 8] == b"IDAT":
            idat += data[at + 8:at + 8 + length]
        at += 12 + length
    raw = zlib.decompress(idat)
    row = 1 + WIDTH * 3
    return b"".join(raw[r * row + 1:(r + 1) * row] for r in range(HEIGHT))


def window_rgb(display, window):
    image = xlib.XGetImage(display, window, 0, 0, WIDTH, HEIGHT, ALL_PLANES, Z_PIXMAP)
    if not image:
        return None
    data_ptr = ctypes.c_void_p.from_address(image + 16).value
    stride = ctypes.c_int.from_address(image + 44).value
    raw = ctypes.string_at(data_ptr, stride * HEIGHT)
    xlib.XDestroyImage(image)
    bgrx = b"".join(raw[r * stride:r * stride + WIDTH * 4] for r in range(HEIGHT))
    rgb = bytearray(WIDTH * HEIGHT * 3)
    rgb[0::3], rgb[1::3], rgb[2::3] = bgrx[2::4], bgrx[1::4], bgrx[0::4]
    return bytes(rgb)


def digest(rgb):
    return hashlib.sha1(rgb).hexdigest()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("shots", type=Path)
    parser.add_argument("--last", required=True)
    parser.add_argument("--must", action="append", default=[])
    parser.add_argument("program", nargs="+")
    args = parser.parse_args()

    names = sorted(p.stem for p in args.shots.glob("*.png") if p.stem != "exit")
    if (args.shots / "exit.png").exists():
        names.append("exit")  # the run's last screen, after every other
    order = {}  # digest -> the places of the snapshots that show it
    for place, name in enumerate(names):
        order.setdefault(digest(png_rgb(args.shots / f"{name}.png")), []).append(place)
    last = digest(png_rgb(args.shots / f"{args.last}.png"))

    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("window_pictures: no X display")
    base, error = ctypes.c_int(), ctypes.c_int()
    if not xdamage.XDamageQueryExtension(display, ctypes.byref(base), ctypes.byref(error)):
        sys.exit("window_pictures: the X server has no Damage extension")
    damage_event = base.value
    xlib.XSelectInput(display, xlib.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
    xlib.XSync(display, 0)
    program = subprocess.Popen(args.program)
    fd = xlib.XConnectionNumber(display)
    event = XEvent()
    window = None
    shown = []  # the digests of the pictures, in the order shown
    end = time.monotonic() + 60
    try:
        while time.monotonic() < end and (not shown or shown[-1] != last):
            changed = False
            while xlib.XPending(display):
                xlib.XNextEvent(display, ctypes.byref(event))
                if event.type == MAP_NOTIFY and window is None:
                    window = event.longs[5]
                    xdamage.XDamageCreate(display, window, DAMAGE_REPORT_RAW_RECTANGLES)
                    xlib.XSync(display, 0)
                elif event.type == damage_event:
                    changed = True
            if not changed:
                if program.poll() is not None:
                    break
                select.select([fd], [], [], 0.05)
                continue
            while True:
                if not xlib.XPending(display):
                    select.select([fd], [], [], QUIET)
                    if not xlib.XPending(display):
                        break
                xlib.XNextEvent(display, ctypes.byref(event))
            xlib.XSync(display, 0)
            rgb = window_rgb(display, window)
            # The window's own black before the program's first picture is not one of them.
            if rgb is not None and not shown and rgb.count(0) == len(rgb):
                continue
            if rgb is not None and (not shown or digest(rgb) != shown[-1]):
                shown.append(digest(rgb))
    finally:
        program.terminate()
        program.wait()

    faults = []
    place = 0
    seen = set()
    for number, picture in enumerate(shown):
        places = [p for p in order.get(picture, []) if p >= place]
        if picture not in order:
            faults.append(f"picture {number} is no snapshot of the headless run")
        elif not places:
            faults.append(f"picture {number} ({names[order[picture][0]]}) comes out of order")
        else:
            place = places[0]
            seen.add(names[place])
    if not shown or shown[-1] != last:
        faults.append(f"the window never showed {args.last}")
    for name in args.must:
        if name not in seen:
            faults.append(f"{name} was never shown")
    for fault in faults[:10]:
        print(f"window_pictures: {fault}")
    print(f"window_pictures: {len(shown)} pictures, {len(seen)} of {len(names)} snapshots shown")
    sys.exit(1 if faults else 0)


if __name__ == "__main__":
    main()
