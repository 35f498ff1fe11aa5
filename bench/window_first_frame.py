#!/usr/bin/env python3
"""Starts a program with a window and times its first picture, for bench/window_bench.sh.

Watches the X display for the program's window to be mapped, then reads the window's pixels at
each change of its picture (Damage) until one is not black: the first picture the program
presents, not the window's own black as it is mapped. A change is timed when it is read; a
picture found by a read during which another change came is timed at that read's end. The
pixels are read through shared memory where the display offers it: a read through the
display's connection takes milliseconds, more while the program draws, and a picture that comes
during it is found only at its end. Prints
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

from as_player import player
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
xlib.XDefaultScreen.argtypes = [ctypes.c_void_p]
xlib.XDefaultDepth.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XDefaultVisual.restype = ctypes.c_void_p
xlib.XDefaultVisual.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XDisplayWidth.argtypes = [ctypes.c_void_p, ctypes.c_int]
xlib.XDisplayHeight.argtypes = [ctypes.c_void_p, ctypes.c_int]


class ShmSegmentInfo(ctypes.Structure):
    _fields_ = [("shmseg", ctypes.c_ulong), ("shmid", ctypes.c_int), ("shmaddr", ctypes.c_void_p),
                ("read_only", ctypes.c_int)]


libc = ctypes.CDLL(None, use_errno=True)
libc.shmget.argtypes = [ctypes.c_int, ctypes.c_size_t, ctypes.c_int]
libc.shmat.restype = ctypes.c_void_p
libc.shmat.argtypes = [ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
libc.shmctl.argtypes = [ctypes.c_int, ctypes.c_int, ctypes.c_void_p]
libc.memcmp.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_size_t]
IPC_PRIVATE, IPC_CREAT, IPC_RMID = 0, 0o1000, 0
try:
    xext = ctypes.CDLL("libXext.so.6")
    xext.XShmQueryExtension.argtypes = [ctypes.c_void_p]
    xext.XShmCreateImage.restype = ctypes.POINTER(XImage)
    xext.XShmCreateImage.argtypes = [ctypes.c_void_p, ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                     ctypes.c_void_p, ctypes.POINTER(ShmSegmentInfo),
                                     ctypes.c_uint, ctypes.c_uint]
    xext.XShmAttach.argtypes = [ctypes.c_void_p, ctypes.POINTER(ShmSegmentInfo)]
    xext.XShmGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(XImage),
                                  ctypes.c_int, ctypes.c_int, ctypes.c_ulong]
except OSError:
    xext = None


class SharedImage:
    """Images of the default depth in one piece of memory shared with the display, made and
    attached before the program starts: a window's size as large as the screen."""

    def __init__(self, display):
        self.display = display
        screen = xlib.XDefaultScreen(display)
        self.depth = xlib.XDefaultDepth(display, screen)
        self.visual = xlib.XDefaultVisual(display, screen)
        self.info = ShmSegmentInfo()
        self.length = 4 * xlib.XDisplayWidth(display, screen) * xlib.XDisplayHeight(display, screen)
        self.size = None
        self.image = None
        self.naught = ctypes.create_string_buffer(self.length)
        self.usable = bool(xext and xext.XShmQueryExtension(display)) and self.attach()
        # Every page of the memory touched once, on both sides: the first touch of each costs.
        if self.usable:
            whole = self.read(xlib.XDefaultRootWindow(display), xlib.XDisplayWidth(display, screen),
                              xlib.XDisplayHeight(display, screen), self.depth)
            self.usable = whole is not None
            if self.usable:
                self.lit(whole)

    def attach(self):
        self.info.shmid = libc.shmget(IPC_PRIVATE, self.length, IPC_CREAT | 0o600)
        if self.info.shmid < 0:
            return False
        address = libc.shmat(self.info.shmid, None, 0)
        # Freed by the system once both sides have let go of it.
        attached = address not in (None, ctypes.c_void_p(-1).value)
        if attached:
            self.info.shmaddr = address
            self.info.read_only = 0
            attached = bool(xext.XShmAttach(self.display, ctypes.byref(self.info)))
            xlib.XSync(self.display, 0)
        libc.shmctl(self.info.shmid, IPC_RMID, None)
        return attached

    def lit(self, image):
        """Whether any pixel of `image`, as read last, is other than black."""
        n = image.bytes_per_line * image.height
        # All bytes naught, as most reads of a black window find, is told at once.
        if libc.memcmp(image.data, self.naught, n) == 0:
            return False
        return coloured(ctypes.string_at(image.data, n))

    def read(self, window, width, height, depth):
        """The window's image, its pixels read anew, or None where they cannot be read so."""
        if not self.usable or depth != self.depth:
            return None
        if self.size != (width, height):
            image = xext.XShmCreateImage(self.display, self.visual, self.depth, Z_PIXMAP, None,
                                         ctypes.byref(self.info), width, height)
            if not image or image.contents.bytes_per_line * height > self.length:
                return None
            image.contents.data = self.info.shmaddr
            self.image, self.size = image, (width, height)
        if not xext.XShmGetImage(self.display, window, self.image, 0, 0, ALL_PLANES):
            return None
        return self.image.contents


