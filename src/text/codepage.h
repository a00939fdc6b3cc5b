// Conversion between Text (GBK bytes, written as GB18030) and UTF-8, used at
// the edges only: the window, file names on disk and the network.
#pragma once
#include <string>
#include <string_view>
#include "text/text.h"

// Bytes that are not valid GB18030 become U+FFFD, one per undecodable byte.
std::string text_to_utf8(const Text& t);
// Invalid UTF-8 becomes U+FFFD; the text is cut at a zero byte, which Text cannot hold.
Text utf8_to_text(std::string_view utf8);
