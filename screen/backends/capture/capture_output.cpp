/*
 * Writes a capture's bytes through an AtomicFile and keeps the reason when that fails. The pointer
 * file_out_ is also the state: it is set while the file is open and null after a commit, a discard
 * or a failure, and from then on write(), seek() and commit() refuse. CaptureProgress is
 * independent of this and draws an estimate on the terminal.
 */
#include "backends/capture/capture_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "disk/atomic_file.h"

namespace pc {

CaptureOutput::CaptureOutput(std::filesystem::path file) : file_(std::move(file)) {
    file_out_ = std::make_unique<AtomicFile>();
    errno = 0;
    if (std::filesystem::is_directory(file_)) {
        fail(EISDIR);
    } else if (!file_out_->begin(file_)) {
        fail(errno == 0 ? EIO : errno);
    }
}

CaptureOutput::~CaptureOutput() { discard(); }

void CaptureOutput::fail(int error_number) {
    // The first reason wins; what fails later as a consequence does not replace it.
    if (error_.empty())
        error_ = file_.string() + " cannot be written: " + std::strerror(error_number);
    discard();
}

bool CaptureOutput::write(std::span<const std::uint8_t> bytes) {
    if (!file_out_) return false;
    const std::uint8_t* data = bytes.data();
    std::size_t left = bytes.size();
    // The system may take only part of the bytes: if 4096 of 10000 are taken, the loop goes on
    // with the remaining 5904.
    while (left > 0) {
        errno = 0;
        const ssize_t done = ::write(file_out_->fd(), data, left);
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            // A write that takes nothing without setting errno counts as a full disk; going on
            // would loop forever.
            fail(errno == 0 ? ENOSPC : errno);
            return false;
        }
        data += done;
        left -= static_cast<std::size_t>(done);
    }
    return true;
}

std::int64_t CaptureOutput::seek(std::int64_t offset, int whence) {
    if (!file_out_) return -1;
    return ::lseek(file_out_->fd(), static_cast<off_t>(offset), whence);
}

bool CaptureOutput::commit() {
    if (!file_out_) return false;
    // Cleared so that an old error is not reported as this one's; a failure that sets none becomes
    // EIO.
    errno = 0;
    const bool whole = file_out_->commit();
    file_out_.reset();
    if (!whole) fail(errno == 0 ? EIO : errno);
    return whole;
}

void CaptureOutput::discard() { file_out_.reset(); }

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
    // The estimate below divides by `done`.
    if (!terminal_ || done == 0) return;
    const auto now = std::chrono::steady_clock::now();
    // last_ begins at the start time, so a render done within 100 ms shows no line at all.
    if (now - last_ < std::chrono::milliseconds(100)) return;
    last_ = now;
    const double spent = std::chrono::duration<double>(now - start_).count();
    // Average time per unit times the units left: 120 of 390 after 1 s gives 1 / 120 * 270, about
    // 2 s. `done` must not exceed `total`, as the subtraction is unsigned.
    const double left = spent / static_cast<double>(done) * static_cast<double>(total - done);
    std::fprintf(stderr, "\r\033[Kcapture: %s %llu of %llu, %.0f s left", unit_,
                 static_cast<unsigned long long>(done), static_cast<unsigned long long>(total),
                 left);
    std::fflush(stderr);
    shown_ = true;
}

}  // namespace pc
