/*
 * Cuts out the text before a marker or between two markers, using the 1-based byte positions of
 * text_find; a missing marker gives an empty text.
 */
#include "text/extract.h"

Text text_before(const Text& text, const Text& marker, int start, bool case_insensitive) {
  const int len = text_len(text);
  int pos;
  if (start < 0) {
    // A negative start leaves out that many bytes at the end, except that -1 leaves out none: in
    // ten bytes, -3 gives from = 8, so a match must end by byte 7.
    const long long n = -static_cast<long long>(start);
    const long long k = n == 1 ? 0 : n;
    const long long from = len - k + 1;
    pos = text_find_last(text, marker, static_cast<int>(from < -1 ? -1 : from), case_insensitive);
  } else {
    pos = text_find(text, marker, start == 0 ? 1 : start, case_insensitive);
  }
  if (pos == -1) return {};
  return text_left(text, pos - 1);
}

Text text_between(const Text& text, const Text& left, const Text& right, int start,
                  bool case_insensitive) {
  static const Text kQuotePlaceholder = "#\xD2\xFD\xBA\xC5";  // "#引号" in GBK
  const Text l = text_replace(left, kQuotePlaceholder, "\"", true);
  const Text r = text_replace(right, kQuotePlaceholder, "\"", true);
  const int p = text_find(text, l, start, case_insensitive);
  if (p == -1) return {};
  const int c = p + text_len(l);
  const int q = text_find(text, r, c, case_insensitive);
  if (q == -1) return {};
  return text_mid(text, c, q - c);
}
