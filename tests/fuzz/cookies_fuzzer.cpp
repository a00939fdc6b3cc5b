// Cookie merging and the collection of a response's cookies, on any text: no
// crash, and on texts made of whole GBK characters the merged cookies are the
// new pairs and the old ones of other names, each once, none "=deleted".
#include <algorithm>

#include "fuzz_input.h"
#include "text/cookies.h"
#include "web/response_cookies.h"

namespace {

// Every lead byte has a trail byte that cannot be taken for ";", " " or "=".
bool whole_characters(const Text& t) {
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (static_cast<unsigned char>(t[i]) < 0x80) continue;
    if (i + 1 >= t.size() || static_cast<unsigned char>(t[i + 1]) < 0x40) return false;
    ++i;
  }
  return true;
}

bool contains(const TextArray& a, const Text& t) { return std::find(a.begin(), a.end(), t) != a.end(); }

bool deleted(const Text& pair) { return text_right(pair, 8) == "=deleted"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const Text old_in = in.text();
  const Text new_in = in.text();
  const Text headers = in.text();

  const Text collected = collect_response_cookies(headers);
  // A cookie without attributes loses every "Set-Cookie:" on its line, not
  // only the first.
  const Text unmarked = text_replace(headers, "Set-Cookie:", "", false);
  for (const Text& pair : text_split(collected, "; "))
    FUZZ_CHECK(headers.find(pair) != Text::npos || unmarked.find(pair) != Text::npos);

  Text old_cookies = old_in, new_cookies = new_in;
  const Text merged = merge_cookies(old_cookies, new_cookies);
  FUZZ_CHECK(merged == old_cookies);
  Text again_old = collected, again_new = new_in;
  (void)merge_cookies(again_old, again_new);

  if (!whole_characters(old_in) || !whole_characters(new_in)) return 0;
  // The old text as merging reads it: trimmed, a final ";" taken as "; ".
  Text old_text = text_trim(old_in);
  if (!old_text.empty() && old_text.back() == ';') old_text += ' ';
  const TextArray old_pairs = text_split(old_text, "; ");
  const TextArray new_pairs = text_split(new_cookies, "; ");
  const TextArray merged_pairs = text_split(merged, "; ");
  TextArray names_taken;
  for (const Text& p : new_pairs) names_taken.push_back(cookie_name(p));
  for (std::size_t i = 0; i < merged_pairs.size(); ++i) {
    const Text& m = merged_pairs[i];
    FUZZ_CHECK(!deleted(m));
    FUZZ_CHECK(contains(new_pairs, m) || contains(old_pairs, m));
    FUZZ_CHECK(std::find(merged_pairs.begin() + i + 1, merged_pairs.end(), m) == merged_pairs.end());
  }
  for (const Text& p : new_pairs)
    if (!p.empty() && !deleted(p)) FUZZ_CHECK(contains(merged_pairs, p));
  for (const Text& o : old_pairs) {
    const Text name = cookie_name(o);
    if (contains(names_taken, name)) continue;
    names_taken.push_back(name);
    if (!o.empty() && !deleted(o)) FUZZ_CHECK(contains(merged_pairs, o));
  }
  return 0;
}
