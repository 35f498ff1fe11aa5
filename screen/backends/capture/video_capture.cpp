// Pictures and sound as a video through FFmpeg's libraries: 60 pictures a second, each the
// screen as it stands at its moment, enlarged to whole blocks; lossless VP9 in .webm (with
// Opus), lossless H.264 of RGB in .mkv (with FLAC), H.264 of high quality in .mp4 (with AAC).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "backends/capture/capture.h"
#include "backends/capture/capture_output.h"
#include "backends/capture/ffmpeg_library.h"
#include "backends/capture/speaker_track.h"

namespace pc {

namespace {

// Picture numbers double as timestamps in units of 1/60 s, so this rate also sets the video
// encoder's time base.
constexpr int kFps = 60;
constexpr int kRate = ToneGenerator::kSampleRate;

// Loaded before a capture is taken as a video (Capture's kind).
const FFmpegCalls& av() { return *ffmpeg_calls(); }

// Spells out an FFmpeg error code. The buffer starts zeroed and lives here, so the text is copied
// into the returned string.
std::string why(int code) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    av().av_strerror(code, text, sizeof text);
    return text;
}

// Deleters for unique_ptr. FFmpeg's free functions take the address of a pointer so that they can
// null it; here that is only the deleter's own parameter.
struct CodecFree {
    void operator()(AVCodecContext* c) const { av().avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av().av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av().av_packet_free(&p); }
};
// With custom I/O, avformat_free_context leaves the I/O context and its buffer to the caller. The
// buffer is freed through pb->buffer, not through the pointer first allocated, because FFmpeg may
// have replaced it meanwhile, and before the I/O context that holds that pointer.
struct FormatFree {
    void operator()(AVFormatContext* f) const {
        if (f->pb) {
            av().av_freep(&f->pb->buffer);
            av().avio_context_free(&f->pb);
        }
        av().avformat_free_context(f);
    }
};

// FFmpeg 5 passes the bytes as writable, later versions as const.
int write_packet(void* opaque, std::uint8_t* data, int size) {
    // FFmpeg expects the number of bytes taken or a negative error code, so a plain false from the
    // output has to become EIO.
    auto* output = static_cast<CaptureOutput*>(opaque);
    return output->write({data, static_cast<std::size_t>(size)}) ? size : AVERROR(EIO);
}

std::int64_t seek(void* opaque, std::int64_t offset, int whence) {
    // AVSEEK_SIZE asks for the size of the file instead of moving; a negative answer tells FFmpeg
    // that it is not available.
    if (whence & AVSEEK_SIZE) return -1;
    auto* output = static_cast<CaptureOutput*>(opaque);
    // AVSEEK_FORCE is only a hint mixed into `whence`; without it the output sees the plain
    // origin. Muxers seek back to complete sizes and durations written earlier.
    const std::int64_t at = output->seek(offset, whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(EIO) : at;
}

// The encoders, looked up by name, and the formats their input has to arrive in. paint() and the
// sound branch of render_video() each fill these layouts, so a new format here needs a branch
// there too.
struct Plan {
    const char* video;
    AVPixelFormat pixels;
    const char* audio;
    AVSampleFormat samples;
};

// An extension other than .webm and .mkv gets the H.264 and AAC pair. The two RGB formats avoid
// the loss of a conversion to YUV; FFmpeg's AAC encoder takes planar floats, hence FLTP.
Plan plan_for(const std::string& extension) {
    if (extension == ".webm") return {"libvpx-vp9", AV_PIX_FMT_GBRP, "libopus", AV_SAMPLE_FMT_S16};
    if (extension == ".mkv") return {"libx264rgb", AV_PIX_FMT_BGR0, "flac", AV_SAMPLE_FMT_S16};
    return {"libx264", AV_PIX_FMT_YUV420P, "aac", AV_SAMPLE_FMT_FLTP};
}

// BT.709, limited range, of one colour.
void yuv_of(const Rgb& c, double& y, double& u, double& v) {
    // Limited range puts luma in 16..235 and chroma in 16..240. The divisors are 2 * (1 - 0.0722)
    // and 2 * (1 - 0.2126), which bring the colour differences to -0.5..0.5. White gives 235, 128,
    // 128; pure blue has luma 0.0722 and gives about 31.8, 240, 117.7, rounded only in paint().
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    y = 16 + 219 * luma;
    u = 128 + 224 * (b - luma) / 1.8556;
    v = 128 + 224 * (r - luma) / 1.5748;
}

// The screen `indices` at `scale` into `frame`, in its pixel format.
void paint(const std::vector<std::uint8_t>& indices, const std::array<Rgb, 16>& palette, int scale,
           AVFrame* frame) {
    const int w = frame->width, h = frame->height;
    // Integer division repeats each screen pixel over a block of scale by scale: at scale 3,
    // picture pixel (7, 4) reads screen pixel (2, 1).
    auto index_at = [&](int x, int y) {
        return indices[static_cast<std::size_t>(y / scale) * kScreenWidth + x / scale];
    };
    if (frame->format == AV_PIX_FMT_GBRP) {
        for (int y = 0; y < h; ++y) {
            // GBRP keeps three planes in the order green, blue, red. Rows are stepped by linesize,
            // which may exceed the width because FFmpeg pads rows for alignment.
            std::uint8_t* g = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
            std::uint8_t* b = frame->data[1] + static_cast<std::ptrdiff_t>(y) * frame->linesize[1];
            std::uint8_t* r = frame->data[2] + static_cast<std::ptrdiff_t>(y) * frame->linesize[2];
            for (int x = 0; x < w; ++x) {
                const Rgb& c = palette[index_at(x, y)];
                g[x] = c.g;
                b[x] = c.b;
                r[x] = c.r;
            }
        }
    } else if (frame->format == AV_PIX_FMT_BGR0) {
        for (int y = 0; y < h; ++y) {
            std::uint8_t* p = frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
            for (int x = 0; x < w; ++x, p += 4) {
                const Rgb& c = palette[index_at(x, y)];
                p[0] = c.b;
                p[1] = c.g;
                p[2] = c.r;
                // The fourth byte only fills the pixel up to 32 bits.
                p[3] = 0;
            }
        }
    } else {
        // The sixteen colours are converted once, so the loops below only look them up for each
        // pixel.
        std::array<double, 16> ys{}, us{}, vs{};
        for (std::size_t i = 0; i < 16; ++i) yuv_of(palette[i], ys[i], us[i], vs[i]);
        for (int y = 0; y < h; ++y) {
            std::uint8_t* row =
                frame->data[0] + static_cast<std::ptrdiff_t>(y) * frame->linesize[0];
            for (int x = 0; x < w; ++x)
                row[x] = static_cast<std::uint8_t>(std::lround(ys[index_at(x, y)]));
        }
        // Each chroma sample covers two by two pixels, so these planes have half the width and
        // height. k runs over the four as (0,0), (1,0), (0,1), (1,1). With an even scale all four
        // lie in one block and the mean is that colour exactly; with an odd scale, edges between
        // blocks would blend.
        for (int y = 0; y < h / 2; ++y) {
            std::uint8_t* u = frame->data[1] + static_cast<std::ptrdiff_t>(y) * frame->linesize[1];
            std::uint8_t* v = frame->data[2] + static_cast<std::ptrdiff_t>(y) * frame->linesize[2];
            for (int x = 0; x < w / 2; ++x) {
                double su = 0, sv = 0;
                for (int k = 0; k < 4; ++k) {
                    const int i = index_at(2 * x + k % 2, 2 * y + k / 2);
                    su += us[i];
                    sv += vs[i];
                }
                u[x] = static_cast<std::uint8_t>(std::lround(su / 4));
                v[x] = static_cast<std::uint8_t>(std::lround(sv / 4));
            }
        }
    }
}

// Encodes and muxes one file. open() has to succeed first; then frames go through send(), each
// stream is ended by a null frame, and close() comes last. After a false from any of them the
// reason is with the output, and the writer is only to be destroyed.
class VideoWriter {
  public:
    VideoWriter(CaptureOutput& output) : output_(output) {}

    // Hands the output the reason, with FFmpeg's own text, and returns its answer, so that a
    // failing step can return this directly.
    bool fail(const std::string& what, int code) { return output_.refuse(what + ": " + why(code)); }

    bool open(const std::string& extension, int width, int height) {
        const Plan plan = plan_for(extension);
        AVFormatContext* raw = nullptr;
        const std::string name = output_.file().filename().string();
        // With no format given, FFmpeg picks the container from the extension of the name. The
        // name opens nothing: the bytes go through the I/O context set up below.
        int code = av().avformat_alloc_output_context2(&raw, nullptr, nullptr, name.c_str());
        if (code < 0) return fail("no container for " + extension, code);
        format_.reset(raw);
        constexpr int kBuffer = 1 << 16;
        // From FFmpeg's own allocator, because the I/O layer may free or replace this buffer
        // itself.
        auto* buffer = static_cast<unsigned char*>(av().av_malloc(kBuffer));
        format_->pb =
            av().avio_alloc_context(buffer, kBuffer, 1, &output_, nullptr, write_packet, seek);
        // Marks pb as the caller's, so that FFmpeg does not try to close it.
        format_->flags |= AVFMT_FLAG_CUSTOM_IO;

        const AVCodec* video = av().avcodec_find_encoder_by_name(plan.video);
        const AVCodec* audio = av().avcodec_find_encoder_by_name(plan.audio);
        if (!video || !audio) {
            return output_.refuse(std::string("FFmpeg has no ") +
                                  (video ? plan.audio : plan.video) + " encoder");
        }
        video_.reset(av().avcodec_alloc_context3(video));
        video_->width = width;
        video_->height = height;
        video_->pix_fmt = plan.pixels;
        // Timestamps count pictures: picture 90 is shown at 1.5 seconds.
        video_->time_base = {1, kFps};
        video_->framerate = {kFps, 1};
        // At most 600 pictures, ten seconds, between key frames: still screens stay small, while a
        // player that seeks has a limited stretch to decode.
        video_->gop_size = kFps * 10;
        video_->thread_count = 0;  // as many as the host has
        if (plan.pixels == AV_PIX_FMT_YUV420P) {
            // These tags tell players to undo just the conversion that yuv_of() makes; change both
            // together, or the colours shift.
            video_->colorspace = AVCOL_SPC_BT709;
            video_->color_primaries = AVCOL_PRI_BT709;
            video_->color_trc = AVCOL_TRC_BT709;
            video_->color_range = AVCOL_RANGE_MPEG;
            // A low crf means high quality. The encoder reads its private options as it opens, so
            // they have to be set before avcodec_open2.
            av().av_opt_set(video_->priv_data, "crf", "12", 0);
            av().av_opt_set(video_->priv_data, "preset", "veryfast", 0);
            av().av_opt_set(video_->priv_data, "tune", "animation", 0);
        } else if (plan.pixels == AV_PIX_FMT_BGR0) {
            av().av_opt_set(video_->priv_data, "qp", "0", 0);  // lossless
            av().av_opt_set(video_->priv_data, "preset", "veryfast", 0);
        } else if (plan.pixels == AV_PIX_FMT_GBRP) {
            // Since the coding is lossless, the speed settings after this one cost file size and
            // not picture quality. tile-columns is a power of two: 2 allows up to four columns.
            av().av_opt_set(video_->priv_data, "lossless", "1", 0);
            av().av_opt_set(video_->priv_data, "deadline", "realtime", 0);
            av().av_opt_set(video_->priv_data, "cpu-used", "8", 0);
            av().av_opt_set(video_->priv_data, "row-mt", "1", 0);
            av().av_opt_set(video_->priv_data, "tile-columns", "2", 0);
        }
        // Such containers keep the codec's headers once, in the file's own header, and not in the
        // packets. The encoder has to know this before it opens.
        if (format_->oformat->flags & AVFMT_GLOBALHEADER)
            video_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((code = av().avcodec_open2(video_.get(), video, nullptr)) < 0)
            return fail(plan.video, code);

        audio_.reset(av().avcodec_alloc_context3(audio));
        audio_->sample_rate = kRate;
        audio_->sample_fmt = plan.samples;
        // One channel. That is why render_video() fills only data[0], even for the planar format.
        av().av_channel_layout_default(&audio_->ch_layout, 1);
        audio_->time_base = {1, kRate};
        // A target for the lossy Opus and AAC; lossless FLAC takes the size it needs.
        audio_->bit_rate = 128000;
        if (format_->oformat->flags & AVFMT_GLOBALHEADER)
            audio_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if ((code = av().avcodec_open2(audio_.get(), audio, nullptr)) < 0)
            return fail(plan.audio, code);

        // The order makes video stream 0 and audio stream 1, the indices send() relies on. The
        // parameters are copied after the encoders have opened, because opening fills in the codec
        // headers that the container stores.
        for (AVCodecContext* codec : {video_.get(), audio_.get()}) {
            AVStream* stream = av().avformat_new_stream(format_.get(), nullptr);
            if (!stream) return output_.refuse("no stream");
            av().avcodec_parameters_from_context(stream->codecpar, codec);
            // Only a wish: avformat_write_header may choose another time base, so send() rescales
            // to whatever the stream has by then.
            stream->time_base = codec->time_base;
        }
        if ((code = av().avformat_write_header(format_.get(), nullptr)) < 0)
            return fail("header", code);
        packet_.reset(av().av_packet_alloc());
        return true;
    }

    AVCodecContext* video() { return video_.get(); }
    AVCodecContext* audio() { return audio_.get(); }

    // `frame` (null: the end) into stream `index`.
    bool send(int index, AVFrame* frame) {
        AVCodecContext* codec = index == 0 ? video_.get() : audio_.get();
        int code = av().avcodec_send_frame(codec, frame);
        if (code < 0) return fail("encoding", code);
        // One frame may yield no packet or several, as encoders hold frames back. EAGAIN means the
        // encoder wants more input, EOF that it is drained after the null frame; both end the call
        // well.
        for (;;) {
            code = av().avcodec_receive_packet(codec, packet_.get());
            if (code == AVERROR(EAGAIN) || code == AVERROR_EOF) return true;
            if (code < 0) return fail("encoding", code);
            // From the encoder's units to the stream's: picture 3 at 1/60 s becomes 50 in a stream
            // that counts milliseconds.
            av().av_packet_rescale_ts(packet_.get(), codec->time_base,
                                      format_->streams[index]->time_base);
            packet_->stream_index = index;
            // The muxer takes over the packet's data and leaves packet_ blank, ready for the next
            // round. It may hold packets back to order the two streams by time.
            code = av().av_interleaved_write_frame(format_.get(), packet_.get());
            // When the output itself has failed it already has its reason, which the muxer's
            // general error should not replace.
            if (code < 0) return output_.ok() ? fail("writing", code) : false;
        }
    }

    bool close() {
        const int code = av().av_write_trailer(format_.get());
        // Pushes what is still buffered through write_packet, so that a failure of the last bytes
        // shows in the check below.
        av().avio_flush(format_->pb);
        if (!output_.ok()) return false;
        return code < 0 ? fail("the end", code) : true;
    }

  private:
    // Borrowed, and also held by the I/O context as its opaque pointer, so it has to outlive the
    // writer.
    CaptureOutput& output_;
    std::unique_ptr<AVFormatContext, FormatFree> format_;
    std::unique_ptr<AVCodecContext, CodecFree> video_;
    std::unique_ptr<AVCodecContext, CodecFree> audio_;
    std::unique_ptr<AVPacket, PacketFree> packet_;
};

}  // namespace

// Replays the log on a fixed clock. Sound and pictures are made in turn, whichever is behind in
// time, until both reach the end; the time for the final hold is added to both.
bool render_video(const FrameLog& log, const std::array<Rgb, 16>& palette,
                  const std::vector<ToneChange>& tones, std::uint64_t end_ms, int scale, int volume,
                  CaptureOutput& output) {
    const std::string extension = output.file().extension().string();
    // 4:2:0 colour is shared by two by two pixels: whole blocks of two keep it to one colour.
    if (extension == ".mp4" && scale % 2 != 0) scale *= 2;
    const std::uint64_t length_ms = end_ms + kFinalHoldMs;
    av().av_log_set_level(AV_LOG_ERROR);
    VideoWriter writer(output);
    if (!writer.open(extension, kScreenWidth * scale, kScreenHeight * scale)) return false;

    std::unique_ptr<AVFrame, FrameFree> picture(av().av_frame_alloc());
    picture->format = writer.video()->pix_fmt;
    picture->width = writer.video()->width;
    picture->height = writer.video()->height;
    std::unique_ptr<AVFrame, FrameFree> sound(av().av_frame_alloc());
    AVCodecContext* audio = writer.audio();
    // Encoders with a fixed frame size need just that many samples; 0 means any number will do.
    const int per_frame = audio->frame_size > 0 ? audio->frame_size : 1024;
    sound->format = audio->sample_fmt;
    sound->nb_samples = per_frame;
    sound->sample_rate = kRate;
    av().av_channel_layout_copy(&sound->ch_layout, &audio->ch_layout);
    // Format and size have to be set before this, since they determine how much is allocated.
    if (av().av_frame_get_buffer(picture.get(), 0) < 0 ||
        av().av_frame_get_buffer(sound.get(), 0) < 0) {
        return output.refuse("no memory for a frame");
    }

    // Rounded up, so that a last part of a picture still gets one: 1000 ms make 60 pictures, 1001
    // ms make 61.
    const std::uint64_t pictures = (length_ms * kFps + 999) / 1000;
    const std::uint64_t samples_total = length_ms * SpeakerTrack::kPerMs;
    SpeakerTrack track(tones, volume);
    std::vector<std::int16_t> samples(static_cast<std::size_t>(per_frame));
    // The screen rebuilt from the log. Logged frames hold only what changed, so they have to be
    // laid over it in order, none left out.
    std::vector<std::uint8_t> screen(static_cast<std::size_t>(kScreenWidth) * kScreenHeight, 0);
    const std::vector<LoggedFrame>& frames = log.frames();
    std::size_t next_frame = 0;
    // No count of frames equals this start value, so the first picture is painted even when no
    // logged frame is due yet.
    std::uint64_t painted = ~0ull;  // the last logged frame painted
    CaptureProgress progress("frame");
    std::uint64_t n = 0, sent = 0;
    while (n < pictures || sent < samples_total) {
        // The stream that is behind goes first, so that the two interleave.
        const bool video_next = n < pictures && (sent >= samples_total || n * kRate < sent * kFps);
        // The test compares n / kFps with sent / kRate, multiplied out to stay in whole numbers. A
        // tie goes to the sound, so the file begins with a sound frame.
        if (video_next) {
            // Pictures 1, 2 and 3 stand at 16, 33 and 50 ms. A frame logged at 17 ms therefore
            // first shows in picture 2; several due at once are all applied, and only their result
            // is seen.
            const std::uint64_t at_ms = n * 1000 / kFps;
            while (next_frame < frames.size() && frames[next_frame].at_ms <= at_ms) {
                const LoggedFrame& f = frames[next_frame++];
                for (int y = 0; y < f.height; ++y) {
                    std::memcpy(
                        screen.data() + static_cast<std::size_t>(f.y + y) * kScreenWidth + f.x,
                        f.indices.data() + static_cast<std::size_t>(y) * f.width,
                        static_cast<std::size_t>(f.width));
                }
            }
            // An unchanged screen is sent again without painting; only its timestamp moves on.
            if (painted != next_frame) {
                // The encoder may still hold the buffer of the picture sent before. This gives the
                // frame its own copy then, so that painting cannot alter a picture waiting to be
                // encoded.
                if (av().av_frame_make_writable(picture.get()) < 0)
                    return output.refuse("no memory");
                paint(screen, palette, scale, picture.get());
                painted = next_frame;
            }
            picture->pts = static_cast<std::int64_t>(n);
            if (!writer.send(0, picture.get())) return false;
            ++n;
            progress.report(n, pictures);
        } else {
            const auto count =
                static_cast<int>(std::min<std::uint64_t>(per_frame, samples_total - sent));
            if (av().av_frame_make_writable(sound.get()) < 0) return output.refuse("no memory");
            // Clears what the last round left, so that a short last frame is padded with silence.
            std::fill(samples.begin(), samples.end(), 0);
            track.fill(samples.data(), static_cast<std::size_t>(count));
            // Scales to -1..1: -32768 becomes -1.0 and 16384 becomes 0.5.
            if (sound->format == AV_SAMPLE_FMT_FLTP) {
                auto* out = reinterpret_cast<float*>(sound->data[0]);
                for (int i = 0; i < per_frame; ++i)
                    out[i] = samples[static_cast<std::size_t>(i)] / 32768.0f;
            } else {
                std::memcpy(sound->data[0], samples.data(), samples.size() * 2);
            }
            // The last frame may be short where the encoder allows it.
            sound->nb_samples =
                (audio->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) ? count : per_frame;
            // Sound timestamps count samples, matching the encoder's time base of 1 / kRate.
            sound->pts = static_cast<std::int64_t>(sent);
            if (!writer.send(1, sound.get())) return false;
            sent += static_cast<std::uint64_t>(count);
        }
    }
    // Both encoders have to be drained before the trailer is written, as they may still hold
    // frames. The first failure skips the rest.
    return writer.send(0, nullptr) && writer.send(1, nullptr) && writer.close();
}

}  // namespace pc
