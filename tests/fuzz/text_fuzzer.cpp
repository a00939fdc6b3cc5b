// The text operations on any bytes (GBK or not) and any positions: positions
// stay within the text, and every result is a piece of its input.
#include <algorithm>

#include "fuzz_input.h"
#include "text/extract.h"
#include "text/text.h"

namespace {

bool is_piece_of(const Text& piece, const Text& whole) { return whole.find(piece) != Text::npos; }

unsigned char fold(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

bool matches_at(const Text& t, int pos, const Text& search, bool fold_case) {
  const std::size_t at = static_cast<std::size_t>(pos - 1);
  if (at + search.size() > t.size()) return false;
  for (std::size_t i = 0; i < search.size(); ++i) {
    const unsigned char a = t[at + i], b = search[i];
    if (fold_case ? fold(a) != fold(b) : a != b) return false;
  }
  return true;
}

// A found position is -1, or a 1-based start where the search really is.
void check_found(int pos, const Text& t, const Text& search, bool fold_case) {
  if (pos == -1) return;
  FUZZ_CHECK(pos >= 1 && static_cast<std::size_t>(pos) <= std::max<std::size_t>(t.size(), 1));
  if (!search.empty()) FUZZ_CHECK(matches_at(t, pos, search, fold_case));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const int start = in.number();
  const int n = in.number();
  const bool fold_case = in.flag();
  const Text t = in.text();
  const Text search = in.text();
  const Text other = in.text();

  check_found(text_find(t, search, start, fold_case), t, search, fold_case);
  check_found(text_find(t, search, std::nullopt, fold_case), t, search, fold_case);
  check_found(text_find_last(t, search, start, fold_case), t, search, fold_case);
  check_found(text_find_last(t, search, std::nullopt, fold_case), t, search, fold_case);

  const Text left = text_left(t, n), right = text_right(t, n), mid = text_mid(t, start, n);
  FUZZ_CHECK(t.compare(0, left.size(), left) == 0);
  FUZZ_CHECK(right.size() <= t.size() && t.compare(t.size() - right.size(), right.size(), right) == 0);
  FUZZ_CHECK(is_piece_of(mid, t));
  FUZZ_CHECK(is_piece_of(text_trim(t), t));
  FUZZ_CHECK(text_upper(t).size() == t.size());
  FUZZ_CHECK(is_piece_of(text_before(t, search, start, fold_case), t));
  FUZZ_CHECK(is_piece_of(text_between(t, search, other, start, fold_case), t));

  std::size_t total = 0;
  for (const Text& member : text_split(t, search)) {
    FUZZ_CHECK(is_piece_of(member, t));
    total += member.size();
  }
  FUZZ_CHECK(total <= t.size());

  // Replacing a text by itself changes nothing.
  // A lone lead byte at the end is dropped, so only a text that does not end
  // in a lead byte must come back whole.
  if (!search.empty() && (t.empty() || static_cast<unsigned char>(t.back()) < 0x80))
    FUZZ_CHECK(text_replace(t, search, search, true) == t);
  (void)text_replace(t, search, other, fold_case);
  return 0;
}
