// Where the time page's second turns, on the steady clock.
//
// A Date header carries whole seconds, cut: an answer dated S, whose request
// left at t0 and whose answer was in at t1 (steady clock), says only that the
// page's clock read S at some moment between t0 and t1. So the page's clock
// minus the steady clock lies in [S - t1, S + 1 - t0): an interval one second
// plus the round trip wide. Answers read at different moments of the page's
// second cut each other's intervals down; their intersection is the estimate.
// No toolkit and no wall clock here: steady times and answers in, an interval
// out, so that both builds share it and tests feed it tables.
#pragma once

#include <chrono>
#include <deque>

using SteadyTime = std::chrono::nanoseconds;  // since the steady clock's epoch

struct PageAnswer {
  SteadyTime sent;      // just before the request left
  SteadyTime received;  // once its answer was in
  long long second;     // the page's clock as the Date header gave it, in whole seconds
};

// The page's clock, less base_second seconds, minus the steady clock lies in
// [low, high). A base keeps the sums small: a calendar's seconds in
// nanoseconds would not fit in 64 bits.
struct PageOffset {
  long long base_second = 0;
  std::chrono::nanoseconds low{}, high{};
  std::chrono::nanoseconds width() const { return high - low; }
};

class PageClockEstimate {
public:
  // Answers older than this (before the newest) say nothing any more.
  static constexpr std::chrono::seconds kMemory{30};
  // How far a PC's steady clock and a page's clock may run apart, in parts
  // per million: each answer's interval widens by this much as it ages, so
  // that an old answer never cuts off where the page's clock is now.
  static constexpr long long kDriftPpm = 100;
  // The shown second may turn at most this much before the page's own turn
  // could have; see aim().
  static constexpr std::chrono::milliseconds kMostEarly{10};

  // Takes an answer in. When no offset agrees with it and the answers before
  // it (the page's clock was set, or another server behind the same name
  // answered), the estimate starts again from it alone; returns false then.
  bool add(const PageAnswer& answer);
  // Forgets every answer.
  void clear() { answers_.clear(); }

  bool known() const { return !answers_.empty(); }
  int answers() const { return static_cast<int>(answers_.size()); }
  PageOffset offset() const { return offset_; }
  // When the newest answer kept came in.
  SteadyTime last_answer() const;
  // The shortest round trip among the answers kept.
  std::chrono::nanoseconds shortest_round_trip() const;

  // The offset the shown time goes by: the latest the page's second may turn
  // (the interval's low end), brought forward by half the interval, but never
  // by more than kMostEarly. A narrow interval is split evenly; a wide one
  // (a slow or lopsided round trip) errs late rather than early, since a
  // second shown early would have the user act before the page's time.
  std::chrono::nanoseconds aim() const;
  // The page's second at steady time t, by aim().
  long long second_at(SteadyTime t) const;
  // The steady time at which that second begins, by aim().
  SteadyTime turn_of(long long second) const;
  // How far a second shown by aim() may be from the page's own turn, early
  // or late: the larger of the two.
  std::chrono::nanoseconds error_bound() const;
  // Narrowed about as far as the answers allow: the interval is within twice
  // the shortest round trip and 2 ms, or twenty answers in a row agree.
  bool settled() const;

  // When to send the next query, at the earliest `from` and at the latest
  // `until`. Until the estimate is settled, the page should read its clock
  // where the interval puts the turn in the middle, so that whichever side
  // of the turn it reads on, the answer halves the interval (bisection:
  // about ten answers take a second down to the round trip). Settled, every
  // other query reads there still, and the others just before and just
  // after the turn by turns, at 10 to 300 ms from it: a page clock that was
  // set by less than a second can agree with every reading taken at the
  // turn itself, never with one taken between its old and its new turn.
  // Half the shortest round trip goes before the reading. With no answer
  // yet, or no such moment in the span, the end of the span nearest to one.
  SteadyTime next_send_time(SteadyTime from, SteadyTime until);

private:
  std::deque<PageAnswer> answers_;  // all agreeing, in the order taken
  PageOffset offset_{};
  unsigned sends_ = 0;  // queries aimed since the estimate settled
};
