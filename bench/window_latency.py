#!/usr/bin/env python3
"""Key-to-frame latency of GAME.EXE in an X window, for bench/window_bench.sh.

Types moves on the board screen as X key events (XTest) and times each until the X server
reports the first change of the window's picture (Damage), that is until the frame that
shows the new mark is presented. Usage: window_latency.py WINDOW_ID; the window must show
the board with X placed on cell 7 and O to move. Prints one latency in milliseconds a line.
"""
import ctypes
import select
import sys
import time

from x_display import DAMAGE_REPORT_RAW_RECTANGLES, XEvent, open_display, xdamage, xlib

xtest = ctypes.CDLL("libXtst.so.6")
xtest.XTestFakeKeyEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int, ctypes.c_ulong]


class Window:
    def __init__(self, window_id):
        self.display, self.damage_event = open_display("window_latency")
        xdamage.XDamageCreate(self.display, window_id, DAMAGE_REPORT_RAW_RECTANGLES)
        xlib.XSync(self.display, 0)
        self.fd = xlib.XConnectionNumber(self.display)

    def next_damage(self, timeout):
        """Time of the next change of the picture, or None after `timeout` seconds."""
        end = time.monotonic() + timeout
        event = XEvent()
        while True:
            while xlib.XPending(self.display):
                xlib.XNextEvent(self.display, ctypes.byref(event))
                if event.type == self.damage_event:
                    return time.monotonic()
            left = end - time.monotonic()
            if left <= 0:
                return None
            select.select([self.fd], [], [], left)

    def wait_quiet(self, quiet, limit=20.0):
        """Returns once the picture has not changed for `quiet` seconds."""
        end = time.monotonic() + limit
        while time.monotonic() < end:
            if self.next_damage(quiet) is None:
                return
        sys.exit("window_latency: the window never came to rest")

    def type_key(self, name):
        code = xlib.XKeysymToKeycode(self.display, xlib.XStringToKeysym(name.encode()))
        xtest.XTestFakeKeyEvent(self.display, code, 1, 0)
        xtest.XTestFakeKeyEvent(self.display, code, 0, 0)
        xlib.XFlush(self.display)

    def latency(self, name):
        """Milliseconds from typing `name` to the first frame that shows a change."""
        self.wait_quiet(0.3)
        start = time.monotonic()
        self.type_key(name)
        shown = self.next_damage(5.0)
        if shown is None:
            sys.exit(f"window_latency: key {name} changed nothing on the screen")
        return (shown - start) * 1000


def main():
    window = Window(int(sys.argv[1], 0))
    # The rest of the round begun with X on 7, then two more, each a full board without a
    # winner: every move draws its mark at once. R ends the blinking "Incomplite game" text
    # and, read again by the fresh board, restarts; the progress strips run before the board.
    rounds = [list("98465123"), list("798465123"), list("798465123")]
    for number, moves in enumerate(rounds):
        if number > 0:
            window.type_key("r")
            window.wait_quiet(1.0)
        for move in moves:
            print(f"{window.latency(move):.2f}", flush=True)


if __name__ == "__main__":
    main()
