// Code-page conversion with Windows' own calls: GB18030 is code page 54936.
//
// Both builds agree byte for byte: one U+FFFD for each byte that does not
// start a valid character, whichever way the text goes. Code page 936 reads a
// lone 0x80 as the euro sign, GB18030 does not; here, as with iconv, 0x80 is
// invalid and becomes U+FFFD, and the euro sign is written as GB18030's A2 E3.
//
// Where code page 54936 is missing (Wine has none), code page 936 reads and
// writes the one- and two-byte characters, and the four-byte forms of the
// characters beyond U+FFFF are computed here; they follow a fixed formula.
// Only the rare characters of the basic plane outside GBK are then lost.
#include "text/codepage.h"
#include "text/codepage_win32.h"
#include "text/gb18030.h"
#include "text/utf8.h"

#include <windows.h>

#include <cstdint>
#include <string>

namespace {

constexpr UINT kGb18030 = 54936;
constexpr UINT kGbk = 936;
constexpr char32_t kEuro = 0x20AC;
const char kEuroGb18030[] = "\xA2\xE3";
const char kReplacementGb18030[] = "\x84\x31\xA4\x37";  // U+FFFD
// The linear number of the first four-byte form beyond U+FFFF (90 30 81 30).
constexpr std::uint32_t kSupplementaryBase = 189000;

bool have_gb18030() {
  static const bool have = IsValidCodePage(kGb18030) != FALSE;
  return have;
}
constexpr wchar_t kReplacement = 0xFFFD;

bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

int to_int(std::size_t n) { return n > 0x7FFFFFFF ? -1 : static_cast<int>(n); }

// Windows' decoder for the whole text; false when a byte is invalid anywhere.
bool decode_strict(std::string_view gb, std::wstring& out) {
  if (!have_gb18030()) return false;
  const int n = to_int(gb.size());
  if (n <= 0) return n == 0;
  const int wide = MultiByteToWideChar(kGb18030, MB_ERR_INVALID_CHARS, gb.data(), n, nullptr, 0);
  if (wide <= 0) return false;
  out.resize(static_cast<std::size_t>(wide));
  return MultiByteToWideChar(kGb18030, MB_ERR_INVALID_CHARS, gb.data(), n, out.data(), wide) == wide;
}

void append_code_point(std::wstring& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<wchar_t>(0xD800 + (cp >> 10));
    out += static_cast<wchar_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<wchar_t>(cp);
  }
}

// One character without code page 54936; the number of UTF-16 units given.
int decode_without_gb18030(std::string_view c, wchar_t* unit) {
  const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(c[i])); };
  if (c.size() == 4) {
    const std::uint32_t linear = (((b(0) - 0x81) * 10 + (b(1) - 0x30)) * 126 + (b(2) - 0x81)) * 10 + (b(3) - 0x30);
    std::wstring w;
    if (c == std::string_view(kReplacementGb18030, 4)) w += kReplacement;
    else if (linear >= kSupplementaryBase && linear < kSupplementaryBase + 0x100000)
      append_code_point(w, linear - kSupplementaryBase + 0x10000);
    w.copy(unit, w.size());
    return static_cast<int>(w.size());
  }
  if (c == std::string_view(kEuroGb18030, 2)) {
    unit[0] = static_cast<wchar_t>(kEuro);
    return 1;
  }
  return MultiByteToWideChar(kGbk, MB_ERR_INVALID_CHARS, c.data(), static_cast<int>(c.size()), unit, 2);
}

// Character by character, after the whole text was refused: a character
// Windows cannot decode costs one U+FFFD and one byte, as with iconv.
std::wstring decode_lenient(std::string_view gb) {
  std::wstring out;
  out.reserve(gb.size());
  wchar_t unit[2];
  while (!gb.empty()) {
    const std::size_t len = gb18030_length(gb);
    int got = 0;
    if (len == 1) {
      unit[0] = static_cast<wchar_t>(gb[0]);
      got = 1;
    } else if (len != 0) {
      got = have_gb18030() ? MultiByteToWideChar(kGb18030, MB_ERR_INVALID_CHARS, gb.data(), static_cast<int>(len),
                                                 unit, 2)
                           : decode_without_gb18030(gb.substr(0, len), unit);
    }
    if (got > 0) {
      out.append(unit, static_cast<std::size_t>(got));
      gb.remove_prefix(len);
    } else {
      out += kReplacement;
      gb.remove_prefix(1);
    }
  }
  return out;
}

