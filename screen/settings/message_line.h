// Message lines that quote what came from outside (a file's lines, its name, a variable): the
// control characters in them are shown, not sent, so that a stray ESC or BEL in a settings
// file or a file name can neither drive the terminal nor break the line in two.
#pragma once

#include <string>
#include <string_view>

namespace pc {

// `text` with every control character (C0, DEL and, in UTF-8, C1) as \xNN; a backslash stays
// as it is, and so do printable bytes beyond ASCII, so that names in UTF-8 read as they are.
inline std::string printable(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    auto escape = [&](unsigned char u) {
        out += "\\x";
        out += kHex[u >> 4];
        out += kHex[u & 15];
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto u = static_cast<unsigned char>(text[i]);
        if (u < 32 || u == 127) {
            escape(u);
        } else if (u == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                   static_cast<unsigned char>(text[i + 1]) < 0xA0) {
            escape(u);
            escape(static_cast<unsigned char>(text[++i]));
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace pc
