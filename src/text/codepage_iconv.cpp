// Code-page conversion with the C library's iconv.
#include "text/codepage.h"
#include "text/utf8.h"

#include <iconv.h>

#include <cerrno>

namespace {

const char kReplacementUtf8[] = "\xEF\xBF\xBD";  // U+FFFD
const char kReplacementGb18030[] = "\x84\x31\xA4\x37";  // U+FFFD in GB18030

// One converter per direction and thread, opened at first use: opening one
// costs more than converting a short text.
class Converter {
public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
  ~Converter() {
    if (ok()) iconv_close(cd_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool ok() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return cd_; }

private:
  iconv_t cd_;
};

// Converts in with iconv from one encoding to another. An input byte that
// cannot be converted is replaced and skipped, so the loop always advances.
// From UTF-8, a well-formed character the target has no code for is skipped
// whole, so it gives one replacement rather than one per byte.
std::string convert(const Converter& converter, std::string_view in, const char* replacement,
                    bool from_utf8) {
  std::string out;
  if (!converter.ok()) return out;
  iconv_t cd = converter.get();
  iconv(cd, nullptr, nullptr, nullptr, nullptr);  // a fresh shift state
  out.reserve(in.size() * 3 / 2 + 8);
  char* src = const_cast<char*>(in.data());
  std::size_t src_left = in.size();
  char buffer[4096];
  while (true) {
    char* dst = buffer;
    std::size_t dst_left = sizeof buffer;
    const std::size_t r = src_left == 0 ? iconv(cd, nullptr, nullptr, &dst, &dst_left)
                                        : iconv(cd, &src, &src_left, &dst, &dst_left);
    const int err = errno;  // before anything else can change it
    out.append(buffer, static_cast<std::size_t>(dst - buffer));
    if (r != static_cast<std::size_t>(-1)) {
      if (src_left == 0) break;
      continue;
    }
    if (err == E2BIG) continue;
    // EILSEQ (invalid or without a code) or EINVAL (cut short at the end).
    out += replacement;
    const std::size_t skip = from_utf8 && err == EILSEQ ? utf8_length(std::string_view(src, src_left)) : 0;
    src += skip > 0 ? skip : 1;
    src_left -= skip > 0 ? skip : 1;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // reset the shift state
  }
  return out;
}

// ASCII reads the same in GB18030 and UTF-8, and most texts that cross an
// edge (URLs, headers, numbers) are ASCII: they need no converter.
bool is_ascii(std::string_view s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

std::string text_to_utf8(const Text& t) {
  if (is_ascii(t)) return t;
  thread_local const Converter to_utf8("UTF-8", "GB18030");
  return convert(to_utf8, t, kReplacementUtf8, false);
}

Text utf8_to_text(std::string_view utf8) {
  const std::size_t zero = utf8.find('\0');
  if (zero != std::string_view::npos) utf8 = utf8.substr(0, zero);
  if (is_ascii(utf8)) return Text(utf8);
  thread_local const Converter from_utf8("GB18030", "UTF-8");
  return convert(from_utf8, utf8, kReplacementGb18030, true);
}
