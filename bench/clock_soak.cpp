// Soak of the clock: 10,000 ticks in a row against a loopback time page,
// each answer handled before the next tick (no 900 ms wait), then 10,000 more
// against a page that closes every connection after its answer and drops
// every third connection unanswered. After a warm-up, resident memory must
// stay within 1 MiB and the open descriptors the same (a socket being let go
// at the moment of looking aside), and against the first page no tick may fail.
// The page runs in a child process, so that only the clock's own process is
// measured. Exits 1 when either figure drifts or a tick fails against the first
// page; prints the figures.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "clock/clock.h"
#include "support/loopback_server.h"
#include "support/memory_window.h"
#include "text/codepage.h"

namespace {

Text g_url;

constexpr int kTicks = 10000;
constexpr int kWarmUp = 1000;
constexpr long kAllowedGrowth = 1 << 20;

long resident_bytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

// The open descriptors: every one that is not a socket, by number and what it
// refers to, and how many sockets there are. A connection that the page has
// just closed may or may not have been let go at the moment of looking, so
// the sockets may differ by that one; anything more is a leak.
struct Descriptors {
  std::map<int, std::string> files;
  int sockets = 0;
  std::size_t size() const { return files.size() + static_cast<std::size_t>(sockets); }
  bool same_as(const Descriptors& start) const { return files == start.files && sockets <= start.sockets + 1; }
};

Descriptors descriptors() {
  Descriptors out;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    std::error_code ignored;
    const std::string target = std::filesystem::read_symlink(entry.path(), ignored).string();
    if (target.rfind("/proc/", 0) == 0 && target.ends_with("/fd")) continue;  // this listing's own
    if (target.rfind("socket:", 0) == 0)
      ++out.sockets;
    else
      out.files[std::stoi(entry.path().filename().string())] = target;
  }
  return out;
}

// Serves the page in a child process until the parent closes the pipe;
// returns the page's address, or empty when the child could not start.
std::string start_page(const std::string& answer, int drop_every, pid_t& child, int& keep_alive) {
  int to_parent[2], from_parent[2];
  if (pipe(to_parent) != 0 || pipe(from_parent) != 0) return {};
  child = fork();
  if (child == 0) {
    close(to_parent[0]);
    close(from_parent[1]);
    test_support::LoopbackServer server(
        answer, {.drop_every_nth_connection = drop_every, .lifetime = std::chrono::minutes(10)});
    const std::string url = server.url("/");
    if (write(to_parent[1], url.data(), url.size()) < 0) _exit(1);
    close(to_parent[1]);
    char c;
    while (read(from_parent[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  close(to_parent[1]);
  close(from_parent[0]);
  char buf[128];
  const ssize_t n = read(to_parent[0], buf, sizeof buf);
  close(to_parent[0]);
  keep_alive = from_parent[1];
  return n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : std::string();
}

void stop_page(pid_t child, int keep_alive) {
  close(keep_alive);
  waitpid(child, nullptr, 0);
}

// kTicks ticks against the page; false when memory or descriptors drifted.
bool soak(const char* what, const std::string& answer, int drop_every) {
  pid_t child = -1;
  int keep_alive = -1;
  g_url = start_page(answer, drop_every, child, keep_alive);
  if (g_url.empty()) {
    std::printf("%s: the page did not start\n", what);
    return false;
  }
  bool ok = true;
  {
    test_support::MemoryWindow window;
    NetworkClock clock({.aim_queries = false});  // each tick at once, not at its moment
    long rss_start = 0, rss_most = 0;
    Descriptors fds_start;
    int zero_times = 0, changed_at = -1;
    const Text zero_time = clock_status_text(make_datetime(100, 1, 1, 8, 0, 0));
    for (int i = 1; i <= kTicks; ++i) {
      clock.show_network_time(window);
      if (!window.wait_and_run_tasks()) {
        std::printf("%s: no answer at tick %d\n", what, i);
        ok = false;
        break;
      }
      if (window.status == zero_time) ++zero_times;
      if (i == kWarmUp) {
        rss_start = rss_most = resident_bytes();
        fds_start = descriptors();
      } else if (i > kWarmUp && i % 500 == 0) {
        rss_most = std::max(rss_most, resident_bytes());
        if (changed_at < 0 && !descriptors().same_as(fds_start)) changed_at = i;
      }
    }
    const long rss_end = resident_bytes();
    const bool fds_same = changed_at < 0 && descriptors().same_as(fds_start);
    std::printf("%s: %d ticks, %d zero times; resident after warm-up %.2f MiB, at the end %.2f MiB, "
                "most %.2f MiB (growth %+ld KiB); %zu descriptors, %s\n",
                what, kTicks, zero_times, rss_start / 1048576.0, rss_end / 1048576.0, rss_most / 1048576.0,
                (rss_most - rss_start) / 1024, fds_start.size(),
                fds_same ? "the same throughout" : "changed");
    // The healthy page answers every tick: a zero time there is a failed query.
    if (drop_every == 0 && zero_times > 0) std::printf("%s: %d ticks failed\n", what, zero_times);
    ok = ok && fds_same && rss_most - rss_start <= kAllowedGrowth && (drop_every != 0 || zero_times == 0);
  }
  stop_page(child, keep_alive);
  return ok;
}

}  // namespace

Text time_page_url() { return g_url; }

int main() {
  const std::string date = "Date: Tue, 05 Mar 2024 01:07:00 GMT";
  bool ok = soak("kept-alive page", test_support::http_response(200, "OK", {date}), 0);
  ok = soak("every third connection dropped",
            test_support::http_response(200, "OK", {date, "Connection: close"}), 3) && ok;
  return ok ? 0 : 1;
}
