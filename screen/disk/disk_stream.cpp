// Host files behind the PC's streams. Every change of a file that others may read or append to
// happens under both kinds of the host's advisory lock (flock and an open-file record lock), so
// that any well-behaved writer, whichever kind it takes, is kept out; a file written anew is
// made whole under no name and only then takes its target's.
#include "disk/disk_stream.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>

namespace pc {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Open-file record locks belong to the open file, as flock's do; where the host has only the
// classic kind, that one keeps the same writers out, held by the process.
#ifdef F_OFD_SETLK
constexpr int kSetRecordLock = F_OFD_SETLK;
#else
constexpr int kSetRecordLock = F_SETLK;
#endif

// How long an open waits for a lock held by another writer before it fails, unless a test
// lowers it (disk_limits.h).
constexpr std::chrono::milliseconds kLockPatience = 5s;

// The part of a file written anew that goes to the disk while the next is written.
constexpr std::size_t kFlushEvery = 1024 * 1024;

enum class Lock { Taken, Busy, Unsupported };

Lock try_flock(int fd, bool exclusive) {
    for (;;) {
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) return Lock::Taken;
        if (errno != EINTR) return errno == EWOULDBLOCK ? Lock::Busy : Lock::Unsupported;
    }
}

Lock try_record_lock(int fd, bool exclusive) {
    struct flock whole {};
    whole.l_type = exclusive ? F_WRLCK : F_RDLCK;
    whole.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, kSetRecordLock, &whole) == 0) return Lock::Taken;
        if (errno != EINTR) {
            return errno == EAGAIN || errno == EACCES ? Lock::Busy : Lock::Unsupported;
        }
    }
}

void unlock(int fd) {
    ::flock(fd, LOCK_UN);
    struct flock whole {};
    whole.l_type = F_UNLCK;
    whole.l_whence = SEEK_SET;
    ::fcntl(fd, kSetRecordLock, &whole);
}

// Both locks, or none after kLockPatience. A file system that knows no locks of a kind cannot
// be locked by anyone else either, so that kind is passed over. One lock is never held while
// waiting for the other, so writers that take them in the other order cannot stall us.
bool lock_both(int fd, bool exclusive, const DiskFaults* faults) {
    const auto patience = faults && faults->lock_patience ? *faults->lock_patience : kLockPatience;
    const auto deadline = std::chrono::steady_clock::now() + patience;
    auto pause = 1ms;
    for (;;) {
        Lock first = try_flock(fd, exclusive);
        if (first != Lock::Busy) {
            if (try_record_lock(fd, exclusive) != Lock::Busy) return true;
            if (first == Lock::Taken) ::flock(fd, LOCK_UN);
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) return false;
        std::this_thread::sleep_for(
            std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, 20ms);
    }
}

