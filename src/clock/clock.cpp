#include "clock/clock.h"

#include "clock/network_time.h"
#include "text/codepage.h"

namespace {

constexpr std::string_view kTimer = "时钟";
constexpr int kPeriodMs = 900;

}  // namespace

void show_network_time(Window& window) {
  static const Text kPrefix = utf8_to_text("     当前北京时间为：");
  const DateTime t = fetch_network_time(time_page_url());
  window.set_status_text(text_concat(kPrefix, datetime_to_text(t)));
}

void toggle_clock(Window& window) {
  window.set_timer_period(kTimer, window.timer_period(kTimer) == kPeriodMs ? 0 : kPeriodMs);
}
