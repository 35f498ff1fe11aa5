// Typed characters as the PC knows them: Unicode turned into code page 437.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pc {

// The code page 437 code of Unicode character `ch`; false when the code page lacks it.
bool to_code_page_437(char32_t ch, std::uint8_t& code);

// The character of `utf8` at `at`, which moves past it; 0xFFFFFFFF for a malformed sequence,
// which is skipped.
char32_t next_utf8_character(std::string_view utf8, std::size_t& at);

}  // namespace pc
