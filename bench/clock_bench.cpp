// The GUI thread's share of a clock tick against a loopback time page that
// answers after a fixed delay: the tick handler itself, plus the handling of
// the answer once it is handed back. The wait for the page runs on the
// clock's own thread and is not counted; it should not matter how long the
// page takes. Then the GUI thread's share of each turn of the second (the
// handler of 时钟_秒 as the window's event table runs it), and how the
// estimate's interval narrows with the number of answers (a simulated page:
// no time passes).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <thread>

#include "app/events.h"
#include "clock/clock.h"
#include "clock/page_clock.h"
#include "support/loopback_server.h"
#include "support/memory_window.h"

namespace {

using Clock = std::chrono::steady_clock;

Text g_url;

void BM_gui_thread_per_tick(benchmark::State& state) {
  test_support::LoopbackServerOptions options;
  options.delay = std::chrono::milliseconds(state.range(0));
  options.lifetime = std::chrono::minutes(5);
  test_support::LoopbackServer server(
      test_support::http_response(200, "OK", {"Date: Tue, 05 Mar 2024 01:07:00 GMT"}), options);
  g_url = server.url("/");
  test_support::MemoryWindow window;
  NetworkClock clock({.aim_queries = false});  // the tick at once: its moment is not the GUI thread's time
  clock.show_network_time(window);  // warm the connection
  window.wait_and_run_tasks();
  for (auto _ : state) {
    const auto tick_start = Clock::now();
    clock.show_network_time(window);
    const auto tick_end = Clock::now();
    window.wait_for_task();  // not counted: the page's time
    const auto answer_start = Clock::now();
    window.run_posted_tasks();
    const auto answer_end = Clock::now();
    state.SetIterationTime(std::chrono::duration<double>((tick_end - tick_start) + (answer_end - answer_start)).count());
  }
  state.counters["connections"] = server.connections();
}
BENCHMARK(BM_gui_thread_per_tick)->Arg(0)->Arg(50)->Unit(benchmark::kMicrosecond)->UseManualTime()
    ->Iterations(40)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_gui_thread_per_tick)->Arg(3000)->Unit(benchmark::kMicrosecond)->UseManualTime()
    ->Iterations(3)->Repetitions(1);

// Each iteration waits, uncounted, for the turn the timer was aimed at, then
// runs the handler that writes the second and aims the timer again.
void BM_gui_thread_per_turn(benchmark::State& state) {
  test_support::LoopbackServer server(
      test_support::http_response(200, "OK", {"Date: Tue, 05 Mar 2024 01:07:00 GMT"}));
  g_url = server.url("/");
  test_support::MemoryWindow window;
  EventTable table = main_window_events({.aim_queries = false});
  (*find_handler(table, "时钟"))(window);
  window.wait_and_run_tasks();
  const auto& turn = *find_handler(table, std::string(kSecondTimer));
  int written = 0;
  for (auto _ : state) {
    std::this_thread::sleep_for(std::chrono::milliseconds(window.periods[std::string(kSecondTimer)]));
    const int before = window.status_writes;
    const auto start = Clock::now();
    turn(window);
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    written += window.status_writes - before;
  }
  state.counters["seconds_written"] = written;
}
BENCHMARK(BM_gui_thread_per_turn)->Unit(benchmark::kMicrosecond)->UseManualTime()->Iterations(6)->Repetitions(1);

// The interval's width after N answers (range 0), the page reading its clock
// range(1) ms after each request left and answering range(2) ms after that;
// a query once every 900 ms, sent when the estimate asks.
void BM_interval_after_answers(benchmark::State& state) {
  using std::chrono::nanoseconds;
  const int answers = static_cast<int>(state.range(0));
  const auto request = std::chrono::microseconds(state.range(1) == 0 ? 100 : state.range(1) * 1000);
  const auto answer = std::chrono::microseconds(state.range(2) == 0 ? 100 : state.range(2) * 1000);
  const nanoseconds offset = std::chrono::milliseconds(1234370);
  double width_ms = 0;
  for (auto _ : state) {
    PageClockEstimate e;
    SteadyTime tick = std::chrono::seconds(5);
    for (int i = 0; i < answers; ++i, tick += std::chrono::milliseconds(900)) {
      const SteadyTime sent = e.next_send_time(tick, tick + std::chrono::milliseconds(800));
      const SteadyTime read = sent + request;
      e.add({sent, read + answer, (read + offset).count() / 1'000'000'000});
    }
    width_ms = static_cast<double>(e.offset().width().count()) / 1e6;
    benchmark::DoNotOptimize(width_ms);
  }
  state.counters["width_ms"] = width_ms;
}
BENCHMARK(BM_interval_after_answers)
    ->ArgsProduct({{1, 2, 4, 6, 8, 10, 12, 16, 20, 30}, {0}, {0}})
    ->ArgsProduct({{1, 4, 8, 12, 20}, {50}, {50}})
    ->ArgsProduct({{1, 4, 8, 12, 20}, {1}, {50}});

}  // namespace

Text time_page_url() { return g_url; }

BENCHMARK_MAIN();
