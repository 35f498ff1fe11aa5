/*
 * One buffer at a time passes from the program's thread to the writing thread, with bytes_ as the
 * baton: nonzero while a write is pending, zero when the slot is free. hand_over fills the slot,
 * run empties it, and both wait on the same condition variable. A failure sticks and reaches the
 * caller through a later hand_over or finish.
 */
#include "pc/stream_writer.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace pc {

std::unique_ptr<StreamWriter> StreamWriter::start(int fd) {
#ifdef __EMSCRIPTEN__
    static_cast<void>(fd);
    return nullptr;
#else
    try {
        return std::make_unique<StreamWriter>(fd);
    } catch (const std::system_error&) {
        return nullptr;  // no thread to be had: the stream writes itself
    }
#endif
}

// thread_ is declared last, so run starts with the mutex and flags already built.
StreamWriter::StreamWriter(int fd) : fd_(fd), thread_(&StreamWriter::run, this) {}

StreamWriter::~StreamWriter() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

bool StreamWriter::hand_over(const unsigned char* data, std::size_t bytes) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return bytes_ == 0; });
    if (failed_) return false;
    data_ = data;
    bytes_ = bytes;
    lock.unlock();
    changed_.notify_all();
    return true;
}

bool StreamWriter::finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return bytes_ == 0; });
    return !failed_;
}

void StreamWriter::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return bytes_ != 0 || stopping_; });
        // Tested instead of stopping_, so a buffer still pending at destruction is written first.
        if (bytes_ == 0) return;
        const unsigned char* data = data_;
        std::size_t left = bytes_;
        lock.unlock();
        bool written = true;
        while (left > 0) {
            ssize_t done = ::write(fd_, data, left);
            if (done < 0 && errno == EINTR) continue;
            if (done <= 0) {
                written = false;
                break;
            }
            // A short write, say 3000 of 8192 bytes, leaves 5192 for the next turn.
            data += done;
            left -= static_cast<std::size_t>(done);
        }
        lock.lock();
        if (!written) failed_ = true;
        bytes_ = 0;
        changed_.notify_all();
    }
}

}  // namespace pc
