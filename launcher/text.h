// One line of text from its pieces.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace launcher {

// Appends the pieces in order. Also keeps clear of GCC 12's false -Wrestrict at "..." + string.
inline std::string join(std::initializer_list<std::string_view> pieces) {
    std::string text;
    for (std::string_view piece : pieces) text += piece;
    return text;
}

}  // namespace launcher
