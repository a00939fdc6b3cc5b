// Reading pasted people and making the dialog's preview: 1,000 lines of a spreadsheet's
// rows (the size of a large paste), and a chat message's 25 lines.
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

}  // namespace

BENCHMARK_MAIN();