// UTF-16 to GB18030 without code page 54936.
Text encode_without_gb18030(const std::wstring& w) {
  Text out;
  out.reserve(w.size() * 2);
  for (std::size_t i = 0; i < w.size(); ++i) {
    char32_t cp = static_cast<char16_t>(w[i]);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < w.size()) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (static_cast<char16_t>(w[i + 1]) - 0xDC00);
      ++i;
    }
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp >= 0x10000) {
      std::uint32_t linear = static_cast<std::uint32_t>(cp - 0x10000) + kSupplementaryBase;
      char b[4];
      b[3] = static_cast<char>(0x30 + linear % 10), linear /= 10;
      b[2] = static_cast<char>(0x81 + linear % 126), linear /= 126;
      b[1] = static_cast<char>(0x30 + linear % 10), linear /= 10;
      b[0] = static_cast<char>(0x81 + linear);
      out.append(b, 4);
    } else if (cp == kEuro) {
      out += kEuroGb18030;
    } else {
      const wchar_t unit = static_cast<wchar_t>(cp);
      char b[2];
      BOOL lost = FALSE;
      const int n = WideCharToMultiByte(kGbk, WC_NO_BEST_FIT_CHARS, &unit, 1, b, 2, nullptr, &lost);
      if (n > 0 && !lost) out.append(b, static_cast<std::size_t>(n));
      else out += kReplacementGb18030;
    }
  }
  return out;
}

// A lone surrogate, which no code page can write, becomes U+FFFD.
std::wstring well_formed(std::wstring_view w) {
  std::wstring out(w);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const bool high = IS_HIGH_SURROGATE(out[i]), low = IS_LOW_SURROGATE(out[i]);
    if (high && i + 1 < out.size() && IS_LOW_SURROGATE(out[i + 1])) ++i;
    else if (high || low) out[i] = kReplacement;
  }
  return out;
}

// Well-formed UTF-16 in a code page that can write every character of it.
std::string encode(UINT code_page, const std::wstring& wide) {
  std::string out;
  const int n = to_int(wide.size());
  if (n <= 0) return out;
  const int len = WideCharToMultiByte(code_page, 0, wide.data(), n, nullptr, 0, nullptr, nullptr);
  if (len <= 0) return out;
  out.resize(static_cast<std::size_t>(len));
  WideCharToMultiByte(code_page, 0, wide.data(), n, out.data(), len, nullptr, nullptr);
  return out;
}

}  // namespace

std::wstring text_to_wide(const Text& t) {
  std::wstring wide;
  if (is_ascii(t)) return std::wstring(t.begin(), t.end());
  if (!decode_strict(t, wide)) wide = decode_lenient(t);
  return wide;
}

Text wide_to_text(std::wstring_view w) {
  const std::wstring wide = well_formed(w.substr(0, w.find(L'\0')));
  if (!have_gb18030()) return encode_without_gb18030(wide);
  // Every Unicode character has a GB18030 form, so nothing is lost here.
  return encode(kGb18030, wide);
}

std::string wide_to_utf8(std::wstring_view wide) { return encode(CP_UTF8, well_formed(wide)); }

// Decoded here rather than by Windows, whose replacement of bad sequences
// has varied between versions.
std::wstring utf8_to_wide(std::string_view s) {
  std::wstring out;
  out.reserve(s.size());
  while (!s.empty()) {
    const std::size_t len = utf8_length(s);
    if (len == 0) {
      out += kReplacement;
      s.remove_prefix(1);
      continue;
    }
    // The lead byte's payload bits, then six from each trail byte.
    static constexpr unsigned char kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    char32_t cp = static_cast<unsigned char>(s[0]) & kLeadBits[len];
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[k]) & 0x3F);
    append_code_point(out, cp);
    s.remove_prefix(len);
  }
  return out;
}

std::string text_to_utf8(const Text& t) {
  if (is_ascii(t)) return t;
  return wide_to_utf8(text_to_wide(t));
}

Text utf8_to_text(std::string_view utf8) {
  const std::size_t zero = utf8.find('\0');
  if (zero != std::string_view::npos) utf8 = utf8.substr(0, zero);
  if (is_ascii(utf8)) return Text(utf8);
  return wide_to_text(utf8_to_wide(utf8));
}
