// Well-formed UTF-8: no overlong forms, no surrogates, nothing past U+10FFFF.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// Bytes of the well-formed UTF-8 character at the start of s: 1 to 4; 0 when
// none starts there (an invalid byte, or a character cut off at the end).
std::size_t utf8_length(std::string_view s);

// Appends the code point (at most U+10FFFF, no surrogate) as UTF-8.
void append_utf8(std::string& out, char32_t cp);
