// The time page of the end-to-end test build: a page that the test serves on
// a free loopback port of its choosing and names in LANQILU_E2E_TIME_PAGE_URL.
// Only this build reads it; without it every query fails at once, so that a
// test that links this build never reaches the network.
#include <cstdlib>

#include "clock/clock.h"

Text time_page_url() {
  static const Text url = [] {
    const char* given = std::getenv("LANQILU_E2E_TIME_PAGE_URL");
    return given != nullptr ? Text(given) : Text();
  }();
  return url;
}
