#include "backends/window/sound/pulse_speaker.h"

#if __has_include(<pulse/pulseaudio.h>)
#include <dlfcn.h>
#include <pulse/pulseaudio.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

#include "backends/window/sound/corked_stream.h"
#include "backends/window/sound/tone.h"

namespace pc {

namespace {

// The stream's buffer, and how much of it the server asks for at a time while a tone plays:
// each request wakes the program, and a wake costs more than the samples it writes, so the
// requests are long. A change of tone does not wait for the buffer to play out: it is written
// over what the server holds from kChangeAheadMs past what it has read, and heard once the
// sink's 5 ms ((buffer - 2 requests) / 2) have played; a stop ends the stream's samples with
// its fade out.
constexpr int kBufferMs = 210;
constexpr int kRequestMs = 100;
// Past what the server has read when it answers, what its sink may read before the change
// written over it arrives; a sink that read further takes back what it rendered.
constexpr int kChangeAheadMs = 2;
// While corked the stream asks for a sink that renders 50 ms ahead, so that the server wakes
// 20 times a second for it and not 200 (0.46% of a core in silence, against 0.06%), and
// never more than a tone's first buffer: the uncorked stream's samples are mixed at once in
// place of the silence rendered ahead, and the sink's period comes back to 5 ms within them.
// A sink does not take back what it rendered when a stream asks for a shorter period, so a
// period that grew while corked would hold the next tone back.
constexpr int kCorkedBufferMs = 130;
constexpr int kCorkedRequestMs = 15;
static_assert((kCorkedBufferMs - 2 * kCorkedRequestMs) / 2 <= kBufferMs);
// How long the first tone waits for the server to answer; a server slower than this is
// waited for no more, and tones sound once it is there.
constexpr auto kConnectWait = std::chrono::milliseconds(500);
// How long the end waits for a fade out to play.
constexpr auto kFadeWait = std::chrono::milliseconds(200);

constexpr std::uint32_t bytes_of_ms(int ms) {
    return static_cast<std::uint32_t>(ToneGenerator::kSampleRate / 1000 * ms * 2);
}

// The calls of libpulse, from the library the system has; its ABI has been stable since 2008.
struct PulseCalls {
    decltype(&pa_threaded_mainloop_new) mainloop_new;
    decltype(&pa_threaded_mainloop_free) mainloop_free;
    decltype(&pa_threaded_mainloop_start) mainloop_start;
    decltype(&pa_threaded_mainloop_stop) mainloop_stop;
    decltype(&pa_threaded_mainloop_lock) lock;
    decltype(&pa_threaded_mainloop_unlock) unlock;
    decltype(&pa_threaded_mainloop_get_api) get_api;
    decltype(&pa_context_new) context_new;
    decltype(&pa_context_set_state_callback) context_set_state_callback;
    decltype(&pa_context_connect) context_connect;
    decltype(&pa_context_get_state) context_get_state;
    decltype(&pa_context_disconnect) context_disconnect;
    decltype(&pa_context_unref) context_unref;
    decltype(&pa_stream_new) stream_new;
    decltype(&pa_stream_set_state_callback) stream_set_state_callback;
    decltype(&pa_stream_set_write_callback) stream_set_write_callback;
    decltype(&pa_stream_connect_playback) stream_connect_playback;
    decltype(&pa_stream_get_state) stream_get_state;
    decltype(&pa_stream_writable_size) stream_writable_size;
    decltype(&pa_stream_write) stream_write;
    decltype(&pa_stream_cork) stream_cork;
    decltype(&pa_stream_trigger) stream_trigger;
    decltype(&pa_stream_drain) stream_drain;
    decltype(&pa_stream_set_buffer_attr) stream_set_buffer_attr;
    decltype(&pa_stream_update_timing_info) stream_update_timing_info;
    decltype(&pa_stream_get_timing_info) stream_get_timing_info;
    decltype(&pa_threaded_mainloop_wait) wait;
    decltype(&pa_threaded_mainloop_signal) signal;
    decltype(&pa_stream_disconnect) stream_disconnect;
    decltype(&pa_stream_unref) stream_unref;
    decltype(&pa_operation_cancel) operation_cancel;
    decltype(&pa_operation_unref) operation_unref;
};

template <typename F>
bool load(void* library, const char* name, F& call) {
    call = reinterpret_cast<F>(dlsym(library, name));
    return call != nullptr;
}

// Loaded once and kept: the library starts threads of its own and is not to be unloaded.
const PulseCalls* pulse_calls() {
    static const std::optional<PulseCalls> calls = []() -> std::optional<PulseCalls> {
        void* l = dlopen("libpulse.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!l) return std::nullopt;
        PulseCalls p{};
        const bool all = load(l, "pa_threaded_mainloop_new", p.mainloop_new) &&
                         load(l, "pa_threaded_mainloop_free", p.mainloop_free) &&
                         load(l, "pa_threaded_mainloop_start", p.mainloop_start) &&
                         load(l, "pa_threaded_mainloop_stop", p.mainloop_stop) &&
                         load(l, "pa_threaded_mainloop_lock", p.lock) &&
                         load(l, "pa_threaded_mainloop_unlock", p.unlock) &&
                         load(l, "pa_threaded_mainloop_get_api", p.get_api) &&
                         load(l, "pa_context_new", p.context_new) &&
                         load(l, "pa_context_set_state_callback", p.context_set_state_callback) &&
                         load(l, "pa_context_connect", p.context_connect) &&
                         load(l, "pa_context_get_state", p.context_get_state) &&
                         load(l, "pa_context_disconnect", p.context_disconnect) &&
                         load(l, "pa_context_unref", p.context_unref) &&
                         load(l, "pa_stream_new", p.stream_new) &&
                         load(l, "pa_stream_set_state_callback", p.stream_set_state_callback) &&
                         load(l, "pa_stream_set_write_callback", p.stream_set_write_callback) &&
                         load(l, "pa_stream_connect_playback", p.stream_connect_playback) &&
                         load(l, "pa_stream_get_state", p.stream_get_state) &&
                         load(l, "pa_stream_writable_size", p.stream_writable_size) &&
                         load(l, "pa_stream_write", p.stream_write) &&
                         load(l, "pa_stream_cork", p.stream_cork) &&
                         load(l, "pa_stream_trigger", p.stream_trigger) &&
                         load(l, "pa_stream_drain", p.stream_drain) &&
                         load(l, "pa_stream_set_buffer_attr", p.stream_set_buffer_attr) &&
                         load(l, "pa_stream_update_timing_info", p.stream_update_timing_info) &&
                         load(l, "pa_stream_get_timing_info", p.stream_get_timing_info) &&
                         load(l, "pa_threaded_mainloop_wait", p.wait) &&
                         load(l, "pa_threaded_mainloop_signal", p.signal) &&
                         load(l, "pa_stream_disconnect", p.stream_disconnect) &&
                         load(l, "pa_stream_unref", p.stream_unref) &&
                         load(l, "pa_operation_cancel", p.operation_cancel) &&
                         load(l, "pa_operation_unref", p.operation_unref);
        if (!all) return std::nullopt;
        return p;
    }();
    return calls ? &*calls : nullptr;
}

}  // namespace

// The connection, its thread and the stream; every callback runs on libpulse's thread with its
// lock held, and the program's calls take the same lock.
struct PulseSpeaker::Stream : StreamControl {
    enum class Phase { Connecting, Ready, Failed };

