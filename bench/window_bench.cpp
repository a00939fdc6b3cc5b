// Build and first show of the whole main window on the offscreen platform.
// Run: build/bench/window_bench (the median is among the aggregates).
#include <benchmark/benchmark.h>
#include <QApplication>

#include "app/events.h"
#include "app/number_checks.h"
#include "app/qt/main_window.h"

static void BM_BuildAndFirstShow(benchmark::State& state) {
  for (auto _ : state) {
    MainWindow window(main_window_events());
    window.set_timer_period("时钟", 0);
    window.show();
    window.repaint();  // the first page painted, synchronously
    QCoreApplication::processEvents();
    benchmark::DoNotOptimize(window.current_page());
  }
}
BENCHMARK(BM_BuildAndFirstShow)->Unit(benchmark::kMillisecond)->Repetitions(15)->ReportAggregatesOnly(true);

// The all-pages fill with its marks: 26 boxes change, each is checked, and
// every one gains or loses its mark (a wrong and a right number in turn).
static void BM_AllPagesFillWithMarks(benchmark::State& state) {
  MainWindow window(main_window_events());
  window.set_timer_period("时钟", 0);
  window.show();
  QCoreApplication::processEvents();
  const Text numbers[2] = {"1380013800", "13800138000"};
  int i = 0;
  for (auto _ : state) {
    window.set_edit_text("编辑框_全部手机号", numbers[i++ % 2]);
    window.fire("按钮_全部页设置");
  }
}
BENCHMARK(BM_AllPagesFillWithMarks)->Unit(benchmark::kMicrosecond);

// One keystroke's check of an ID card box, without the window.
static void BM_IdCardCheck(benchmark::State& state) {
  const Text id = "11010519491231002X";
  const DateTime today = local_today();
  for (auto _ : state) benchmark::DoNotOptimize(edit_box_problem("编辑框1_身份证", id, today));
}
BENCHMARK(BM_IdCardCheck);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
