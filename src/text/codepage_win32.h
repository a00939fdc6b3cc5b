// UTF-16, the text of Windows' W calls, from and to the program's Text
// (GB18030) and UTF-8, without a detour through a third form.
#pragma once

#include <string>
#include <string_view>

#include "text/text.h"

// Bytes that are not valid GB18030 become U+FFFD, one per undecodable byte.
std::wstring text_to_wide(const Text& text);
// A lone surrogate becomes U+FFFD; the text is cut at a zero, which Text cannot hold.
Text wide_to_text(std::wstring_view wide);
// Strict UTF-8: a byte that does not start a valid sequence becomes one U+FFFD.
std::wstring utf8_to_wide(std::string_view utf8);
// A lone surrogate becomes U+FFFD.
std::string wide_to_utf8(std::wstring_view wide);
