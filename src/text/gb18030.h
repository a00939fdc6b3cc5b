// The characters of a Text as GB18030 reads it (GBK is its two-byte part),
// and so as a window shows it. One walk for every place that must not cut a
// character in two: the soft number checks, the Windows code-page decoder
// and the reading of pasted people.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

// Bytes of the character at the start of s by its shape alone: 1 for a byte
// below 0x80; 2 for a lead byte (0x81 to 0xFE) and a trail byte (0x40 to 0xFE
// but 0x7F); 4 for lead, digit, lead, digit; 0 when none starts there (0x80,
// 0xFF, a lead byte with no fitting partner, or s empty).
std::size_t gb18030_length(std::string_view s);

// The text cut into characters; a byte that starts none stands alone, as a
// blank after a lead byte does in a hand-edited file.
std::vector<std::string_view> gb18030_characters(std::string_view s);
