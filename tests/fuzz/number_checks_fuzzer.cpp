// The number checks on any bytes, as a paste or a hand-edited 信息.ini may
// bring them: nothing reads outside the text, and whatever passes really has
// the form checked, by the standard's own definition of the check digit
// (the weighted sum with weights 2^(17-i) mod 11, X counting 10, is 1 mod 11).
#include "app/number_checks.h"
#include "fuzz_input.h"

namespace {

bool digit(char c) { return c >= '0' && c <= '9'; }

void check_id_card(const Text& t) {
  if (t.empty() || !id_card_problem(t, make_datetime(2024, 3, 5, 0, 0, 0)).empty()) return;
  FUZZ_CHECK(t.size() == 18);
  int sum = 0, weight = 1;  // 2^(17-i) mod 11, from the last character backwards
  for (int i = 17; i >= 0; --i) {
    const char c = t[static_cast<std::size_t>(i)];
    FUZZ_CHECK(digit(c) || (i == 17 && c == 'X'));
    sum += (c == 'X' ? 10 : c - '0') * weight;
    weight = weight * 2 % 11;
  }
  FUZZ_CHECK(sum % 11 == 1);
  const int year = (t[6] - '0') * 1000 + (t[7] - '0') * 100 + (t[8] - '0') * 10 + (t[9] - '0');
  const int month = (t[10] - '0') * 10 + (t[11] - '0');
  FUZZ_CHECK(year >= 1900 && year <= 2024 && month >= 1 && month <= 12);
}

void check_phone(const Text& t) {
  if (t.empty() || !phone_problem(t).empty()) return;
  FUZZ_CHECK(t.size() == 11 && t[0] == '1' && t[1] >= '3' && t[1] <= '9');
  for (char c : t) FUZZ_CHECK(digit(c));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput in(data, size);
  const Text t = in.text();
  check_id_card(t);
  check_phone(t);
  const DateTime today = make_datetime(2024, 3, 5, 0, 0, 0);
  for (const char* box : {"编辑框1_姓名", "编辑框1_身份证", "编辑框1_手机号", "编辑框_全部手机号"}) {
    const Text problem = edit_box_problem(box, t, today);
    // A text with a blank at either end never passes.
    if (problem.empty() && !t.empty()) FUZZ_CHECK(t.front() != ' ' && t.back() != ' ');
  }
  return 0;
}
