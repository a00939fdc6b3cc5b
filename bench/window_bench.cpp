// Build and first show of the whole main window on the offscreen platform.
// Run: build/bench/window_bench (the median is among the aggregates).
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <filesystem>

#include "app/events.h"
#include "app/number_checks.h"
#include "app/qt/main_window.h"
#include "app/unsaved_changes.h"
#include "support/loopback_server.h"
#include "support/memory_window.h"
#include "text/codepage.h"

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

// One key typed into a record box, on the GUI thread, from the key event to
// the last handler: the number check, the current person's mark and the
// unsaved copy's timer. started: the window has run its start, so the copy
// is on (the copy itself is written once the typing pauses: see below).
static void BM_KeystrokeInARecordBox(benchmark::State& state) {
  set_message_box_answerer([](const QString&, const QString&) {});
  set_question_answerer([](const QString&, const QString&) { return true; });
  MainWindow window(main_window_events());
  window.set_timer_period("时钟", 0);
  if (state.range(0) != 0) window.start();
  QCoreApplication::processEvents();
  auto* edit = qobject_cast<QLineEdit*>(window.control("编辑框4_姓名"));
  int i = 0;
  for (auto _ : state) {
    // A letter, then a Backspace: the box's text changes each time.
    if (i++ % 2 == 0) {
      QTest::keyClick(edit, Qt::Key_A);
    } else {
      QTest::keyClick(edit, Qt::Key_Backspace);
    }
  }
  state.SetLabel(window.timer_period(kUnsavedCopyTimer) > 0 ? "copy on, timer armed" : "copy off");
}
BENCHMARK(BM_KeystrokeInARecordBox)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// What the GUI thread spends once the typing pauses: the 75 boxes read,
// weighed against the file, and the copy written whole (temporary, flush,
// rename, folder flush) in a temporary folder.
static void BM_UnsavedCopyWrittenAtThePause(benchmark::State& state) {
  test_support::TempDir dir;
  test_support::MemoryWindow window;
  for (int n = 1; n <= kGroupCount; ++n)
    for (std::string_view key : kFieldKeys) window.set_edit_text(edit_box_name(n, key), utf8_to_text("张三丰 13800138000"));
  UnsavedChanges keeper(RecordFilePlace(std::filesystem::path(dir.path()) / u8"信息.ini"));
  keeper.start(window);
  const Text typed[2] = {"a", "b"};
  int i = 0;
  for (auto _ : state) {
    window.set_edit_text("编辑框4_姓名", typed[i++ % 2]);
    keeper.box_changed(window);
    keeper.timer_ran_out(window);
  }
}
BENCHMARK(BM_UnsavedCopyWrittenAtThePause)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
