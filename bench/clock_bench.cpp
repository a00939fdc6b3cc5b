// The GUI thread's share of a clock tick against a loopback time page that
// answers after a fixed delay: the tick handler itself, plus the handling of
// the answer once it is handed back. The wait for the page runs on the
// clock's own thread and is not counted; it should not matter how long the
// page takes.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "clock/clock.h"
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
  NetworkClock clock;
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

}  // namespace

Text time_page_url() { return g_url; }

BENCHMARK_MAIN();
