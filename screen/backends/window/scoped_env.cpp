/*
 * Sets the variable on construction and keeps its former value, which restore() puts back once, on
 * destruction or before a move assignment.
 */
#include "backends/window/scoped_env.h"

#include <cstdlib>
#include <utility>

namespace pc {

ScopedEnv::ScopedEnv(const char* name, const char* value) {
    const char* old = std::getenv(name);
    std::optional<std::string> before;
    // Copied now, as setenv() may invalidate what `old` points to.
    if (old) before = old;
    // In place when it was set: the list's order stays.
    if (setenv(name, value, 1) != 0) return;
    // Only the pointer is kept: the name's text must last until restore().
    name_ = name;
    before_ = std::move(before);
}

ScopedEnv::~ScopedEnv() { restore(); }

ScopedEnv::ScopedEnv(ScopedEnv&& other) noexcept
    : name_(std::exchange(other.name_, nullptr)), before_(std::move(other.before_)) {}

ScopedEnv& ScopedEnv::operator=(ScopedEnv&& other) noexcept {
    if (this != &other) {
        restore();
        name_ = std::exchange(other.name_, nullptr);
        before_ = std::move(other.before_);
    }
    return *this;
}

void ScopedEnv::restore() {
    if (!name_) return;
    if (before_) {
        setenv(name_, before_->c_str(), 1);
    } else {
        unsetenv(name_);
    }
    name_ = nullptr;
}

}  // namespace pc