    Stream(const PulseCalls& calls, int volume) : pa(calls), speaker(volume, *this) {}

    ~Stream() override {
        if (loop) pa.mainloop_stop(loop);
        close();
        if (context) {
            pa.context_disconnect(context);
            pa.context_unref(context);
        }
        if (loop) pa.mainloop_free(loop);
    }

    bool connect(const std::string& app_name) {
        loop = pa.mainloop_new();
        if (!loop) return false;
        api = pa.get_api(loop);
        context = pa.context_new(api, app_name.c_str());
        if (!context) return false;
        pa.context_set_state_callback(context, &Stream::on_context_state, this);
        // A server that is not running stays so: the user's choice, or a machine without one.
        if (pa.context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0) {
            return false;
        }
        if (pa.mainloop_start(loop) < 0) return false;
        std::unique_lock<std::mutex> hold(phase_mutex);
        answered.wait_for(hold, kConnectWait, [this] { return phase != Phase::Connecting; });
        return phase != Phase::Failed;
    }

    bool failed() {
        std::lock_guard<std::mutex> hold(phase_mutex);
        return phase == Phase::Failed;
    }

    void set_phase(Phase p) {
        {
            std::lock_guard<std::mutex> hold(phase_mutex);
            phase = p;
        }
        answered.notify_all();
    }

