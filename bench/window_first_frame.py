#!/usr/bin/env python3
"""Starts a program with a window and times its first frame, for bench/window_bench.sh.

Watches the X display for the program's window to be mapped, then for the first change of its
picture (Damage): the first frame it presents. Prints one line "PID MS": the program's process
id and the milliseconds from its start to that frame (-1 when no frame came within 20 s), then
waits for the program to end and ends with its status. Usage: window_first_frame.py PROGRAM
"""
import ctypes
import os
import select
import subprocess
import sys
import time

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
xdamage.XDamageQueryExtension.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int),
                                          ctypes.POINTER(ctypes.c_int)]
xdamage.XDamageCreate.restype = ctypes.c_ulong
xdamage.XDamageCreate.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int]

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MAP_NOTIFY = 19
DAMAGE_REPORT_NON_EMPTY = 3


class XEvent(ctypes.Union):
    # As longs: [0] type, [5] the window of a MapNotify (after serial, send_event, display and
    # the parent's window, each a long on a 64-bit host).
    _fields_ = [("type", ctypes.c_int), ("longs", ctypes.c_ulong * 24)]


def first_frame(display, damage_event, start, limit=20.0):
    fd = xlib.XConnectionNumber(display)
    event = XEvent()
    mapped = False
    while time.monotonic() - start < limit:
        while xlib.XPending(display):
            xlib.XNextEvent(display, ctypes.byref(event))
            if event.type == MAP_NOTIFY and not mapped:
                xdamage.XDamageCreate(display, event.longs[5], DAMAGE_REPORT_NON_EMPTY)
                xlib.XSync(display, 0)
                mapped = True
            elif mapped and event.type == damage_event:
                return (time.monotonic() - start) * 1000
        select.select([fd], [], [], 0.05)
    return -1


def main():
    display = xlib.XOpenDisplay(None)
    if not display:
        sys.exit("window_first_frame: no X display")
    event_base, error_base = ctypes.c_int(), ctypes.c_int()
    if not xdamage.XDamageQueryExtension(display, ctypes.byref(event_base),
                                         ctypes.byref(error_base)):
        sys.exit("window_first_frame: the X server has no Damage extension")
    xlib.XSelectInput(display, xlib.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
    xlib.XSync(display, 0)
    start = time.monotonic()
    program = subprocess.Popen(sys.argv[1:])
    ms = first_frame(display, event_base.value, start)
    print(f"{program.pid} {ms:.1f}", flush=True)
    sys.exit(program.wait())


if __name__ == "__main__":
    main()
