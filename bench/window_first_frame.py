#!/usr/bin/env python3
"""Starts a program with a window and times its first picture, for bench/window_bench.sh.

Watches the X display for the program's window to be mapped, then reads the window's pixels at
each change of its picture (Damage) until one is not black: the first picture the program
presents, not the window's own black as it is mapped. A change is timed when it is read; a
picture found by a read during which another change came is timed at that read's end. Prints
one line "PID MS": the program's process id and the milliseconds from its start (before its
exec) to that picture's change (-1 when none came within 20 s), then waits for the program to
end and ends with its status. With --core, the program runs on that core alone (this watcher
does not).
Usage: window_first_frame.py [--core N] PROGRAM
"""
import ctypes
import os
import select
import subprocess
import sys
import time

from x_display import DAMAGE_REPORT_RAW_RECTANGLES, XEvent, open_display, xdamage, xlib

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MAP_NOTIFY = 19
Z_PIXMAP = 2
ALL_PLANES = (1 << 64) - 1
QUEUED_ALREADY = 0


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int),
                ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


xlib.XGetImage.restype = ctypes.POINTER(XImage)
xlib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                           ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
xlib.XGetGeometry.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong)] + \
    [ctypes.POINTER(ctypes.c_int)] * 2 + [ctypes.POINTER(ctypes.c_uint)] * 4
xlib.XFree.argtypes = [ctypes.c_void_p]


def shows_a_picture(display, window):
    """Whether any pixel of the window is other than black."""
    root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
    w, h, border, depth = (ctypes.c_uint() for _ in range(4))
    if not xlib.XGetGeometry(display, window, ctypes.byref(root), ctypes.byref(x),
                             ctypes.byref(y), ctypes.byref(w), ctypes.byref(h),
                             ctypes.byref(border), ctypes.byref(depth)):
        return False
    image = xlib.XGetImage(display, window, 0, 0, w.value, h.value, ALL_PLANES, Z_PIXMAP)
    if not image:
        return False
    pixels = ctypes.string_at(image.contents.data,
                              image.contents.bytes_per_line * image.contents.height)
    xlib.XFree(image.contents.data)
    xlib.XFree(image)
    # 32 bits a pixel, its colours in three bytes and the fourth unused.
    return any(pixels[i::4].strip(b"\0") for i in range(3))


def changes_queued(display, damage_event):
    """Whether a change of a picture is among the events already read from the display."""
    event = XEvent()
    queued = False
    while xlib.XEventsQueued(display, QUEUED_ALREADY):
        xlib.XNextEvent(display, ctypes.byref(event))
        queued = queued or event.type == damage_event
    return queued


def first_frame(display, damage_event, start, limit=20.0):
    fd = xlib.XConnectionNumber(display)
    event = XEvent()
    window = None
    while time.monotonic() - start < limit:
        changed = None
        while xlib.XPending(display):
            xlib.XNextEvent(display, ctypes.byref(event))
            if event.type == MAP_NOTIFY and window is None:
                window = event.longs[5]
                xdamage.XDamageCreate(display, window, DAMAGE_REPORT_RAW_RECTANGLES)
                xlib.XSync(display, 0)
                changed = time.monotonic()  # a picture drawn before the damage was made
            elif window is not None and event.type == damage_event:
                changed = time.monotonic()  # the last of those read: no later than the picture
        if changed is not None and shows_a_picture(display, window):
            # A change that came while the pixels were read may be the one they show, newer
            # than the change read before: the picture is then timed at the read's end.
            if changes_queued(display, damage_event):
                changed = time.monotonic()
            return (changed - start) * 1000
        select.select([fd], [], [], 0.05)
    return -1


def main():
    display, damage_event = open_display("window_first_frame")
    xlib.XSelectInput(display, xlib.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
    xlib.XSync(display, 0)
    command = sys.argv[1:]
    own_cores = os.sched_getaffinity(0)
    if command[:1] == ["--core"]:
        # Inherited by the program from its start; the watcher goes back to its own cores.
        os.sched_setaffinity(0, {int(command[1])})
        command = command[2:]
    start = time.monotonic()
    program = subprocess.Popen(command)
    os.sched_setaffinity(0, own_cores)
    ms = first_frame(display, damage_event, start)
    print(f"{program.pid} {ms:.1f}", flush=True)
    sys.exit(program.wait())


if __name__ == "__main__":
    main()
