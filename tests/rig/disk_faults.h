// The disk's faults as tests ask for them: a disk that fills up or stops opening files, for
// tests of what the programs do when a write fails half-way or a file cannot be opened again.
#pragma once

#include <optional>

#include "pc/disk_limits.h"

namespace pc::testing {

// The running machine's disk takes `bytes` more bytes of writes, then is full (nullopt: no
// limit); see pc::limit_disk_room.
inline void set_write_failure_after(std::optional<long long> bytes) { limit_disk_room(bytes); }

// The running machine's disk opens `opens` more files, then refuses (nullopt: no limit).
inline void set_open_failure_after(std::optional<int> opens) { limit_disk_opens(opens); }

// The `change`-th change of the running machine's disk kills the process (nullopt: none); see
// pc::cut_power_at_disk_change.
inline void kill_at_disk_change(std::optional<long long> change) {
    cut_power_at_disk_change(change);
}

// The running machine's opens wait `patience` for a lock another writer holds (nullopt: the
// default); see pc::limit_lock_patience.
inline void set_lock_patience(std::optional<std::chrono::milliseconds> patience) {
    limit_lock_patience(patience);
}

// The limit for the length of a scope.
class FullDisk {
  public:
    explicit FullDisk(long long bytes) { set_write_failure_after(bytes); }
    ~FullDisk() { set_write_failure_after(std::nullopt); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
};

}  // namespace pc::testing
