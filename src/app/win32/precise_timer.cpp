/*
 * Sets window timers through a function looked up at run time, falling back to SetTimer, and
 * separately holds the system timer at 1 ms for an object's lifetime.
 */
#include "app/win32/precise_timer.h"

#include <mmsystem.h>

namespace {

using SetCoalescableTimerFn = UINT_PTR(WINAPI*)(HWND, UINT_PTR, UINT, TIMERPROC, ULONG);
// TIMERV_NO_COALESCING: fire at the moment asked, never batched with others.
constexpr ULONG kNoCoalescing = 0xFFFFFFFF;

SetCoalescableTimerFn coalescable_timer() {
  // Looked up on the first call only; a null result is kept too, so later calls go straight to
  // SetTimer.
  static const SetCoalescableTimerFn fn = [] {
    HMODULE user32 = GetModuleHandleW(L"user32.dll");
    return user32 == nullptr ? nullptr
                             : reinterpret_cast<SetCoalescableTimerFn>(
                                   reinterpret_cast<void*>(GetProcAddress(user32, "SetCoalescableTimer")));
  }();
  return fn;
}

}  // namespace

UINT_PTR set_precise_timer(HWND hwnd, UINT_PTR id, UINT milliseconds) {
  // Zero means no timer was set, so the plain call below still gets its try.
  if (const SetCoalescableTimerFn fn = coalescable_timer())
    if (const UINT_PTR set = fn(hwnd, id, milliseconds, nullptr, kNoCoalescing); set != 0) return set;
  return SetTimer(hwnd, id, milliseconds, nullptr);
}

FineTimerResolution::FineTimerResolution() : raised_(timeBeginPeriod(1) == TIMERR_NOERROR) {}

FineTimerResolution::~FineTimerResolution() {
  // Windows wants each successful timeBeginPeriod matched by one timeEndPeriod with the same
  // value.
  if (raised_) timeEndPeriod(1);
}
