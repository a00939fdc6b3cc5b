// Reading pasted people and making the dialog's preview: 1,000 lines of a spreadsheet's
// rows (the size of a large paste), a chat message's 25 lines, and 10,000 lines of
// each (no paste may take 100 ms).
// Run: build/bench/people_bench.
#include <benchmark/benchmark.h>

#include <string>

#include "app/people.h"
#include "support/memory_window.h"
#include "text/codepage.h"

namespace {

Text rows(int count, const char* separator) {
  std::string out = std::string("姓名") + separator + "身份证号" + separator + "手机号\r\n";
  for (int i = 0; i < count; ++i)
    out += "张三" + std::to_string(i) + separator + "11010119800307251" + std::to_string(i % 10) + separator +
           "138" + std::to_string(10000000 + i) + "\r\n";
  return utf8_to_text(out);
}

void read_and_plan(benchmark::State& state, const Text& text) {
  test_support::MemoryWindow window;
  window.set_edit_text("编辑框2_姓名", "x");
  for (auto _ : state) {
    const PeopleReading reading = read_people(text);
    const PeoplePreview preview = make_people_preview(window, 1, reading, DateTime{2026, 12, 17, 0, 0, 0});
    benchmark::DoNotOptimize(preview_rows(preview, {}).size());
  }
}

void BM_ReadAndPlan1000SpreadsheetRows(benchmark::State& state) { read_and_plan(state, rows(1000, "\t")); }
BENCHMARK(BM_ReadAndPlan1000SpreadsheetRows)->Unit(benchmark::kMillisecond);

void BM_ReadAndPlan25ChatLines(benchmark::State& state) { read_and_plan(state, rows(25, "，")); }
BENCHMARK(BM_ReadAndPlan25ChatLines)->Unit(benchmark::kMicrosecond);

void BM_ReadAndPlan10000SpreadsheetRows(benchmark::State& state) { read_and_plan(state, rows(10000, "\t")); }
BENCHMARK(BM_ReadAndPlan10000SpreadsheetRows)->Unit(benchmark::kMillisecond);

// A long message: names with relations and honorifics, grouped numbers, a
// bank card and a date beside them, every fourth line chatter.
Text chat(int count) {
  std::string out;
  for (int i = 0; i < count; ++i) {
    if (i % 4 == 3) {
      out += "好的，收到👌 明天9点开抢\n";
      continue;
    }
    out += std::to_string(i) + "、妈妈：李秀英阿姨 110101 19800307 251" + std::to_string(i % 10) + " 138 " +
           std::to_string(1000 + i % 9000) + " 8000 6217 0000 1001 2345 678 2026年12月18日\n";
  }
  return utf8_to_text(out);
}

void BM_ReadAndPlan10000ChatLines(benchmark::State& state) { read_and_plan(state, chat(10000)); }
BENCHMARK(BM_ReadAndPlan10000ChatLines)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
