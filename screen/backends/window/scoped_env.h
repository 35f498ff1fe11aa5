// One environment variable set for a while: SDL reads some of its settings only from the
// environment, at its start.
#pragma once

#include <optional>
#include <string>

namespace pc {

// While it lives, `name` is `value`; after, it is as it was (set in place or unset again), so
// that the environment list the programs read stays the host's. An empty one sets nothing.
class ScopedEnv {
  public:
    ScopedEnv() = default;
    ScopedEnv(const char* name, const char* value);
    ~ScopedEnv();
    ScopedEnv(ScopedEnv&& other) noexcept;
    ScopedEnv& operator=(ScopedEnv&& other) noexcept;
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    void restore();

    const char* name_ = nullptr;  // null: nothing was set
    std::optional<std::string> before_;
};

}  // namespace pc
