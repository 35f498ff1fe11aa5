// The streams behind disk.h: a host file descriptor and a buffer of their own, the host's
// advisory locks around every change of a file, and files made whole before they take their
// name. Internal to the screen layer.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <future>
#include <memory>
#include <optional>
#include <vector>

#include "disk/atomic_file.h"
#include "screen/disk.h"

// A stream's buffer, on a page boundary of its own: the host copies whole pages into it fastest.
class StreamBuffer {
  public:
    void allocate(std::size_t bytes) {
        storage_.resize(bytes + kPage);
        const auto at = reinterpret_cast<std::uintptr_t>(storage_.data());
        data_ = storage_.data() + ((kPage - at % kPage) % kPage);
        size_ = bytes;
    }
    unsigned char* data() { return data_; }
    std::size_t size() const { return size_; }
    unsigned char& operator[](std::size_t at) { return data_[at]; }

  private:
    static constexpr std::size_t kPage = 4096;
    std::vector<unsigned char> storage_;
    unsigned char* data_ = nullptr;
    std::size_t size_ = 0;
};

namespace pc {

// The disk's limits (pc/disk_limits.h), which the running machine keeps and hands to each
// stream it opens; a stream without them meets none.
struct DiskFaults {
    std::optional<long long> write_budget;  // bytes the disk still takes
    std::optional<int> open_budget;         // opens it still allows
    std::optional<long long> kill_at_step;  // host changes left before the process is killed
    std::optional<std::chrono::milliseconds> lock_patience;  // instead of the default
};
// One change of the host's disk (a write, a rename, a new folder...) is about to be made:
// counts it for the kill hook of `faults`, which kills the process here when its count runs
// out. With `data`, half of those bytes reach the file first, as with a kill in the middle of a
// write.
void disk_step(DiskFaults* faults, int fd = -1, const unsigned char* data = nullptr,
               std::size_t bytes = 0);

// What a handle shows of its stream (disk.h): the buffer, and the part of it to read or to write.
// It outlives its stream, and holds nothing once the stream has ended.
struct StreamWindow : DosFile {
    StreamWindow() = default;
};

struct HostStream {
    enum class Mode {
        Read,     // "rb": reads what the file held when it was opened, and no further
        Replace,  // "wb": writes a file without a name, which takes the target's at close
        Append,   // "ab": every write at the end, under an exclusive lock for its whole life
    };

    int fd = -1;
    Mode mode = Mode::Read;
    std::filesystem::path host;  // the name the stream stands for
    // A program file made on the drive must be runnable on the host once it is complete.
    bool grant_run = false;
    DiskFaults* faults = nullptr;  // the limits its writes and changes meet
    // A write was refused by the test hook's full disk: flush and close report the loss.
    bool refused = false;
    bool failed = false;  // a host read or write failed
    bool at_end = false;  // a read has met the end
    // Replace: the new file, which takes the target's name at a close that succeeds.
    AtomicFile replacement;
    // Read: bytes of the file this stream may still take from the host.
    long long readable = 0;
    // Replace: bytes sent to the host since the last flush began, and the flush at work (true
    // when it succeeded), which takes the file to the disk while the program writes the rest.
    std::size_t unflushed = 0;
    std::future<bool> flushing;

    StreamBuffer buffer;
    // This buffer's window, which the program's handle names.
    StreamWindow& window;

    explicit HostStream(StreamWindow& shown) : window(shown) {}
    HostStream(const HostStream&) = delete;
    HostStream& operator=(const HostStream&) = delete;
    ~HostStream();

    bool writing() const { return mode != Mode::Read; }
};

// Buffers large enough that the host's reads and writes cost little beside the copies in and
// out of them, and small enough that a copy's two stay in the processor's cache together.
constexpr std::size_t kReadBuffer = 256 * 1024;
constexpr std::size_t kWriteBuffer = 64 * 1024;

// Reading: bytes the buffer still holds. Writing: bytes it holds that have still to go.
inline std::size_t held(const HostStream& file) {
    return static_cast<std::size_t>(file.window.get_limit - file.window.get_at);
}
inline std::size_t waiting(const HostStream& file) {
    return static_cast<std::size_t>(file.window.put_at - file.window.bytes);
}

// Opens `host` as a stream of `mode` shown through `window`; null when it cannot (a missing
// file, a folder, a pipe, a lock that stays taken by another writer for longer than the lock
// patience, which sets `busy`), meeting `faults`.
std::unique_ptr<HostStream> open_host_stream(StreamWindow& window,
                                             const std::filesystem::path& host,
                                             HostStream::Mode mode, DiskFaults* faults,
                                             bool* busy = nullptr);

// Refills the buffer of a read stream; false at the end or on a failed read.
bool refill(HostStream& file);
// Reads `bytes` into `out` past the buffer (large reads); the number of bytes read.
std::size_t read_direct(HostStream& file, unsigned char* out, std::size_t bytes);
// Sends what the buffer holds to the host; false when the host refused some of it.
bool drain(HostStream& file);
// Writes `bytes` to the host past the buffer (large writes), after what the buffer holds.
bool write_direct(HostStream& file, const unsigned char* data, std::size_t bytes);
// Drain, then fsync; false when anything was lost.
bool sync_stream(HostStream& file);
// Shortens the file; what the buffer held goes first, as far as the host takes it.
bool truncate_stream(HostStream& file, long long length);
// Length of the file, with what the buffer holds; -1 when it cannot be told.
long long stream_length(HostStream& file);
// Ends the stream: a "wb" stream's file takes its name (fsync of the file, rename, fsync of
// the folder); 0, or -1 when anything written was lost (a "wb" target then stays as it was).
int close_host_stream(HostStream& file);
// Ends the stream without naming what a "wb" stream wrote; the target stays as it was.
void discard_host_stream(HostStream& file);

}  // namespace pc
