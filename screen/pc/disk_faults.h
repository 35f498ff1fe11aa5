// Test hooks of the disk services: a disk that fills up or stops opening files, for tests of
// what the programs do when a write fails half-way or a file cannot be opened again.
// Internal: the programs never include it.
#pragma once

#include <optional>

namespace pc::testing {

// From now on the running machine's disk takes `bytes` more bytes of writes in all, across
// every stream, then refuses writes as a full disk does: the bytes that still fit are written,
// the write that did not fit reports fewer items, and that stream's flush and close fail.
// nullopt lifts the limit. A machine boots without one.
void set_write_failure_after(std::optional<long long> bytes);

// From now on the running machine's disk lets `opens` more files be opened, then refuses every
// open as a failing disk does. nullopt lifts the limit. A machine boots without one.
void set_open_failure_after(std::optional<int> opens);

// The limit for the length of a scope.
class FullDisk {
  public:
    explicit FullDisk(long long bytes) { set_write_failure_after(bytes); }
    ~FullDisk() { set_write_failure_after(std::nullopt); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

}  // namespace pc::testing