// A regular file opened with `flags`; -1 for anything else. Non-blocking only for the open
// itself, so that a pipe on the drive cannot hang the PC.
int open_regular(const fs::path& host, int flags) {
    int fd = ::open(host.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

mode_t current_umask() {
    mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Readers take the length that the file had between two changes, under a shared lock, and
// read no further: a store beside them is then seen whole or not at all. The lock is not kept,
// so a reader that pages slowly through a list never holds a writer up.
bool open_read(HostStream& file, bool& busy) {
    file.fd = open_regular(file.host, O_RDONLY);
    if (file.fd < 0) return false;
    if (!lock_both(file.fd, false, file.faults)) {
        busy = true;
        return false;
    }
    struct stat info {};
    bool measured = ::fstat(file.fd, &info) == 0;
    unlock(file.fd);
    file.readable = measured ? info.st_size : 0;
    return measured;
}

bool same_file(int fd, const fs::path& host) {
    struct stat open_one {
    }, named{};
    return ::fstat(fd, &open_one) == 0 && ::stat(host.c_str(), &named) == 0 &&
           open_one.st_dev == named.st_dev && open_one.st_ino == named.st_ino;
}

// An appending stream holds its locks until it is closed, so that measuring the file, cutting
// a torn tail, appending and cutting a failed append back are one change for everyone else.
bool open_append(HostStream& file, bool& busy) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        file.fd = open_regular(file.host, O_WRONLY | O_CREAT | O_APPEND);
        if (file.fd < 0) return false;
        if (!lock_both(file.fd, true, file.faults)) {
            busy = true;
            return false;
        }
        // While we waited the name may have passed to a new file: lock that one instead.
        if (same_file(file.fd, file.host)) return true;
        ::close(file.fd);
        file.fd = -1;
    }
    return false;
}

// The file is written under no name and takes the target's at a close that succeeds.
bool open_replace(HostStream& file) {
    if (!file.replacement.begin(file.host)) return false;
    // The drive let a link through, so it stays inside it: the file is written where it leads.
    file.host = file.replacement.target();
    file.fd = file.replacement.fd();
    return true;
}

ssize_t write_some(HostStream& file, const unsigned char* data, std::size_t bytes) {
    for (;;) {
        disk_step(file.faults, file.fd, data, bytes);
        ssize_t done = ::write(file.fd, data, bytes);
        if (done >= 0 || errno != EINTR) return done;
    }
}

bool write_all(HostStream& file, const unsigned char* data, std::size_t bytes) {
    while (bytes > 0) {
        ssize_t done = write_some(file, data, bytes);
        if (done <= 0) {
            file.failed = true;
            return false;
        }
        data += done;
        bytes -= static_cast<std::size_t>(done);
    }
    return true;
}

ssize_t read_some(HostStream& file, unsigned char* out, std::size_t bytes) {
    if (static_cast<unsigned long long>(file.readable) < bytes) {
        bytes = static_cast<std::size_t>(file.readable);
    }
    if (bytes == 0) return 0;
    for (;;) {
        ssize_t got = ::read(file.fd, out, bytes);
        if (got > 0) file.readable -= got;
        if (got >= 0 || errno != EINTR) return got;
    }
}

bool flush_to_disk(int fd, int (*flush)(int)) {
    while (flush(fd) != 0) {
        if (errno != EINTR) return false;
    }
    return true;
}

// Waits for the flush at work, if there is one; false when it failed, and the stream has then
// lost its data.
bool finish_flush(HostStream& file) {
    if (!file.flushing.valid()) return true;
    if (file.flushing.get()) return true;
    file.failed = true;
    return false;
}

// A large file goes to the disk in parts, each while the program writes the next, so that the
// flush at its close waits for the last part only: the host's disk may take nearly as long to
// store a file as the program takes to write it. A part still at work when the next is due
// simply grows; where the host runs no threads (the browser), each part is flushed at once.
void flush_in_background(HostStream& file) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__)
    // Linux sends the part on its way without a thread and without waiting for the disk or
    // committing the file system's journal for it, as a flush of its own would: the flush at
    // the close still waits for every byte, and commits once.
    if (!file.flushing.valid() && ::sync_file_range(file.fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0) {
        file.unflushed = 0;
        return;
    }
#endif
    if (file.flushing.valid() &&
        file.flushing.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        return;
    }
    if (!finish_flush(file)) return;
    file.unflushed = 0;
#ifndef __EMSCRIPTEN__
    try {
        file.flushing = std::async(std::launch::async, flush_to_disk, file.fd, ::fdatasync);
        return;
    } catch (const std::system_error&) {
        // No thread to be had: flushed here.
    }
#endif
    if (!flush_to_disk(file.fd, ::fdatasync)) file.failed = true;
}

void grant_run_permission(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return;
    ::fchmod(fd, (info.st_mode & 07777) | (0111 & ~current_umask()));
}

}  // namespace

std::unique_ptr<HostStream> open_host_stream(StreamWindow& window, const fs::path& host,
                                             HostStream::Mode mode, DiskFaults* faults,
                                             bool* busy) {
    auto file = std::make_unique<HostStream>(window);
    file->mode = mode;
    file->host = host;
    file->faults = faults;
    bool held = false;
    bool opened = mode == HostStream::Mode::Read     ? open_read(*file, held)
                  : mode == HostStream::Mode::Append ? open_append(*file, held)
                                                     : open_replace(*file);
    if (busy) *busy = held;
    if (!opened) return nullptr;
    file->buffer.allocate(mode == HostStream::Mode::Read ? kReadBuffer : kWriteBuffer);
    // Empty: nothing held to read, the whole buffer's room to write; a stream of one kind has
    // no window of the other, so the byte calls never take a written byte or fill a read one.
    StreamWindow& shown = file->window;
    shown.bytes = file->buffer.data();
    if (file->writing()) {
        shown.put_at = shown.bytes;
        shown.put_limit = shown.bytes + file->buffer.size();
    } else {
        shown.get_at = shown.get_limit = shown.bytes;
    }
    return file;
}

