// The class (X11) and app id (Wayland) of every program's window.
#pragma once

#include <optional>
#include <string>

namespace pc {

// While it lives, SDL's video start gives windows the class and app id "dorvalen", the desktop
// entry's StartupWMClass. SDL takes them only from the environment; they are taken away again
// at the end, so the environment list the programs read stays the host's.
class WindowClass {
  public:
    WindowClass();
    ~WindowClass();
    WindowClass(const WindowClass&) = delete;
    WindowClass& operator=(const WindowClass&) = delete;

  private:
    std::optional<std::string> before_[2];
};

}  // namespace pc
