/*
 * Measures the GB18030 character at the front of a text and uses that to cut a whole text into
 * characters.
 */
#include "text/gb18030.h"

namespace {

bool in(unsigned char c, unsigned char lo, unsigned char hi) { return c >= lo && c <= hi; }

}  // namespace

std::size_t gb18030_length(std::string_view s) {
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  if (s.empty()) return 0;
  if (b(0) < 0x80) return 1;
  if (!in(b(0), 0x81, 0xFE) || s.size() < 2) return 0;
  if (in(b(1), 0x40, 0x7E) || in(b(1), 0x80, 0xFE)) return 2;
  if (in(b(1), 0x30, 0x39) && s.size() >= 4 && in(b(2), 0x81, 0xFE) && in(b(3), 0x30, 0x39)) return 4;
  return 0;
}

// The pieces are views into the bytes of s, so those must outlive the result. Joined in order they
// give s again, undecodable bytes included.
std::vector<std::string_view> gb18030_characters(std::string_view s) {
  std::vector<std::string_view> out;
  out.reserve(s.size());
  while (!s.empty()) {
    const std::size_t n = gb18030_length(s);
    const std::size_t step = n == 0 ? 1 : n;
    out.push_back(s.substr(0, step));
    s.remove_prefix(step);
  }
  return out;
}
