#include "text/cookies.h"

#include <unordered_set>

namespace {

const Text kPairSeparator = "; ";

// Trimmed, and ending in "; " rather than a bare ";".
Text normalised_cookie_text(const Text& t) {
  Text out = text_trim(t);
  if (!out.empty() && out.back() == ';') out += text_of_code(32);
  return out;
}

}  // namespace

Text cookie_name(const Text& pair) {
  const int p = text_find(pair, "=");
  if (p == -1) return text_trim(pair);
  return text_trim(text_left(pair, p - 1));
}

bool has_cookie_named(const TextArray& pairs, const Text& name) {
  for (const Text& pair : pairs)
    if (text_compare(cookie_name(pair), name) == 0) return true;
  return false;
}

int find_member(const TextArray& members, const Text& text) {
  for (std::size_t k = 0; k < members.size(); ++k)
    if (text_compare(members[k], text) == 0) return static_cast<int>(k + 1);
  return -1;
}

Text distinct_members(const Text& text, const Text& delimiter, bool by_delimiter) {
  TextArray members;
  if (by_delimiter)
    members = text_split(text, delimiter);
  else
    split_characters(text, members);
  // A set gives the same first-occurrence order as find_member over the
  // members kept so far, without a pass over them for each member.
  std::unordered_set<Text> kept;
  Text joined;
  for (const Text& m : members) {
    if (!kept.insert(m).second) continue;
    joined += m;
    joined += delimiter;
  }
  return text_left(joined, text_len(joined) - text_len(delimiter));
}

int split_characters(const Text& text, TextArray& out) {
  out.clear();
  const std::size_t n = text.size();
  std::size_t d = 0;
  while (d < n) {
    const unsigned char c = text[d];
    const bool two = d + 1 < n && (c >= 0x81 || (c == '\r' && text[d + 1] == '\n'));
    const std::size_t len = two ? 2 : 1;
    out.emplace_back(text, d, len);
    d += len;
  }
  return static_cast<int>(out.size());
}

Text merge_cookies(Text& old_cookies, Text& new_cookies) {
  old_cookies = normalised_cookie_text(old_cookies);
  new_cookies = normalised_cookie_text(new_cookies);
  const TextArray old_pairs = text_split(old_cookies, kPairSeparator);
  TextArray pairs = text_split(new_cookies, kPairSeparator);

  // Names present in the merged list so far; it grows with the old pairs
  // taken, so of several old pairs of one name only the first is taken.
  std::unordered_set<Text> names;
  for (const Text& p : pairs) names.insert(cookie_name(p));
  for (const Text& o : old_pairs) {
    Text name = cookie_name(o);
    if (names.count(name) != 0) continue;
    names.insert(std::move(name));
    pairs.push_back(o);
  }

  Text merged;
  for (const Text& m : pairs) {
    if (text_right(m, 8) == "=deleted") continue;
    merged += m;
    merged += kPairSeparator;
  }
  merged = text_left(merged, text_len(merged) - 2);
  old_cookies = distinct_members(merged, kPairSeparator, true);
  return old_cookies;
}
