// The few X calls the window makes itself (display loss, the display's wait, the shared-memory
// presenter, the question whether a graphics processor draws, the window's icons), from the X
// libraries that SDL's x11 driver has loaded. Include it last: the X headers define macros
// (None, Status, True) that no other header expects.
#pragma once

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <xcb/xcb.h>

namespace pc {

struct X11Calls {
    // libX11
    decltype(&XOpenDisplay) open_display;
    decltype(&XCloseDisplay) close_display;
    decltype(&XQueryExtension) query_extension;
    decltype(&XDisplayString) display_string;
    decltype(&XSetIOErrorHandler) set_io_error_handler;
    decltype(&XSetErrorHandler) set_error_handler;
    decltype(&XEventsQueued) events_queued;
    decltype(&XNextRequest) next_request;
    decltype(&XFlush) flush;
    decltype(&XSync) sync;
    decltype(&XGetWindowAttributes) get_attributes;
    decltype(&XCreateGC) create_gc;
    decltype(&XFreeGC) free_gc;
    decltype(&XInternAtom) intern_atom;
    decltype(&XChangeProperty) change_property;
    // libXext's shared-memory images: all null when that library is not loaded
    decltype(&XShmQueryExtension) shm_query;
    decltype(&XShmCreateImage) shm_create_image;
    decltype(&XShmAttach) shm_attach;
    decltype(&XShmDetach) shm_detach;
    decltype(&XShmPutImage) shm_put_image;

    // libxcb, under libX11: all null when that library is not loaded
    struct Xcb {
        decltype(&xcb_connect) connect;
        decltype(&xcb_connection_has_error) has_error;
        decltype(&xcb_disconnect) disconnect;
        decltype(&xcb_query_extension) query_extension;
        decltype(&xcb_query_extension_reply) query_extension_reply;
    } xcb;

    bool has_shm() const { return shm_put_image != nullptr; }
    bool has_xcb() const { return xcb.query_extension_reply != nullptr; }
};

// The calls, looked up once SDL's x11 driver has loaded libX11 and kept loaded from then on (so
// that a hook set with them outlives SDL's own hold); null before that and under another
// driver. Asked again after a null, it looks again.
const X11Calls* x11_calls();

// Sends what Xlib holds for `display` and notes how far: the wait before a sleep then flushes
// only what was asked since. Every flush also reads the connection, two calls more a picture.
void flush_display(const X11Calls& x, Display* display);
// Whether anything was asked of `display` since flush_display last sent it all.
bool asked_since_flush(const X11Calls& x, Display* display);

}  // namespace pc
