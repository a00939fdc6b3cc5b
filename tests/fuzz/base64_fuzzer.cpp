// Base64 of any bytes decodes back to the same bytes (with a decoder of the
// target's own, written from the alphabet), in the standard padded form.
#include <optional>

#include "fuzz_input.h"
#include "text/base64.h"

namespace {

// Gives -1 for '=' as well, so a pad character in either of a group's first two places makes
// decode fail.
int value_of(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

std::optional<Bytes> decode(const Text& t) {
  if (t.size() % 4 != 0) return std::nullopt;
  Bytes out;
  for (std::size_t i = 0; i < t.size(); i += 4) {
    const bool last = i + 4 == t.size();
    // 0, 1 or 2: sets both how many characters are read and how many bytes come out.
    const int pad = (t[i + 3] == '=') + (t[i + 2] == '=');
    if (pad > 0 && !last) return std::nullopt;
    if (t[i + 2] == '=' && t[i + 3] != '=') return std::nullopt;
    unsigned bits = 0;
    for (int k = 0; k < 4 - pad; ++k) {
      const int v = value_of(t[i + k]);
      if (v < 0) return std::nullopt;
      // The first character fills bits 18 to 23, each later one six lower: "TWE=" gives 19, 22 and
      // 4, so bits is 0x4D6100 and the bytes are 4D and 61.
      bits |= static_cast<unsigned>(v) << (18 - 6 * k);
    }
    out.push_back(static_cast<std::uint8_t>(bits >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(bits >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(bits));
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes bytes(data, data + size);
  const Text encoded = base64_encode(bytes);
  // Rounds up to whole groups: 4 bytes give 6 / 3 * 4 = 8 characters.
  FUZZ_CHECK(encoded.size() == (size + 2) / 3 * 4);
  const std::optional<Bytes> decoded = decode(encoded);
  // Has to precede the dereference below, which is undefined on an empty optional.
  FUZZ_CHECK(decoded.has_value());
  FUZZ_CHECK(*decoded == bytes);
  return 0;
}
