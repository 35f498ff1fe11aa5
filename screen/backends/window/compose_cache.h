// The compose table of the X input method, kept between starts.
#pragma once

#include <filesystem>

#include "backends/window/scoped_env.h"

namespace pc {

// What decides where the compose table is kept: the environment's XCOMPOSECACHE,
// XDG_CACHE_HOME and HOME (each may be null), and whether the process runs as root or with
// ids other than its real ones, for which the X library keeps no table of its own.
struct ComposeCacheHost {
    const char* cache_env = nullptr;
    const char* cache_home = nullptr;
    const char* home = nullptr;
    bool privileged = false;
};

// The folder the X library is to keep its compose table in: the programs' own, under the
// user's cache folder. Empty where the library keeps one without being told (XCOMPOSECACHE is
// set, the system's folder `system_folder` or the user's ~/.compose-cache is there) or keeps
// none (a privileged process, no absolute home).
std::filesystem::path compose_cache_folder(const ComposeCacheHost& host,
                                           const std::filesystem::path& system_folder);

// Makes `folder` and the folders above it that are missing, each for the user alone (the
// library takes no table from a folder that others may write to); false where it cannot.
bool make_private_folder(const std::filesystem::path& folder);

// While it lives, SDL's start finds the compose table the X input method built at an earlier
// start, instead of reading the locale's Compose file anew (some 10 ms of the start's CPU):
// the library's own cache, in the folder above, made where missing. The library checks what
// it reads against the Compose file and builds it anew once a day. Where no folder can be
// made, the start reads the file as before.
class ComposeCache {
  public:
    ComposeCache();

  private:
    ScopedEnv cache_;
};

}  // namespace pc
