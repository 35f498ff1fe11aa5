#include "backends/window/compose_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

namespace pc {

namespace {

constexpr const char* kCacheEnv = "XCOMPOSECACHE";
// The folder the X library reads tables from before any of the user's, and the user's own.
constexpr const char* kSystemFolder = "/var/cache/libx11/compose";
constexpr const char* kHomeFolder = ".compose-cache";

bool is_folder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

}  // namespace

bool make_private_folder(const std::filesystem::path& folder) {
    if (is_folder(folder)) return true;
    if (folder.has_parent_path() && folder.parent_path() != folder &&
        !make_private_folder(folder.parent_path())) {
        return false;
    }
    // Another start may have made it meanwhile.
    return mkdir(folder.c_str(), 0700) == 0 || (errno == EEXIST && is_folder(folder));
}

std::filesystem::path compose_cache_folder(const ComposeCacheHost& host,
                                           const std::filesystem::path& system_folder) {
    // Even an empty XCOMPOSECACHE is the user's word: the library keeps no table then.
    if (host.privileged || host.cache_env) return {};
    if (is_folder(system_folder)) return {};
    // A relative HOME would put the folder wherever the program starts (the drive's folders).
    const bool home = host.home && std::filesystem::path(host.home).is_absolute();
    if (home && is_folder(std::filesystem::path(host.home) / kHomeFolder)) return {};
    // A relative XDG_CACHE_HOME is to be ignored, as the base directory rules say.
    if (host.cache_home && *host.cache_home &&
        std::filesystem::path(host.cache_home).is_absolute()) {
        return std::filesystem::path(host.cache_home) / "dorvalen/compose";
    }
    if (home) return std::filesystem::path(host.home) / ".cache/dorvalen/compose";
    return {};
}

ComposeCache::ComposeCache() {
    ComposeCacheHost host;
    host.cache_env = std::getenv(kCacheEnv);
    host.cache_home = std::getenv("XDG_CACHE_HOME");
    host.home = std::getenv("HOME");
    host.privileged = geteuid() == 0 || geteuid() != getuid() || getegid() != getgid();
    const std::filesystem::path folder = compose_cache_folder(host, kSystemFolder);
    if (folder.empty() || !make_private_folder(folder)) return;
    cache_ = ScopedEnv(kCacheEnv, folder.c_str());
}

}  // namespace pc
