// The save of the real program in a loop, for the kill -9 driver
// (kill_during_save.py): saves two sets of the 25 groups in turn through
// save_records until it is killed.
//
// Usage: save_loop FILE a|b [N] saves that set once (or N times) and
//                               exits 1 at the first failure told
//        save_loop FILE loop    saves a, b, a, ... and says "saving" on
//                               standard output after the first save
//        save_loop FILE copy-a|copy-b|copy-loop
//                               the same with the copy of unsaved changes
//                               kept beside FILE instead of a save
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "records/records.h"
#include "support/memory_window.h"
#include "text/codepage.h"

namespace {

const char* const kKeys[3] = {"姓名", "身份证", "手机号"};

// The two sets differ in every value and in length, so that a file made of
// pieces of both is told apart from either.
void fill(test_support::MemoryWindow& window, char set) {
  for (int n = 1; n <= 25; ++n)
    for (int f = 0; f < 3; ++f) {
      const std::string value = set == 'a' ? "甲" + std::to_string(n * 3 + f)
                                           : "乙乙乙" + std::string(40, 'b') + std::to_string(n * 3 + f);
      window.set_edit_text("编辑框" + std::to_string(n) + "_" + kKeys[f], utf8_to_text(value));
    }
}

}  // namespace

// The copy of unsaved changes as the program writes it: false on a failure.
bool write_copy(const RecordFilePlace& place, const test_support::MemoryWindow& window) {
  const FileStatus status = write_unsaved_copy(place, record_box_texts(window));
  if (!status.ok()) std::fprintf(stderr, "the copy was not written: problem %d\n", static_cast<int>(status.problem));
  return status.ok();
}

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: save_loop FILE a|b [N] | save_loop FILE loop | save_loop FILE copy-a|copy-b|copy-loop\n");
    return 2;
  }
  const RecordFilePlace place(argv[1]);
  test_support::MemoryWindow a, b;
  fill(a, 'a');
  fill(b, 'b');
  if (std::strncmp(argv[2], "copy-", 5) == 0) {
    const char* what = argv[2] + 5;
    if (std::strcmp(what, "loop") != 0) return write_copy(place, what[0] == 'a' ? a : b) ? 0 : 1;
    for (unsigned long i = 0;; ++i) {
      if (!write_copy(place, i % 2 == 0 ? a : b)) return 1;
      if (i == 0) {
        std::puts("saving");
        std::fflush(stdout);
      }
    }
  }
  if (std::strcmp(argv[2], "a") == 0 || std::strcmp(argv[2], "b") == 0) {
    test_support::MemoryWindow& window = argv[2][0] == 'a' ? a : b;
    const long count = argc == 4 ? std::atol(argv[3]) : 1;
    for (long i = 0; i < count; ++i) {
      save_records(window, place);
      if (!window.messages.empty()) {
        std::fprintf(stderr, "save %ld of %ld told: %s\n", i + 1, count,
                     text_to_utf8(window.messages.front().text).c_str());
        return 1;
      }
    }
    return 0;
  }
  for (unsigned long i = 0;; ++i) {
    save_records(i % 2 == 0 ? a : b, place);
    if (!a.messages.empty() || !b.messages.empty()) return 1;
    if (i == 0) {
      std::puts("saving");
      std::fflush(stdout);
    }
  }
}
