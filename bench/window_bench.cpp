// Build and first show of the whole main window on the offscreen platform.
// Run: build/bench/window_bench (the median is among the aggregates).
#include <benchmark/benchmark.h>
#include <QApplication>

#include "app/events.h"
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

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
