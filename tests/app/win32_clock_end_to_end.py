#!/usr/bin/env python3
"""The status bar's seconds of the real lanqilu.exe (its loopback build) under
Wine, against a time page on 127.0.0.1 whose clock is the wall clock plus
1234.37 s: the same watch as clock_seconds_end_to_end.py on Linux. The status
bar is read by win32_driver.exe (WM_GETTEXT from another process) every
millisecond or so for 30 s, and meanwhile its pixels from the X server; after
the first 10 s every second of the page's clock must be shown and painted, in
order, none twice, never before the page's turn, and each seen within LIMIT
ms after it (two in twenty may be later, by up to 250 ms). The status bar's
tooltip must say how sure the time is.

A reading crosses processes through the wineserver and waits while the
window's thread is busy, its painting of the new second too, so the text's
limit holds for the earliest each second can have been written; the pixels
show when the user saw it. Windows' WM_TIMER fires on the system's timer tick
(15.6 ms unless a program asks for less), so on Windows a second may be shown
up to a tick later than under Wine.

Usage: win32_clock_end_to_end.py LANQILU_E2E_EXE WIN32_DRIVER_EXE [DELAY_MS
LIMIT_MS [PAINTED_LIMIT_MS, default LIMIT_MS]] WINE_RUN PREFIX. Needs
LANQILU_WINE_DISPLAY; exits 77 (skipped) without it. Bounded in time; always ends the program and the time page."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "clock"))
import clock_seconds_end_to_end as seconds  # noqa: E402
import screen_pixels  # noqa: E402
import time_page  # noqa: E402
import wine_session as w  # noqa: E402
import x11_session as x  # noqa: E402

TIP = "误差不超过 ±0.01 秒"


def main():
    exe, driver_exe = sys.argv[1], sys.argv[2]
    extra, wine = sys.argv[3:-2], sys.argv[-2:]
    delay = float(extra[0]) / 1000 if extra else 0.0
    limit = float(extra[1]) / 1000 if len(extra) > 1 else 0.030
    painted_limit = float(extra[2]) / 1000 if len(extra) > 2 else limit
    return w.run_wine_test([], 58, lambda deadline: drive(exe, driver_exe, wine, delay, limit, painted_limit,
                                                          deadline))


def drive(exe, driver_exe, wine, delay, limit, painted_limit, deadline):
    page = time_page.serve_clock(seconds.OFFSET, delay)
    env = w.display_env(**time_page.program_env(page))
    try:
        with w.program_session(exe, driver_exe, wine, deadline, "lanqilu-wine-clock-", env=env) as s:
            d, program = s.d, s.program
            x.wait_for("the time in the status bar", lambda: seconds.PREFIX in d.ok("text", "状态条"), deadline,
                       timeout=15)
            # Meanwhile the status bar as painted, read from the X server
            # (Wine's screen is the X screen, its coordinates the same).
            left, top, right, bottom = (int(v) for v in d.ok("rect", "状态条").split())
            pixels = screen_pixels.start(env, (left, top, right - left, bottom - top), seconds.WATCH * 1000)
            code, out = d.run("watch", "状态条", str(int(seconds.WATCH * 1000)), timeout=seconds.WATCH + 15)
            painted, painted_how = screen_pixels.changes(pixels, timeout=15)
            assert code == 0, "driver watch: exit %d; it said: %s" % (code, d.last_error.strip() or "nothing")
            tip = d.ok("tip", "状态条")
            w.escape_ends_with_zero(d, program, deadline)
    finally:
        page.stop()
    lines = out.splitlines()
    assert lines and lines[-1].startswith("readings "), "the driver's watch said: %r" % out[-500:]
    _, count, median, p95 = lines[-1].split()
    changes = []
    for line in lines[:-1]:
        began, ended, text = line.split(" ", 2)
        changes.append((float(began), float(ended), text))
    assert changes, "the status bar never changed"
    how = "WM_GETTEXT answered in %s ms at the median (%s ms at the 95th percentile), %s readings" % (
        median, p95, count)
    seconds.judge_painted(painted, changes[0][0] + seconds.SETTLE, delay, painted_limit, painted_how,
                          "Wine clock seconds as painted")
    seconds.judge_changes(changes, changes[0][0] + seconds.SETTLE, delay, limit, how, "Wine clock seconds end to end",
                          tight=False)
    if delay == 0:
        assert tip == TIP, "the status bar's tooltip says %r, not %r" % (tip, TIP)
    print("the status bar's tooltip: %s" % tip)
    return 0


if __name__ == "__main__":
    sys.exit(main())