def coloured(pixels):
    """Whether any pixel is other than black: 32 bits each, its colours in three bytes and the
    fourth unused."""
    return any(channel.count(0) != len(channel) for channel in (pixels[i::4] for i in range(3)))


def shows_a_picture(display, window, shared):
    """Whether any pixel of the window is other than black."""
    root, x, y = ctypes.c_ulong(), ctypes.c_int(), ctypes.c_int()
    w, h, border, depth = (ctypes.c_uint() for _ in range(4))
    if not xlib.XGetGeometry(display, window, ctypes.byref(root), ctypes.byref(x),
                             ctypes.byref(y), ctypes.byref(w), ctypes.byref(h),
                             ctypes.byref(border), ctypes.byref(depth)):
        return False
    image = shared.read(window, w.value, h.value, depth.value)
    if image is not None:
        return shared.lit(image)
    image = xlib.XGetImage(display, window, 0, 0, w.value, h.value, ALL_PLANES, Z_PIXMAP)
    if not image:
        return False
    pixels = ctypes.string_at(image.contents.data,
                              image.contents.bytes_per_line * image.contents.height)
    xlib.XFree(image.contents.data)
    xlib.XFree(image)
    return coloured(pixels)


def changes_queued(display, damage_event):
    """Whether a change of a picture is among the events already read from the display."""
    event = XEvent()
    queued = False
    while xlib.XEventsQueued(display, QUEUED_ALREADY):
        xlib.XNextEvent(display, ctypes.byref(event))
        queued = queued or event.type == damage_event
    return queued


def first_frame(display, damage_event, shared, start, limit=20.0):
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
        if changed is not None and shows_a_picture(display, window, shared):
            # A change that came while the pixels were read may be the one they show, newer
            # than the change read before: the picture is then timed at the read's end.
            if changes_queued(display, damage_event):
                changed = time.monotonic()
            return (changed - start) * 1000
        # A read of the pixels takes in the events that came meanwhile: those are not waited for.
        if not xlib.XEventsQueued(display, QUEUED_ALREADY):
            select.select([fd], [], [], 0.05)
    return -1


def main():
    display, damage_event = open_display("window_first_frame")
    xlib.XSelectInput(display, xlib.XDefaultRootWindow(display), SUBSTRUCTURE_NOTIFY_MASK)
    xlib.XSync(display, 0)
    shared = SharedImage(display)
    command = sys.argv[1:]
    own_cores = os.sched_getaffinity(0)
    if command[:1] == ["--core"]:
        # Inherited by the program from its start; the watcher goes back to its own cores.
        os.sched_setaffinity(0, {int(command[1])})
        command = command[2:]
    start = time.monotonic()
    program = subprocess.Popen(command, **player())
    os.sched_setaffinity(0, own_cores)
    ms = first_frame(display, damage_event, shared, start)
    print(f"{program.pid} {ms:.1f}", flush=True)
    sys.exit(program.wait())


if __name__ == "__main__":
    main()
