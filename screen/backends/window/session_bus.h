// The D-Bus session bus at SDL's start, where no desktop has one to offer.
#pragma once

#include <string_view>

#include "backends/window/scoped_env.h"

namespace pc {

// Whether D-Bus, asked for the session bus, would try to start one with dbus-launch and fail
// for certain: no bus address is set (`address` is null), no bus is in the runtime folder
// (`runtime_dir`, may be null), and no dbus-launch is in any folder of `search_path` (a PATH
// list, where an empty entry is the current folder).
bool bus_launch_fails(const char* address, const char* runtime_dir, std::string_view search_path);

// While it lives, SDL's start asks no session bus that only a failed dbus-launch would answer:
// D-Bus is given an address that it refuses at once, instead of forking a search for the
// program (some milliseconds before the first picture). SDL then goes without the bus, as it
// would after the failed launch. Where a bus or dbus-launch is there, nothing changes.
class NoBusLaunch {
  public:
    NoBusLaunch();

  private:
    ScopedEnv address_;
};

}  // namespace pc
