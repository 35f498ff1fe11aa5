#include "backends/window/session_bus.h"

#include <unistd.h>

#include <cstdlib>
#include <string>

namespace pc {

namespace {

constexpr const char* kAddress = "DBUS_SESSION_BUS_ADDRESS";
// D-Bus's own folder, which it tries before the PATH; then the PATH, as execvp walks it (the
// C library's default where none is set).
constexpr std::string_view kBusBinDir = "/usr/bin";
constexpr std::string_view kDefaultPath = "/bin:/usr/bin";

// Whether `dir` (the current folder when empty) holds `name`, with `mode` granted (access()).
bool holds(std::string_view dir, std::string_view name, int mode) {
    std::string path;
    path.reserve(dir.size() + name.size() + 2);
    path.append(dir.empty() ? std::string_view(".") : dir).append("/").append(name);
    return access(path.c_str(), mode) == 0;
}

}  // namespace

bool bus_launch_fails(const char* address, const char* runtime_dir, std::string_view search_path) {
    if (address) return false;  // even an empty one: D-Bus tries it, and only it
    if (runtime_dir && *runtime_dir && holds(runtime_dir, "bus", F_OK)) return false;
    for (;;) {
        const std::size_t end = search_path.find(':');
        if (holds(search_path.substr(0, end), "dbus-launch", X_OK)) return false;
        if (end == std::string_view::npos) return true;
        search_path.remove_prefix(end + 1);
    }
}

NoBusLaunch::NoBusLaunch() {
    const char* path = std::getenv("PATH");
    std::string search(kBusBinDir);
    search.append(":").append(path ? std::string_view(path) : kDefaultPath);
    if (!bus_launch_fails(std::getenv(kAddress), std::getenv("XDG_RUNTIME_DIR"), search)) return;
    // An address of no known kind: D-Bus answers "bad address" without a try.
    address_ = ScopedEnv(kAddress, "none:");
}

}  // namespace pc
