// One whole clock tick against a loopback time page that answers after a
// fixed delay: once the connection is warm, the tick should block for little
// more than the server's own delay.
#include <benchmark/benchmark.h>

#include <string>

#include "clock/clock.h"
#include "support/loopback_server.h"
#include "support/memory_window.h"

namespace {

Text g_url;

void BM_show_network_time(benchmark::State& state) {
  test_support::LoopbackServerOptions options;
  options.delay = std::chrono::milliseconds(state.range(0));
  options.lifetime = std::chrono::minutes(5);
  test_support::LoopbackServer server(
      test_support::http_response(200, "OK", {"Date: Tue, 05 Mar 2024 01:07:00 GMT"}), options);
  g_url = server.url("/");
  test_support::MemoryWindow window;
  show_network_time(window);  // warm the connection
  for (auto _ : state) show_network_time(window);
  state.counters["connections"] = server.connections();
}
BENCHMARK(BM_show_network_time)->Arg(50)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(40)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

Text time_page_url() { return g_url; }

BENCHMARK_MAIN();
