/*
 * Finds FFmpeg's functions at run time with dlopen and dlsym and hands them out as one table of
 * pointers. load_calls() opens libavutil, libavcodec and libavformat in that order, then looks up
 * each function in the library that holds it. The table is given out only when every lookup
 * succeeded. ffmpeg_calls() does this once and keeps the outcome, good or bad, for the rest of the
 * process.
 */
#include "backends/capture/ffmpeg_library.h"

#include <dlfcn.h>

extern "C" {
#include <libavcodec/version.h>
#include <libavformat/version.h>
#include <libavutil/macros.h>
#include <libavutil/version.h>
}

#include <optional>

namespace pc {

namespace {

// F is deduced from the table's field, whose type comes from FFmpeg's own header. The compiler
// cannot check that `name` belongs to that field, so a new entry must pair them correctly.
template <typename F>
bool load(void* library, const char* name, F& call) {
    call = reinterpret_cast<F>(dlsym(library, name));
    return call != nullptr;
}

// `calls` is empty exactly when loading failed, and `why` then holds the reason.
struct Loaded {
    std::optional<FFmpegCalls> calls;
    std::string why;
};

// Each library by the name of the major version whose headers this build used, as linking
// would have asked for it.
void* open_library(const char* name, std::string& why) {
    // Lazy binding puts off resolving functions until they are called; RTLD_LOCAL keeps the
    // library's symbols from resolving references in libraries loaded later.
    void* library = dlopen(name, RTLD_LAZY | RTLD_LOCAL);
    if (!library) {
        const char* error = dlerror();
        why = error ? error : name;
    }
    return library;
}

Loaded load_calls() {
    Loaded loaded;
    // The macro turns the header's major version into text that joins the name: a major version of
    // 60 would give "libavutil.so.60".
    void* util = open_library("libavutil.so." AV_STRINGIFY(LIBAVUTIL_VERSION_MAJOR), loaded.why);
    void* codec =
        util ? open_library("libavcodec.so." AV_STRINGIFY(LIBAVCODEC_VERSION_MAJOR), loaded.why)
             : nullptr;
    void* format =
        codec ? open_library("libavformat.so." AV_STRINGIFY(LIBAVFORMAT_VERSION_MAJOR), loaded.why)
              : nullptr;
    // Each library is tried only if the one before it opened, so a null here covers a failure of
    // any of the three, and `why` describes the one that failed.
    if (!format) return loaded;
    FFmpegCalls f{};
    // The libraries stay loaded whatever is missing: they may not be unloaded safely.
    const bool all =
        load(util, "av_strerror", f.av_strerror) &&
        load(util, "av_log_set_level", f.av_log_set_level) &&
        load(util, "av_malloc", f.av_malloc) && load(util, "av_freep", f.av_freep) &&
        load(util, "av_opt_set", f.av_opt_set) &&
        load(util, "av_channel_layout_default", f.av_channel_layout_default) &&
        load(util, "av_channel_layout_copy", f.av_channel_layout_copy) &&
        load(util, "av_frame_alloc", f.av_frame_alloc) &&
        load(util, "av_frame_free", f.av_frame_free) &&
        load(util, "av_frame_get_buffer", f.av_frame_get_buffer) &&
        load(util, "av_frame_make_writable", f.av_frame_make_writable) &&
        load(codec, "avcodec_find_encoder_by_name", f.avcodec_find_encoder_by_name) &&
        load(codec, "avcodec_alloc_context3", f.avcodec_alloc_context3) &&
        load(codec, "avcodec_free_context", f.avcodec_free_context) &&
        load(codec, "avcodec_open2", f.avcodec_open2) &&
        load(codec, "avcodec_parameters_from_context", f.avcodec_parameters_from_context) &&
        load(codec, "avcodec_send_frame", f.avcodec_send_frame) &&
        load(codec, "avcodec_receive_packet", f.avcodec_receive_packet) &&
        load(codec, "av_packet_alloc", f.av_packet_alloc) &&
        load(codec, "av_packet_free", f.av_packet_free) &&
        load(codec, "av_packet_rescale_ts", f.av_packet_rescale_ts) &&
        load(format, "avformat_alloc_output_context2", f.avformat_alloc_output_context2) &&
        load(format, "avformat_free_context", f.avformat_free_context) &&
        load(format, "avformat_new_stream", f.avformat_new_stream) &&
        load(format, "avformat_write_header", f.avformat_write_header) &&
        load(format, "av_interleaved_write_frame", f.av_interleaved_write_frame) &&
        load(format, "av_write_trailer", f.av_write_trailer) &&
        load(format, "avio_alloc_context", f.avio_alloc_context) &&
        load(format, "avio_context_free", f.avio_context_free) &&
        load(format, "avio_flush", f.avio_flush);
    // The chain of && stops at the first missing function, so dlerror() speaks of that one.
    // `calls` stays empty, and no caller sees a half-filled table.
    if (!all) {
        const char* error = dlerror();
        loaded.why = error ? error : "a call is missing";
        return loaded;
    }
    loaded.calls = f;
    return loaded;
}

}  // namespace

const FFmpegCalls* ffmpeg_calls(std::string* why) {
    // Initialised on the first call, even with several threads calling at once. A failure is
    // remembered too: later calls do not try again but report the same reason. The pointer
    // returned stays valid because the table is static.
    static const Loaded loaded = load_calls();
    if (!loaded.calls && why) *why = loaded.why;
    return loaded.calls ? &*loaded.calls : nullptr;
}

}  // namespace pc
