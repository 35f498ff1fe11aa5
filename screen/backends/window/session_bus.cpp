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

}  // namespace

bool bus_launch_fails(const char* address, const char* runtime_dir, std::string_view search_path) {
    if (address) return false;  // even an empty one: D-Bus tries it, and only it
    if (runtime_dir && *runtime_dir &&
        access((std::string(runtime_dir) + "/bus").c_str(), F_OK) == 0) {
        return false;
    }
    for (;;) {
        const std::size_t end = search_path.find(':');
        std::string dir(search_path.substr(0, end));
        if (dir.empty()) dir = ".";
        if (access((dir + "/dbus-launch").c_str(), X_OK) == 0) return false;
        if (end == std::string_view::npos) return true;
        search_path.remove_prefix(end + 1);
    }
}

NoBusLaunch::NoBusLaunch() {
    const char* path = std::getenv("PATH");
    const std::string search =
        std::string(kBusBinDir) + ":" + std::string(path ? std::string_view(path) : kDefaultPath);
    if (!bus_launch_fails(std::getenv(kAddress), std::getenv("XDG_RUNTIME_DIR"), search)) return;
    // An address of no known kind: D-Bus answers "bad address" without a try.
    set_ = setenv(kAddress, "none:", 1) == 0;
}

NoBusLaunch::~NoBusLaunch() {
    if (set_) unsetenv(kAddress);
}

}  // namespace pc
