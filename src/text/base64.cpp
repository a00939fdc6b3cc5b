/*
 * Turns bytes into base64 text, three bytes at a time into four letters of six bits each, and
 * fills up a short last group with '='.
 */
#include "text/base64.h"

Text base64_encode(const Bytes& data) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  if (data.empty()) return {};
  Text out;
  out.reserve((data.size() + 2) / 3 * 4);
  std::size_t i = 0;
  for (; i + 3 <= data.size(); i += 3) {
    const unsigned b0 = data[i], b1 = data[i + 1], b2 = data[i + 2];
    out += kAlphabet[b0 >> 2];
    out += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    out += kAlphabet[((b1 & 15) << 2) | (b2 >> 6)];
    out += kAlphabet[b2 & 63];
  }
  const std::size_t rest = data.size() - i;
  // A lone byte 0x4D, for example, gives "TQ==": 19 is T, and its low two bits shifted up give 16,
  // Q.
  if (rest > 0) {
    const unsigned b0 = data[i];
    const unsigned b1 = rest == 2 ? data[i + 1] : 0;
    out += kAlphabet[b0 >> 2];
    out += kAlphabet[((b0 & 3) << 4) | (b1 >> 4)];
    out += rest == 2 ? kAlphabet[(b1 & 15) << 2] : '=';
    out += '=';
  }
  return out;
}
