// The estimate of the time page's clock, fed the answers of a simulated page
// and network: queries once a tick (900 ms), each sent when the estimate
// asks, read by the page after the request's delay and received after the
// answer's. After every answer the interval must hold the page's true offset
// and the second shown by it must turn no more than 10 ms early and no later
// than the error bound it claims; after N answers it must be narrow.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "clock/page_clock.h"

namespace {

using namespace std::chrono_literals;
using std::chrono::nanoseconds;

long long floor_seconds(nanoseconds t) {
  const long long s = 1'000'000'000;
  return t.count() / s - (t.count() % s < 0);
}

struct Page {
  nanoseconds offset;           // page clock minus steady clock at steady 0
  long long ppm = 0;            // how much faster the page's clock runs
  int jump_at = -1;             // from this answer on (0-based), the clock reads `jump` more
  nanoseconds jump{};
  int odd_at = -1;              // this answer alone comes from a server `jump` off
  int answered = 0;

  nanoseconds clock_at(SteadyTime t) const {
    const bool moved = (jump_at >= 0 && answered >= jump_at) || answered == odd_at;
    return t + offset + nanoseconds(t.count() / 1'000'000 * ppm) + (moved ? jump : 0ns);
  }
};

struct Network {
  nanoseconds request, answer;  // one-way delays
  nanoseconds jitter{};         // added to each, from 0 to this, pseudo-random
  std::uint32_t seed = 1;
  nanoseconds next_jitter() {
    seed = seed * 1664525u + 1013904223u;
    return jitter.count() == 0 ? 0ns : nanoseconds((seed >> 8) % static_cast<std::uint32_t>(jitter.count() / 1000) * 1000);
  }
};

struct Row {
  const char* what;
  Page page;
  Network net;
  int answers = 40;
  std::set<int> failed{};  // ticks whose query got no answer
  int narrow_after = 12;   // answers since the start (or since the estimate started again)
  nanoseconds narrow_to = 2500us;
  // After a jump, the answers within which the estimate starts again. Until
  // then it may not hold the new offset: a page clock set by less than a
  // second agrees with readings taken at the old turn.
  int restart_within = 1;
};

struct Simulated {
  std::vector<PageAnswer> answers;
  PageClockEstimate estimate;
};

// Checks one state of the estimate against the page's truth at steady t.
void expect_holds_truth(const PageClockEstimate& e, const Page& page, SteadyTime t, const std::string& where) {
  const PageOffset o = e.offset();
  const nanoseconds truth = page.clock_at(t) - t - o.base_second * nanoseconds(1s);
  EXPECT_LE(o.low, truth) << where;
  EXPECT_LT(truth, o.high) << where;
  // The next second's turn by the estimate, against the page's own.
  const long long next = e.second_at(t) + 1;
  const nanoseconds late = e.turn_of(next) - ((next - o.base_second) * nanoseconds(1s) - truth);
  EXPECT_GE(late, -PageClockEstimate::kMostEarly) << where;
  EXPECT_LE(late, e.error_bound()) << where;
}

Simulated run(Row row) {
  Simulated r;
  SteadyTime tick = 5s;
  int since_start = 0;
  int unsettled_from = -1;  // a jump or an odd answer not yet answered by a restart
  for (int i = 0; static_cast<int>(r.answers.size()) < row.answers; ++i, tick += 900ms) {
    if (row.failed.count(i) != 0) continue;
    const SteadyTime sent = r.estimate.next_send_time(tick, tick + 800ms);
    EXPECT_GE(sent, tick) << row.what;
    EXPECT_LE(sent, tick + 800ms) << row.what;
    const SteadyTime read = sent + row.net.request + row.net.next_jitter();
    const PageAnswer a{sent, read + row.net.answer + row.net.next_jitter(), floor_seconds(row.page.clock_at(read))};
    const int n = row.page.answered;
    const bool moved = n == row.page.jump_at || (row.page.odd_at >= 0 && (n == row.page.odd_at || n == row.page.odd_at + 1));
    const bool agreed = r.estimate.add(a);
    r.answers.push_back(a);
    const std::string where = std::string(row.what) + ", answer " + std::to_string(n);
    if (moved) unsettled_from = n;
    if (!agreed) {
      EXPECT_NE(unsettled_from, -1) << where << ": started again with no reason";
      unsettled_from = -1;
      since_start = 0;
    }
    ++since_start;
    if (unsettled_from >= 0) {
      EXPECT_LT(n - unsettled_from, row.restart_within) << where << ": the page's clock moved unnoticed";
    } else {
      expect_holds_truth(r.estimate, row.page, a.received, where);
      if (since_start >= row.narrow_after) {
        EXPECT_LE(r.estimate.offset().width(), row.narrow_to) << where;
      }
    }
    ++row.page.answered;
  }
  EXPECT_TRUE(r.estimate.settled()) << row.what;
  return r;
}

TEST(PageClockEstimate, HoldsThePagesOffsetAndNarrowsToTheRoundTrip) {
  const nanoseconds loopback = 100us;
  // Bisection takes a second down to 2.5 ms in twelve answers; the drift
  // allowance keeps it from going much below 1 ms on the loopback address.
  const Row rows[] = {
      {"an exact clock, +1234.37 s", {1234370ms}, {loopback, loopback}},
      {"an exact clock, +0 s", {0ns}, {loopback, loopback}},
      {"an exact clock, -7.999 s", {-7999ms}, {loopback, loopback}},
      {"an exact clock, +0.5004 s", {500400us}, {loopback, loopback}},
      // 50 ms each way: the interval cannot get below the 100 ms round trip.
      {"a slow round trip", {1234370ms}, {50ms, 50ms}, 40, {}, 12, 110ms},
      // The page reads its clock at once and answers 50 ms later.
      {"a lopsided round trip", {1234370ms}, {1ms, 50ms}, 40, {}, 12, 60ms},
      {"a round trip that varies by up to 20 ms each way", {1234370ms}, {2ms, 2ms, 20ms}, 40, {}, 12, 20ms},
      {"a page clock 80 ppm fast, for two minutes", {1234370ms, 80}, {loopback, loopback}, 130},
      {"a page clock 80 ppm slow, for two minutes", {1234370ms, -80}, {loopback, loopback}, 130},
      {"a page clock set 3.6 s on", {1234370ms, 0, 20, 3600ms}, {loopback, loopback}},
      // Set by less than a second: found by the readings away from the turn.
      {"a page clock set 0.4 s back", {1234370ms, 0, 20, -400ms}, {loopback, loopback}, 50, {}, 12, 2500us, 12},
      {"a page clock set 0.05 s on", {1234370ms, 0, 20, 50ms}, {loopback, loopback}, 50, {}, 12, 2500us, 12},
      {"another server 2 s behind answers once", {1234370ms, 0, -1, -2000ms, 20}, {loopback, loopback}},
      {"failed queries between good ones", {1234370ms}, {loopback, loopback}, 40, {3, 4, 5, 9, 20}, 15},
  };
  for (const Row& row : rows) run(row);
}

// A settled estimate reads the page's clock just before and just after the
// turn by turns; with only one of the two, a page clock set by tens of
// milliseconds the other way agrees with every reading for good. Whether an
// aim lands on a given side depends on where in the page's second the ticks
// fall: every phase, 7 ms apart, each way.
TEST(PageClockEstimate, APageClockSetByTensOfMillisecondsIsNoticedAtAnyPhase) {
  const nanoseconds jumps[] = {20ms, -20ms, 35ms, -35ms, 50ms, -50ms};
  for (const nanoseconds jump : jumps) {
    for (nanoseconds phase = 0ms; phase < 1s; phase += 7ms) {
      const std::string what = "a page clock set " + std::to_string(jump / 1ms) + " ms at phase " +
                               std::to_string(phase / 1ms) + " ms";
      // Set at the 25th answer, once the estimate has settled.
      run({what.c_str(), {1234s + phase, 0, 25, jump}, {100us, 100us}, 60, {}, 16, 2500us, 20});
    }
  }
}

TEST(PageClockEstimate, AnswersTakenOutOfOrderGiveTheSameInterval) {
  const Row row{"in order", {1234370ms}, {1ms, 3ms}, 20, {}, 12, 6500us};
  const Simulated in_order = run(row);
  std::vector<PageAnswer> shuffled = in_order.answers;
  std::reverse(shuffled.begin(), shuffled.end());
  std::swap(shuffled[3], shuffled[11]);
  PageClockEstimate e;
  for (const PageAnswer& a : shuffled) {
    EXPECT_TRUE(e.add(a));
    expect_holds_truth(e, row.page, shuffled.front().received, "out of order");
  }
  // The same intersection, though said relative to another answer's second.
  const PageOffset a = in_order.estimate.offset(), b = e.offset();
  const nanoseconds shift = (a.base_second - b.base_second) * nanoseconds(1s);
  EXPECT_EQ(a.low + shift, b.low);
  EXPECT_EQ(a.high + shift, b.high);
}

TEST(PageClockEstimate, OldAnswersAreForgotten) {
  // Two answers that pin the turn, then one 40 s later alone: only it counts.
  PageClockEstimate e;
  e.add({10s, 10s + 1ms, 100});
  e.add({10s + 999ms, 11s, 100});
  EXPECT_LE(e.offset().width(), 3ms);
  EXPECT_EQ(e.answers(), 2);
  e.add({50s, 50s + 1ms, 140});
  EXPECT_EQ(e.answers(), 1);
  EXPECT_EQ(e.offset().width(), 1001ms);
  EXPECT_FALSE(e.settled());
  EXPECT_TRUE(e.add({9s, 9s + 1ms, 99}));  // older still: ignored
  EXPECT_EQ(e.answers(), 1);
}

TEST(PageClockEstimate, TheShownSecondTurnsByTheAim) {
  PageClockEstimate e;
  EXPECT_FALSE(e.known());
  EXPECT_EQ(e.next_send_time(3s, 3s + 800ms), 3s);  // nothing to aim by yet
  // One answer: the page read 100 somewhere in [10.0, 10.2] s: the second
  // 101 begins between 10.0 and 11.2 s. Wide: shown 10 ms before the latest.
  e.add({10s, 10s + 200ms, 100});
  EXPECT_EQ(e.turn_of(101), 11s + 200ms - 10ms);
  EXPECT_EQ(e.second_at(e.turn_of(101)), 101);
  EXPECT_EQ(e.second_at(e.turn_of(101) - 1ns), 100);
  EXPECT_EQ(e.error_bound(), 1200ms - 10ms);
  // Read just after the turn, then just before it: 101 began between 10.989
  // and 11.001 s.
  e.add({11s, 11s + 1ms, 101});
  e.add({10989ms, 10990ms, 100});
  EXPECT_NEAR(e.offset().width().count(), nanoseconds(12ms).count(), 2000);  // and 1 us for the drift
  // Narrow: split evenly.
  EXPECT_NEAR(e.error_bound().count(), nanoseconds(6ms).count(), 2000);
  EXPECT_NEAR(e.turn_of(101).count(), nanoseconds(10995ms).count(), 2000);
  EXPECT_FALSE(e.settled());  // 12 ms against a 1 ms round trip: still narrowing
}

}  // namespace
