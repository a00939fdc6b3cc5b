#include "clock/page_clock.h"

#include <algorithm>

namespace {

using std::chrono::nanoseconds;
constexpr nanoseconds kSecond = std::chrono::seconds(1);

long long floor_div(long long a, long long b) { return a / b - (a % b != 0 && (a < 0) != (b < 0)); }

// What one answer says, relative to base, widened for the drift since it
// came in (newest: the latest answer's arrival).
PageOffset interval_of(const PageAnswer& a, long long base, SteadyTime newest) {
  const nanoseconds drift((newest - a.received).count() / 1'000'000 * PageClockEstimate::kDriftPpm);
  return {base, (a.second - base) * kSecond - a.received - drift, (a.second + 1 - base) * kSecond - a.sent + drift};
}

}  // namespace

bool PageClockEstimate::add(const PageAnswer& answer) {
  SteadyTime newest = answer.received;
  for (const PageAnswer& a : answers_) newest = std::max(newest, a.received);
  if (answer.received < newest - kMemory) return true;  // too old to say anything
  answers_.push_back(answer);
  std::erase_if(answers_, [&](const PageAnswer& a) { return a.received < newest - kMemory; });

  PageOffset all = interval_of(answer, answer.second, newest);
  for (const PageAnswer& a : answers_) {
    const PageOffset one = interval_of(a, answer.second, newest);
    all.low = std::max(all.low, one.low);
    all.high = std::min(all.high, one.high);
  }
  if (all.low < all.high) {
    offset_ = all;
    return true;
  }
  // Answers that agreed with the old clock may have come after it was set,
  // and any of the older ones may agree with the new clock by chance: only
  // the new answer is sure to tell the new clock.
  answers_.assign(1, answer);
  offset_ = interval_of(answer, answer.second, newest);
  return false;
}

SteadyTime PageClockEstimate::last_answer() const {
  SteadyTime newest{};
  for (const PageAnswer& a : answers_) newest = std::max(newest, a.received);
  return newest;
}

nanoseconds PageClockEstimate::shortest_round_trip() const {
  nanoseconds shortest = nanoseconds::max();
  for (const PageAnswer& a : answers_) shortest = std::min(shortest, a.received - a.sent);
  return answers_.empty() ? nanoseconds{0} : shortest;
}

nanoseconds PageClockEstimate::aim() const {
  return offset_.low + std::min<nanoseconds>(offset_.width() / 2, kMostEarly);
}

long long PageClockEstimate::second_at(SteadyTime t) const {
  return offset_.base_second + floor_div((t + aim()).count(), kSecond.count());
}

SteadyTime PageClockEstimate::turn_of(long long second) const {
  return (second - offset_.base_second) * kSecond - aim();
}

nanoseconds PageClockEstimate::error_bound() const { return offset_.high - aim(); }

bool PageClockEstimate::settled() const {
  return answers_.size() >= 20 || offset_.width() <= 2 * shortest_round_trip() + std::chrono::milliseconds(2);
}

SteadyTime PageClockEstimate::next_send_time(SteadyTime from, SteadyTime until) {
  if (!known()) return from;
  const nanoseconds rtt = shortest_round_trip();
  // Where the page should read its clock, from the interval's middle turn.
  nanoseconds phase{0};
  const bool settled_now = settled();
  if (settled_now) {
    const unsigned step = sends_ % 12;
    if (step % 2 == 1) {
      const nanoseconds spans[] = {std::max<nanoseconds>(2 * offset_.width(), std::chrono::milliseconds(10)),
                                   std::chrono::milliseconds(100), std::chrono::milliseconds(300)};
      const nanoseconds span = spans[step / 4] + rtt;
      phase = step % 4 == 1 ? span : -span;
    }
  } else {
    sends_ = 0;
  }
  // The page reads its clock about half a round trip after the request left.
  const nanoseconds lead = offset_.low + offset_.width() / 2 - phase + rtt / 2;
  // The first turn whose reading can still be aimed at.
  const long long turn = -floor_div(-(from + lead).count(), kSecond.count());
  const SteadyTime next = turn * kSecond - lead;
  // A reading off the turn counts only once aimed: one whose moment fell
  // outside the span would leave that side of the turn unread for a whole
  // cycle more. One at the turn is taken again by the next step anyway.
  if (settled_now && (next <= until || phase == nanoseconds{0})) ++sends_;
  if (next <= until) return next;
  const SteadyTime previous = next - kSecond;
  return next - until < from - previous ? until : from;
}