    static void on_context_state(pa_context* c, void* self_) {
        auto* self = static_cast<Stream*>(self_);
        const PulseCalls& pa = self->pa;
        switch (pa.context_get_state(c)) {
            case PA_CONTEXT_READY:
                self->set_phase(Phase::Ready);
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED:
                self->set_phase(Phase::Failed);
                pa.signal(self->loop, 0);  // a wait for the server's word ends
                break;
            default:
                break;
        }
    }

    // StreamControl, on libpulse's thread or under its lock.
    void open() override {
        const pa_sample_spec sample_format{PA_SAMPLE_S16NE, ToneGenerator::kSampleRate, 1};
        stream = pa.stream_new(context, "speaker", &sample_format, nullptr);
        if (!stream) return speaker.lost();
        pa.stream_set_state_callback(stream, &Stream::on_stream_state, this);
        pa.stream_set_write_callback(stream, &Stream::on_write, this);
        const pa_buffer_attr attr = buffer(kCorkedBufferMs, kCorkedRequestMs);
        const auto flags =
            static_cast<pa_stream_flags_t>(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
        written = 0;
        if (pa.stream_connect_playback(stream, nullptr, &attr, flags, nullptr, nullptr) != 0) {
            speaker.lost();
        }
    }

    static pa_buffer_attr buffer(int ms, int request_ms) {
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<std::uint32_t>(-1);
        attr.tlength = bytes_of_ms(ms);
        attr.prebuf = static_cast<std::uint32_t>(-1);
        attr.minreq = bytes_of_ms(request_ms);
        attr.fragsize = static_cast<std::uint32_t>(-1);
        return attr;
    }

    void set_buffer(int ms, int request_ms) {
        const pa_buffer_attr attr = buffer(ms, request_ms);
        if (pa_operation* o = pa.stream_set_buffer_attr(stream, &attr, nullptr, nullptr)) {
            pa.operation_unref(o);
        }
    }

    void close() override {
        cancel_drain();
        if (!stream) return;
        // Its last words are not ours to hear.
        pa.stream_set_state_callback(stream, nullptr, nullptr);
        pa.stream_set_write_callback(stream, nullptr, nullptr);
        pa.stream_disconnect(stream);
        pa.stream_unref(stream);
        stream = nullptr;
    }

    static void on_stream_state(pa_stream* s, void* self_) {
        auto* self = static_cast<Stream*>(self_);
        switch (self->pa.stream_get_state(s)) {
            case PA_STREAM_READY:
                self->speaker.ready();
                break;
            case PA_STREAM_FAILED:
            case PA_STREAM_TERMINATED:
                self->speaker.lost();
                self->pa.signal(self->loop, 0);  // a wait for the server's word ends
                break;
            default:
                break;
        }
    }

    static void on_write(pa_stream*, size_t bytes, void* self_) {
        static_cast<Stream*>(self_)->speaker.requested(bytes / 2);
    }

    static void on_timing(pa_stream*, int, void* self_) {
        auto* self = static_cast<Stream*>(self_);
        self->timing_told = true;
        self->pa.signal(self->loop, 0);
    }

    static void on_position(pa_stream* s, int success, void* self_) {
        auto* self = static_cast<Stream*>(self_);
        const pa_timing_info* t = success ? self->pa.stream_get_timing_info(s) : nullptr;
        std::int64_t at = std::numeric_limits<std::int64_t>::max();  // none written over
        if (t && !t->read_index_corrupt) {
            at = t->read_index / 2 + ToneGenerator::kSampleRate / 1000 * kChangeAheadMs;
            // A sink that rendered far ahead before the tone plays it late and reads it late:
            // the tone still lasts as long as the program let it sound.
            if (self->tone_called) {
                const auto sounded = std::chrono::duration_cast<std::chrono::microseconds>(
                    std::chrono::system_clock::now() - *self->tone_called);
                at = std::max(at, self->tone_index / 2 +
                                      sounded.count() * ToneGenerator::kSampleRate / 1000000);
            }
        }
        self->speaker.writable_from(at);
    }

    static void on_drained(pa_stream*, int, void* self_) {
        auto* self = static_cast<Stream*>(self_);
        if (self->draining) self->pa.operation_unref(self->draining);
        self->draining = nullptr;
        self->speaker.drained();
    }

    std::size_t writable() override {
        const size_t bytes = pa.stream_writable_size(stream);
        if (bytes == static_cast<size_t>(-1)) return 0;
        // The corked stream's larger buffer is not filled: a tone's first buffer is the
        // playing one's.
        return std::min<std::size_t>(bytes, bytes_of_ms(kBufferMs)) / 2;
    }
    void write(const std::int16_t* samples, std::size_t count) override {
        if (!uncorked) tone_index = written;  // the first sample of the tone to start
        pa.stream_write(stream, samples, count * 2, nullptr, 0, PA_SEEK_RELATIVE);
        written += count * 2;
    }
    void cork(bool corked) override {
        uncorked = !corked;
        if (pa_operation* o = pa.stream_cork(stream, corked ? 1 : 0, nullptr, nullptr)) {
            pa.operation_unref(o);
        }
        if (corked) {
            set_buffer(kCorkedBufferMs, kCorkedRequestMs);
            return;
        }
        // The server may ask for a little less than it waits for before it plays (2 bytes
        // less in PulseAudio 16): what was written plays at once all the same.
        if (pa_operation* o = pa.stream_trigger(stream, nullptr, nullptr)) pa.operation_unref(o);
        set_buffer(kBufferMs, kRequestMs);
    }
    void drain() override { draining = pa.stream_drain(stream, &Stream::on_drained, this); }
    bool ask_position() override {
        pa_operation* o = pa.stream_update_timing_info(stream, &Stream::on_position, this);
        if (!o) return false;
        pa.operation_unref(o);
        return true;
    }
    void write_at(std::int64_t at, const std::int16_t* samples, std::size_t count) override {
        pa.stream_write(stream, samples, count * 2, nullptr, at * 2, PA_SEEK_ABSOLUTE);
        written = (at + static_cast<std::int64_t>(count)) * 2;
    }
    void cancel_drain() override {
        if (!draining) return;
        pa.operation_cancel(draining);
        pa.operation_unref(draining);
        draining = nullptr;
    }

    // When the sample at `index` (bytes) plays, on the system clock, by the server's latest
    // word; under libpulse's lock.
    std::optional<std::chrono::system_clock::time_point> plays_at(std::int64_t index) {
        if (!stream) return std::nullopt;
        timing_told = false;
        pa_operation* o = pa.stream_update_timing_info(stream, &Stream::on_timing, this);
        if (!o) return std::nullopt;
        pa.operation_unref(o);
        while (!timing_told && stream && !failed()) pa.wait(loop);
        const pa_timing_info* t = stream ? pa.stream_get_timing_info(stream) : nullptr;
        if (!t) return std::nullopt;
        const auto at =
            std::chrono::system_clock::time_point(std::chrono::seconds(t->timestamp.tv_sec) +
                                                  std::chrono::microseconds(t->timestamp.tv_usec));
        const double ahead_us =
            static_cast<double>(t->sink_usec) +
            static_cast<double>(index - t->read_index) * 1e6 / (ToneGenerator::kSampleRate * 2);
        return at + std::chrono::microseconds(static_cast<std::int64_t>(ahead_us));
    }

    const PulseCalls& pa;
    CorkedStream speaker;
    pa_threaded_mainloop* loop = nullptr;
    pa_mainloop_api* api = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    pa_operation* draining = nullptr;
    std::int64_t written = 0;     // bytes, the stream's write index
    std::int64_t tone_index = 0;  // where the latest tone to start begins
    bool uncorked = false;
    bool timing_told = false;
    std::optional<std::chrono::system_clock::time_point> tone_called;

    std::mutex phase_mutex;
    std::condition_variable answered;
    Phase phase = Phase::Connecting;
};

std::unique_ptr<PulseSpeaker> PulseSpeaker::open(const std::string& app_name, int volume) {
    const PulseCalls* calls = pulse_calls();
    if (!calls) return nullptr;
    auto stream = std::make_unique<Stream>(*calls, volume);
    if (!stream->connect(app_name)) return nullptr;
    return std::unique_ptr<PulseSpeaker>(new PulseSpeaker(std::move(stream)));
}

PulseSpeaker::PulseSpeaker(std::unique_ptr<Stream> stream) : stream_(std::move(stream)) {}

PulseSpeaker::~PulseSpeaker() {
    const PulseCalls& pa = stream_->pa;
    set_tone(0);
    const auto until = std::chrono::steady_clock::now() + kFadeWait;
    for (;;) {
        pa.lock(stream_->loop);
        const CorkedStream::State state = stream_->speaker.state();
        pa.unlock(stream_->loop);
        if (state != CorkedStream::State::Playing && state != CorkedStream::State::Draining) break;
        if (std::chrono::steady_clock::now() >= until) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

void PulseSpeaker::set_tone(int hz) {
    const PulseCalls& pa = stream_->pa;
    if (stream_->failed()) return;  // the server went away: silent from then on
    const auto called = std::chrono::system_clock::now();
    pa.lock(stream_->loop);
    const CorkedStream::State before = stream_->speaker.state();
    stream_->speaker.set_tone(hz);
    const CorkedStream::State after = stream_->speaker.state();
    if ((before == CorkedStream::State::Closed || before == CorkedStream::State::Corked) &&
        (after == CorkedStream::State::Opening || after == CorkedStream::State::Playing)) {
        stream_->tone_called = called;
    }
    pa.unlock(stream_->loop);
}

std::optional<std::chrono::microseconds> PulseSpeaker::start_latency() {
    const PulseCalls& pa = stream_->pa;
    if (stream_->failed()) return std::nullopt;
    pa.lock(stream_->loop);
    std::optional<std::chrono::microseconds> latency;
    if (stream_->tone_called) {
        if (auto at = stream_->plays_at(stream_->tone_index)) {
            latency =
                std::chrono::duration_cast<std::chrono::microseconds>(*at - *stream_->tone_called);
        }
    }
    pa.unlock(stream_->loop);
    return latency;
}

}  // namespace pc

#else  // without libpulse's headers the window has SDL's sound only

namespace pc {

struct PulseSpeaker::Stream {};

std::unique_ptr<PulseSpeaker> PulseSpeaker::open(const std::string&, int) { return nullptr; }
PulseSpeaker::PulseSpeaker(std::unique_ptr<Stream> stream) : stream_(std::move(stream)) {}
PulseSpeaker::~PulseSpeaker() = default;
void PulseSpeaker::set_tone(int) {}
std::optional<std::chrono::microseconds> PulseSpeaker::start_latency() { return std::nullopt; }

}  // namespace pc

#endif
