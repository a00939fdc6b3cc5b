// The code-page conversion: valid UTF-8 without a zero byte goes to a Text and
// comes back unchanged (the ANSI side is GB18030, which holds every character);
// any bytes either way convert without a crash and give valid UTF-8.
#include "fuzz_input.h"
#include "text/codepage.h"

namespace {

// The 24 private-use characters that GB18030-2005 gave to codes which later
// went to standard characters: the C library's GB18030 has no code for them,
// so each comes back as one U+FFFD.
bool without_code(std::uint32_t cp) {
  static const std::uint32_t kCodes[] = {0xE78D, 0xE78E, 0xE78F, 0xE790, 0xE791, 0xE792, 0xE793, 0xE794,
                                         0xE795, 0xE796, 0xE816, 0xE817, 0xE818, 0xE81E, 0xE826, 0xE82B,
                                         0xE82C, 0xE831, 0xE832, 0xE83B, 0xE843, 0xE854, 0xE855, 0xE864};
  for (std::uint32_t c : kCodes)
    if (c == cp) return true;
  return false;
}

// Strict UTF-8: shortest forms only, no surrogates, nothing above U+10FFFF.
// When expected is given, it gets s with each character of the list above
// replaced by U+FFFD.
bool valid_utf8(std::string_view s, std::string* expected = nullptr) {
  std::size_t i = 0;
  while (i < s.size()) {
    const unsigned char c = s[i];
    std::size_t n;
    std::uint32_t cp;
    if (c < 0x80) {
      if (expected != nullptr) *expected += static_cast<char>(c);
      ++i;
      continue;
    }
    if (c >= 0xC2 && c <= 0xDF) { n = 1; cp = c & 0x1F; }
    else if (c >= 0xE0 && c <= 0xEF) { n = 2; cp = c & 0x0F; }
    else if (c >= 0xF0 && c <= 0xF4) { n = 3; cp = c & 0x07; }
    else return false;
    for (std::size_t k = 1; k <= n; ++k) {
      if (i + k >= s.size()) return false;
      const unsigned char t = s[i + k];
      if ((t & 0xC0) != 0x80) return false;
      cp = (cp << 6) | (t & 0x3F);
    }
    if ((n == 2 && cp < 0x800) || (n == 3 && cp < 0x10000) || cp > 0x10FFFF ||
        (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    if (expected != nullptr) *expected += without_code(cp) ? std::string_view("\xEF\xBF\xBD") : s.substr(i, n + 1);
    i += n + 1;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  const Text text = utf8_to_text(in);
  FUZZ_CHECK(text.find('\0') == Text::npos);
  const std::string back = text_to_utf8(text);
  FUZZ_CHECK(valid_utf8(back));
  std::string expected;
  if (in.find('\0') == std::string_view::npos && valid_utf8(in, &expected)) FUZZ_CHECK(back == expected);

  // The bytes as a Text (cut at a zero byte, which a Text cannot hold).
  const Text raw(in.substr(0, in.find('\0')));
  FUZZ_CHECK(valid_utf8(text_to_utf8(raw)));
  return 0;
}
