#!/usr/bin/env python3
"""Starts a program with a window and times its first frame, for bench/window_bench.sh.

Watches the X display for the program's window to be mapped, then for the first change of its
picture (Damage): the first frame it presents. Prints one line "PID MS": the program's process
id and the milliseconds from its start to that frame (-1 when no frame came within 20 s), then
waits for the program to end and ends with its status. Usage: window_first_frame.py PROGRAM
"""
import ctypes
import select
import subprocess
import sys
import time

from x_display import DAMAGE_REPORT_NON_EMPTY, XEvent, open_display, xdamage, xlib

SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
MAP_NOTIFY = 19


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
    display, damage_event = open_display("window_first_frame")
    xlib.XSelectInput(display, xlib.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
    xlib.XSync(display, 0)
    start = time.monotonic()
    program = subprocess.Popen(sys.argv[1:])
    ms = first_frame(display, damage_event, start)
    print(f"{program.pid} {ms:.1f}", flush=True)
    sys.exit(program.wait())


if __name__ == "__main__":
    main()
