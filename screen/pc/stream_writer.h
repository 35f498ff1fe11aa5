// The host's writes of a file written anew, made by a thread of their own one buffer behind the
// program: the program fills its next buffer while the host copies the last one in. Internal to
// the screen layer.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

namespace pc {

class StreamWriter {
public:
    // A writer for `fd`; null where the host runs no threads, and the stream then writes itself.
    static std::unique_ptr<StreamWriter> start(int fd);

    explicit StreamWriter(int fd);
    StreamWriter(const StreamWriter&) = delete;
    StreamWriter& operator=(const StreamWriter&) = delete;
    // Waits for the write at work.
    ~StreamWriter();

    // Waits until the bytes handed over last are written, then hands over `bytes` at `data`,
    // which stay untouched until the next hand_over or finish. False when a write failed, then
    // or before; nothing more is written after that.
    bool hand_over(const unsigned char* data, std::size_t bytes);
    // Waits until everything handed over is written; false when any of it failed.
    bool finish();

private:
    void run();

    int fd_;
    std::mutex mutex_;
    std::condition_variable changed_;
    const unsigned char* data_ = nullptr;
    std::size_t bytes_ = 0;  // handed over and not yet written
    bool failed_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace pc
