#!/usr/bin/env python3
"""The intro of GAME.EXE in an X window as a player sees it, for bench/window_bench.sh.

Starts the game on one core (with --load, four busy loops share that core), watches its window's
pictures through the X server (Damage) and prints one line:
  intro MS      the intro's length, from its first picture (the white screen, not the window's
                black before it) to the board's (the last picture before the game rests); or
                with --key-at AT
  key MS        the time from a key typed AT ms after the first picture (in a sweep) to the
                first picture of the board it brings, told by its size: the board repaints most
                of the screen, a sweep's step a few strips.
Usage: window_intro.py [--load] [--key-at AT] CORE PROGRAM
"""
import argparse
import ctypes
import select
import subprocess
import sys
import time

from as_player import player
from x_display import DAMAGE_REPORT_RAW_RECTANGLES, XEvent, open_display, xdamage, xlib

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MAP_NOTIFY = 19
REVERT_TO_PARENT = 2
BOARD_AREA = 640 * 480 // 3  # pixels a picture repaints at least, to be the board's

xtest = ctypes.CDLL("libXtst.so.6")
xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]
xlib.XSetInputFocus.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_ulong]
xlib.XGetImage.restype = ctypes.c_void_p
xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
xlib.XDestroyImage.argtypes = [ctypes.c_void_p]


def damage_area(event):
    """Pixels of a DamageNotify's rectangle (at byte 64: x, y, width, height as shorts)."""
    raw = ctypes.string_at(ctypes.addressof(event), 72)
    return int.from_bytes(raw[68:70], "little") * int.from_bytes(raw[70:72], "little")


def lit(display, window):
    """Whether the window shows a picture of the program's: the intro's first is white, the
    window's own background before it black."""
    image = xlib.XGetImage(display, window, 8, 8, 1, 1, 0xFFFFFFFF, 2)  # ZPixmap
    if not image:
        return False
    data = ctypes.c_void_p.from_address(image + 16).value
    pixel = ctypes.string_at(data, 4)
    xlib.XDestroyImage(image)
    return pixel[:3] != b"\0\0\0"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--load", action="store_true")
    parser.add_argument("--key-at", type=float)
    parser.add_argument("core")
    parser.add_argument("program", nargs="+")
    args = parser.parse_args()

    display, damage_event = open_display("window_intro")
    xlib.XSelectInput(display, xlib.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
    xlib.XSync(display, 0)
    loops = []
    if args.load:
        loops = [subprocess.Popen(["taskset", "-c", args.core, "sh", "-c", "while :; do :; done"])
                 for _ in range(4)]
    program = subprocess.Popen(["taskset", "-c", args.core] + args.program, **player())
    fd = xlib.XConnectionNumber(display)
    event = XEvent()
    first = None
    last = None
    key_sent = None
    shown = None
    start = time.monotonic()
    try:
        while time.monotonic() - start < 40:
            now = time.monotonic()
            if args.key_at is not None and first is not None and key_sent is None and \
                    (now - first) * 1000 >= args.key_at:
                code = xlib.XKeysymToKeycode(display, xlib.XStringToKeysym(b"7"))
                key_sent = time.monotonic()
                xtest.XTestFakeKeyEvent(display, code, 1, 0)
                xtest.XTestFakeKeyEvent(display, code, 0, 0)
                xlib.XFlush(display)
            batch = 0
            while xlib.XPending(display):
                xlib.XNextEvent(display, ctypes.byref(event))
                if event.type == MAP_NOTIFY and first is None and last is None:
                    window = event.longs[5]
                    xdamage.XDamageCreate(display, window, DAMAGE_REPORT_RAW_RECTANGLES)
                    xlib.XSetInputFocus(display, window, REVERT_TO_PARENT, 0)
                    xlib.XSync(display, 0)
                    last = 0.0
                elif event.type == damage_event:
                    batch += damage_area(event)
            if batch:
                now = time.monotonic()
                if first is None:
                    # The window shows black from its mapping until the program's first picture.
                    if not lit(display, window):
                        continue
                    first = now
                last = now
                if key_sent is not None and shown is None and batch >= BOARD_AREA:
                    shown = now
                    break
            if first is not None and args.key_at is None and now - last > 2.0 and \
                    now - first > 13:
                break
            wait = 0.002 if args.key_at is not None and key_sent is None else 0.5
            select.select([fd], [], [], wait)
    finally:
        program.terminate()
        program.wait()
        for loop in loops:
            loop.kill()
            loop.wait()
    if first is None:
        sys.exit("window_intro: the game showed no picture")
    if args.key_at is not None:
        if shown is None:
            sys.exit("window_intro: the key brought no board")
        print(f"key {(shown - key_sent) * 1000:.1f}")
    else:
        print(f"intro {(last - first) * 1000:.0f}")


if __name__ == "__main__":
    main()
