// Window timers aimed at a moment (the clock's turn of the second): Windows
// fires an ordinary timer on the next tick of the system clock, every
// 15.6 ms by default, and from Windows 8 on may hold it back further to
// save power by firing it together with others.
#pragma once

#include <windows.h>

// SetTimer without coalescing where Windows has SetCoalescableTimer (8 and
// later; looked up by name, so Windows 7 still starts), else plain SetTimer.
UINT_PTR set_precise_timer(HWND hwnd, UINT_PTR id, UINT milliseconds);

// The system timer at 1 ms for as long as this lives (timeBeginPeriod), so
// that a precise timer fires within a millisecond or two of its moment.
class FineTimerResolution {
public:
  FineTimerResolution();
  ~FineTimerResolution();
  FineTimerResolution(const FineTimerResolution&) = delete;
  FineTimerResolution& operator=(const FineTimerResolution&) = delete;

private:
  bool raised_ = false;
};
