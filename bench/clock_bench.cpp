// One whole clock tick against a loopback time page that answers after a
// fixed delay: once the connection is warm, the tick should block for little
// more than the server's own delay.
#include <benchmark/benchmark.h>

#include <string>

#include "clock/clock.h"
#include "support/loopback_server.h"

namespace {

Text g_url;

class StatusOnlyWindow : public Window {
public:
  Text status;
  Text edit_text(std::string_view) const override { return {}; }
  void set_edit_text(std::string_view, const Text&) override {}
  bool button_enabled(std::string_view) const override { return true; }
  void set_button_enabled(std::string_view, bool) override {}
  bool check_box_ticked(std::string_view) const override { return false; }
  void set_check_box_ticked(std::string_view, bool) override {}
  void set_clipboard_text(const Text&) override {}
  void set_focus(std::string_view) override {}
  void show_message_box(const Text&, const Text&) override {}
  void set_status_text(const Text& text) override { status = text; }
  int timer_period(std::string_view) const override { return 900; }
  void set_timer_period(std::string_view, int) override {}
  void set_window_topmost(bool) override {}
};

void BM_show_network_time(benchmark::State& state) {
  test_support::LoopbackServerOptions options;
  options.delay = std::chrono::milliseconds(state.range(0));
  options.lifetime = std::chrono::minutes(5);
  test_support::LoopbackServer server(
      test_support::http_response(200, "OK", {"Date: Tue, 05 Mar 2024 01:07:00 GMT"}), options);
  g_url = server.url("/");
  StatusOnlyWindow window;
  show_network_time(window);  // warm the connection
  for (auto _ : state) show_network_time(window);
  state.counters["connections"] = server.connections();
}
BENCHMARK(BM_show_network_time)->Arg(50)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()
    ->Iterations(40)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

Text time_page_url() { return g_url; }

BENCHMARK_MAIN();
