// The class (X11) and app id (Wayland) of every program's window.
#pragma once

#include "backends/window/scoped_env.h"

namespace pc {

// While it lives, SDL's video start gives windows the class and app id "dorvalen", the desktop
// entry's StartupWMClass. SDL takes them only from the environment.
class WindowClass {
  public:
    WindowClass();

  private:
    ScopedEnv x11_, wayland_;
};

}  // namespace pc
