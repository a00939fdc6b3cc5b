/*
 * Measures the UTF-8 character at the front of a string, choosing its length from the lead byte
 * and then checking the rest, and encodes a code point without checking it.
 */
#include "text/utf8.h"

std::size_t utf8_length(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const auto in = [](unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; };
  if (s.empty()) return 0;
  std::size_t n;
  // Only the second byte's range varies: the raised lower bounds after E0 and F0 shut out overlong
  // forms, the lowered upper bounds after ED and F4 shut out surrogates and values past U+10FFFF.
  unsigned char lo = 0x80, hi = 0xBF;  // the second byte's range
  const unsigned char c = b(0);
  if (c < 0x80) return 1;
  if (in(c, 0xC2, 0xDF)) n = 2;
  else if (in(c, 0xE0, 0xEF)) n = 3, lo = c == 0xE0 ? 0xA0 : 0x80, hi = c == 0xED ? 0x9F : 0xBF;
  else if (in(c, 0xF0, 0xF4)) n = 4, lo = c == 0xF0 ? 0x90 : 0x80, hi = c == 0xF4 ? 0x8F : 0xBF;
  else return 0;
  // The size test comes first, so b(1) never reads past a cut-off character.
  if (s.size() < n || !in(b(1), lo, hi)) return 0;
  for (std::size_t i = 2; i < n; ++i)
    if (!in(b(i), 0x80, 0xBF)) return 0;
  return n;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // U+20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}