bool refill(HostStream& file) {
    StreamWindow& shown = file.window;
    shown.get_at = shown.get_limit = file.buffer.data();
    if (file.at_end || file.failed) return false;
    ssize_t got = read_some(file, file.buffer.data(), file.buffer.size());
    if (got <= 0) {
        (got == 0 ? file.at_end : file.failed) = true;
        return false;
    }
    shown.get_limit = shown.get_at + got;
    return true;
}

std::size_t read_direct(HostStream& file, unsigned char* out, std::size_t bytes) {
    std::size_t done = 0;
    while (done < bytes && !file.at_end && !file.failed) {
        ssize_t got = read_some(file, out + done, bytes - done);
        if (got <= 0) {
            (got == 0 ? file.at_end : file.failed) = true;
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return done;
}

bool drain(HostStream& file) {
    const std::size_t bytes = waiting(file);
    // What the host refuses is lost either way; keeping it would only fail again.
    file.window.put_at = file.window.bytes;
    if (!write_all(file, file.window.bytes, bytes)) return false;
    if (file.mode == HostStream::Mode::Replace) {
        file.unflushed += bytes;
        if (file.unflushed >= kFlushEvery) flush_in_background(file);
    }
    return true;
}

bool write_direct(HostStream& file, const unsigned char* data, std::size_t bytes) {
    bool drained = drain(file);
    return write_all(file, data, bytes) && drained;
}

bool sync_stream(HostStream& file) {
    bool drained = drain(file);
    if (!finish_flush(file) || !drained || file.refused || file.failed) return false;
    file.unflushed = 0;
    return flush_to_disk(file.fd, ::fsync);
}

bool truncate_stream(HostStream& file, long long length) {
    drain(file);
    disk_step(file.faults);
    return ::ftruncate(file.fd, static_cast<off_t>(length)) == 0;
}

long long stream_length(HostStream& file) {
    if (file.writing() && !drain(file)) return -1;
    struct stat info {};
    if (::fstat(file.fd, &info) != 0) return -1;
    return info.st_size;
}

int close_host_stream(HostStream& file) {
    if (!file.writing()) {
        ::close(file.fd);
        file.fd = -1;
        return 0;
    }
    // A write that failed earlier lost data even when the last one went through.
    bool whole = drain(file) && !file.refused && !file.failed;
    if (file.grant_run && whole) grant_run_permission(file.fd);
    if (file.mode == HostStream::Mode::Replace) {
        whole = whole && finish_flush(file);
        if (whole) {
            // The file is on the disk before it has the name, and the name before the close
            // reports success.
            disk_step(file.faults);
            whole = file.replacement.commit();
        }
        file.fd = -1;
        discard_host_stream(file);
        return whole ? 0 : -1;
    }
    // Closing the descriptor lets go of both locks.
    ::close(file.fd);
    file.fd = -1;
    return whole ? 0 : -1;
}

void discard_host_stream(HostStream& file) {
    // The descriptor outlives the flush at work on it.
    if (file.flushing.valid()) file.flushing.wait();
    if (file.fd >= 0 && file.fd != file.replacement.fd()) ::close(file.fd);
    file.fd = -1;
    file.replacement.discard();
}

void disk_step(DiskFaults* faults, int fd, const unsigned char* data, std::size_t bytes) {
    if (faults == nullptr) return;
    std::optional<long long>& left = faults->kill_at_step;
    if (!left || --*left > 0) return;
    if (fd >= 0 && bytes > 1) {
        ssize_t half = ::write(fd, data, bytes / 2);
        static_cast<void>(half);
    }
    ::kill(::getpid(), SIGKILL);
}

}  // namespace pc

pc::HostStream::~HostStream() {
    // The handle outlives the buffer: it is left with nothing to take and no room.
    window = StreamWindow{};
    pc::discard_host_stream(*this);
}
