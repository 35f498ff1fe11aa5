// Limits of the running machine's disk: the room it has left and the files it still opens, as a
// nearly full or failing disk has them. A machine boots without either; the test rig sets them
// (tests/rig/disk_faults.h) to see what the programs do when a write or an open fails.
#pragma once

#include <optional>

namespace pc {

// From now on the disk takes `bytes` more bytes of writes in all, across every stream, then
// refuses writes as a full disk does: the bytes that still fit are written, the write that did
// not fit reports fewer items, and that stream's flush and close fail. nullopt lifts the limit.
void limit_disk_room(std::optional<long long> bytes);

// From now on the disk lets `opens` more files be opened, then refuses every open as a failing
// disk does. nullopt lifts the limit.
void limit_disk_opens(std::optional<int> opens);

}  // namespace pc
