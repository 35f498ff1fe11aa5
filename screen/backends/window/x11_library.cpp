#include "backends/window/x11_library.h"

#include <dlfcn.h>

#include <optional>

namespace pc {

namespace {

template <typename F>
bool load(void* library, const char* name, F& call) {
    call = reinterpret_cast<F>(dlsym(library, name));
    return call != nullptr;
}

std::optional<X11Calls> load_calls() {
    // Never loaded here: a process whose SDL drives no X display has no X calls to make.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return std::nullopt;
    X11Calls x{};
    const bool all =
        load(x11, "XOpenDisplay", x.open_display) && load(x11, "XCloseDisplay", x.close_display) &&
        load(x11, "XQueryExtension", x.query_extension) &&
        load(x11, "XDisplayString", x.display_string) &&
        load(x11, "XSetIOErrorHandler", x.set_io_error_handler) &&
        load(x11, "XSetErrorHandler", x.set_error_handler) &&
        load(x11, "XEventsQueued", x.events_queued) && load(x11, "XNextRequest", x.next_request) &&
        load(x11, "XFlush", x.flush) && load(x11, "XSync", x.sync) &&
        load(x11, "XGetWindowAttributes", x.get_attributes) &&
        load(x11, "XCreateGC", x.create_gc) && load(x11, "XFreeGC", x.free_gc) &&
        load(x11, "XInternAtom", x.intern_atom) && load(x11, "XChangeProperty", x.change_property);
    if (!all) {
        dlclose(x11);
        return std::nullopt;
    }
    // The x11 handle stays open: the calls stay valid after SDL lets go of the library.
    if (void* xext = dlopen("libXext.so.6", RTLD_NOW | RTLD_NOLOAD)) {
        X11Calls shm = x;
        if (load(xext, "XShmQueryExtension", shm.shm_query) &&
            load(xext, "XShmCreateImage", shm.shm_create_image) &&
            load(xext, "XShmAttach", shm.shm_attach) && load(xext, "XShmDetach", shm.shm_detach) &&
            load(xext, "XShmPutImage", shm.shm_put_image)) {
            x = shm;
        } else {
            dlclose(xext);
        }
    }
    if (void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_NOLOAD)) {
        X11Calls with = x;
        if (load(xcb, "xcb_connect", with.xcb.connect) &&
            load(xcb, "xcb_connection_has_error", with.xcb.has_error) &&
            load(xcb, "xcb_disconnect", with.xcb.disconnect) &&
            load(xcb, "xcb_query_extension", with.xcb.query_extension) &&
            load(xcb, "xcb_query_extension_reply", with.xcb.query_extension_reply)) {
            x = with;
        } else {
            dlclose(xcb);
        }
    }
    return x;
}

// The display flushed last, and its next request's number then. One display is flushed at a
// time, from the thread that runs the program.
Display* g_flushed_display = nullptr;
unsigned long g_flushed_before = 0;

}  // namespace

void flush_display(const X11Calls& x, Display* display) {
    x.flush(display);
    g_flushed_display = display;
    g_flushed_before = x.next_request(display);
}

bool asked_since_flush(const X11Calls& x, Display* display) {
    return display != g_flushed_display || x.next_request(display) != g_flushed_before;
}

const X11Calls* x11_calls() {
    static std::optional<X11Calls> calls;
    if (!calls) calls = load_calls();
    return calls ? &*calls : nullptr;
}

}  // namespace pc
