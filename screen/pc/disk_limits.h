// Limits of the running machine's disk: the room it has left and the files it still opens, as a
// nearly full or failing disk has them, and the write at which its power goes. A machine boots
// without either; the test rig sets them (tests/rig/disk_faults.h) to see what the programs do when
// a write or an open fails.
#pragma once

#include <chrono>
#include <optional>

namespace pc {

// From now on the disk takes `bytes` more bytes of writes in all, across every stream, then
// refuses writes as a full disk does: the bytes that still fit are written, the write that did
// not fit reports fewer items, and that stream's flush and close fail. nullopt lifts the limit.
void limit_disk_room(std::optional<long long> bytes);

// From now on the disk lets `opens` more files be opened, then refuses every open as a failing
// disk does. nullopt lifts the limit.
void limit_disk_opens(std::optional<int> opens);

// From now on the `change`-th change the disk makes to the host (each write of buffered bytes,
// a file taking its name, a cut, a new or removed file or folder) kills the process with
// SIGKILL before it is made, as a power loss would; a write gets half of its bytes out first.
// nullopt lifts it. For tests that end a program at each of its writes, in a process apart.
void cut_power_at_disk_change(std::optional<long long> change);

// From now on an open waits `patience` for a lock that another writer holds, instead of what
// the machine booted with (DORVALEN_LOCK_PATIENCE); nullopt puts back the default 5 s. For tests
// of a writer that never lets go, which need not wait out the whole patience.
void limit_lock_patience(std::optional<std::chrono::milliseconds> patience);

}  // namespace pc
