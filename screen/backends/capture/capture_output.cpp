#include "backends/capture/capture_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "disk/disk_stream.h"

namespace pc {

CaptureOutput::CaptureOutput(std::filesystem::path file) : file_(std::move(file)) {
    errno = 0;
    stream_ = open_host_stream(file_, HostStream::Mode::Replace, nullptr);
    if (!stream_) fail(errno == 0 ? EISDIR : errno);
}

CaptureOutput::~CaptureOutput() { discard(); }

void CaptureOutput::fail(int error_number) {
    if (error_.empty())
        error_ = file_.string() + " cannot be written: " + std::strerror(error_number);
    discard();
}

bool CaptureOutput::write(std::span<const std::uint8_t> bytes) {
    if (!stream_) return false;
    errno = 0;
    if (!write_direct(*stream_, bytes.data(), bytes.size())) {
        fail(errno == 0 ? EIO : errno);
        return false;
    }
    return true;
}

std::int64_t CaptureOutput::seek(std::int64_t offset, int whence) {
    if (!stream_ || !drain(*stream_)) return -1;
    return ::lseek(stream_->fd, static_cast<off_t>(offset), whence);
}

bool CaptureOutput::commit() {
    if (!stream_) return false;
    errno = 0;
    const bool whole = close_host_stream(*stream_) == 0;
    stream_.reset();
    if (!whole) fail(errno == 0 ? EIO : errno);
    return whole;
}

void CaptureOutput::discard() { stream_.reset(); }

bool CaptureOutput::refuse(const std::string& why) {
    if (error_.empty()) error_ = file_.string() + " cannot be written: " + why;
    discard();
    return false;
}

CaptureProgress::CaptureProgress(const char* unit)
    : unit_(unit),
      terminal_(isatty(STDERR_FILENO) == 1),
      start_(std::chrono::steady_clock::now()),
      last_(start_) {}

CaptureProgress::~CaptureProgress() {
    if (shown_) std::fputs("\r\033[K", stderr);
}

void CaptureProgress::report(std::uint64_t done, std::uint64_t total) {
    if (!terminal_ || done == 0) return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const double spent = std::chrono::duration<double>(now - start_).count();
    const double left = spent / static_cast<double>(done) * static_cast<double>(total - done);
    std::fprintf(stderr, "\r\033[Kcapture: %s %llu of %llu, %.0f s left", unit_,
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                 left);
    std::fflush(stderr);
    shown_ = true;
}

}  // namespace pc
