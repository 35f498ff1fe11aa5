// Test hooks of the disk services: a disk that fills up, stops opening files or kills the
// program at a given write, for tests of what the programs do when a write fails half-way, a
// file cannot be opened again, or the power goes.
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

// From now on the `change`-th change the running machine's disk makes to the host (each write
// of buffered bytes, a file taking its name, a cut, a new or removed file or folder) kills the
// process with SIGKILL before it is made; a write gets half of its bytes out first. nullopt
// lifts it. For tests that kill a program at each of its writes, in a process of their own.
void kill_at_disk_change(std::optional<long long> change);

// The limit for the length of a scope.
class FullDisk {
  public:
    explicit FullDisk(long long bytes) { set_write_failure_after(bytes); }
    ~FullDisk() { set_write_failure_after(std::nullopt); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

}  // namespace pc::testing
