// Where a capture goes: a file that takes its name only once it is whole (a failed capture
// leaves nothing under it), and the progress line a terminal shows while it is rendered.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace pc {

class AtomicFile;

class CaptureOutput {
  public:
    // Opens `file` to be written; `error` says why when it cannot be (see ok()).
    explicit CaptureOutput(std::filesystem::path file);
    ~CaptureOutput();
    CaptureOutput(const CaptureOutput&) = delete;
    CaptureOutput& operator=(const CaptureOutput&) = delete;

    bool ok() const { return error_.empty(); }
    // Why the file cannot be written, as "OUT cannot be written: why".
    const std::string& error() const { return error_; }
    const std::filesystem::path& file() const { return file_; }

    // False once anything was lost.
    bool write(std::span<const std::uint8_t> bytes);
    // Moves where the next write goes, as lseek does; the new place, or -1.
    std::int64_t seek(std::int64_t offset, int whence);
    // The file takes its name, whole; false when it cannot.
    bool commit();
    // Drops what was written; the name stays as it was.
    void discard();
    // Gives up with `why` (as "OUT cannot be written: why"); always false.
    bool refuse(const std::string& why);

  private:
    void fail(int error_number);

    std::filesystem::path file_;
    std::unique_ptr<AtomicFile> file_out_;
    std::string error_;
};

// "capture: frame 120 of 390, 2 s left" on standard error, rewritten in place, when it is a
// terminal; nothing otherwise.
class CaptureProgress {
  public:
    explicit CaptureProgress(const char* unit);
    ~CaptureProgress();
    void report(std::uint64_t done, std::uint64_t total);

  private:
    const char* unit_;
    bool shown_ = false;
    bool terminal_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point last_;
};

}  // namespace pc
