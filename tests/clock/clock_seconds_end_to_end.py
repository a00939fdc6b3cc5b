#!/usr/bin/env python3
"""The status bar's seconds of the real program (its loopback build) under its
own Xvfb, against a time page on 127.0.0.1 whose clock is the wall clock plus
1234.37 s, so that the PC's clock cannot stand in for it. The status bar's text
is read through the accessibility bus, as a screen reader reads it, every few
milliseconds for 30 s. After the first 10 s, every second of the page's clock
must be shown, in order, none twice, never before the page's own turn, and
each first seen within LIMIT ms after it (two in twenty may be later, by up
to 250 ms: the machine's cores are shared with builds).

What "seen" means: each reading of the bus is a call into the program that
its GUI thread answers; a second first seen by the reading that ended at e
was written after the previous reading began and before e. Its lateness is
at most e minus the page's turn; that is what is asserted, and so the bus's
own latency counts against the program. A second seen by a reading that
ended before the page's turn was written early, for certain. The figures of
the run (the lateness bound's median, 95th percentile and largest, and the
bus's own latency) are printed.

What the user sees is the second painted: meanwhile the status bar's pixels
are read from the X server (screen_pixels.py), each change taken for the
second whose turn is nearest, and the same rules hold for them.

Usage: clock_seconds_end_to_end.py PATH_TO_lanqilu_e2e [DELAY_MS, default 0:
the page reads its clock, then answers that much later] [LIMIT_MS, default 30].
Exits 77 (skipped) when Xvfb, xdotool, dbus-daemon or the AT-SPI bindings are
missing. Bounded in time; always ends the program, the page, Xvfb and the bus."""
import calendar
import os
import re
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import a11y_session as a11y  # noqa: E402
import screen_pixels  # noqa: E402
import time_page  # noqa: E402
import x11_session as x  # noqa: E402

OFFSET = 1234.37
WATCH = 30.0
SETTLE = 10.0
# The program splits a narrow interval around the page's turn evenly, and
# never aims more than 10 ms before where the turn could be: a second shown
# that early is its design, one shown earlier a fault.
MOST_EARLY = 0.010
PREFIX = "当前北京时间为："
TIME = re.compile(r"(\d+)年(\d+)月(\d+)日(?:(\d+)时)?(?:(\d+)分)?(?:(\d+)秒)?$")


def page_second(text):
    """The page's clock, in whole seconds since 1970, of a status bar text."""
    m = TIME.search(text.strip())
    assert m, "not a time: %r" % text
    y, mo, d, h, mi, s = (int(g) if g else 0 for g in m.groups())
    return calendar.timegm((y, mo, d, h, mi, s)) - 8 * 3600  # Beijing time is Greenwich plus 8 hours


def main():
    exe = sys.argv[1]
    delay = float(sys.argv[2]) / 1000 if len(sys.argv) > 2 else 0.0
    limit = float(sys.argv[3]) / 1000 if len(sys.argv) > 3 else 0.030
    return a11y.run(["Xvfb", "xdotool"], 58, lambda deadline: watch(exe, delay, limit, deadline))


def watch(exe, delay, limit, deadline):
    page = time_page.serve_clock(OFFSET, delay)
    os.environ.update(time_page.program_env(page))
    try:
        with x.program_session(exe, deadline) as s:
            # The status bar's text, once it shows a time.
            tree = a11y.Tree(s.program.pid)
            status = x.wait_for("the time on the accessibility bus",
                                lambda: tree.find(lambda node: PREFIX in (node.get_name() or "")), deadline, timeout=20)
            # Meanwhile the status bar as painted, read from the X server.
            pixels = screen_pixels.start(s.env, status_rect(status), WATCH * 1000)
            readings = read_for(status, WATCH)
            painted, painted_how = screen_pixels.changes(pixels, timeout=15)
    finally:
        page.stop()
    judge_painted(painted, readings[0][0] + SETTLE, delay, limit, painted_how, "clock seconds as painted")
    return judge(readings, delay, limit)


def status_rect(node):
    """The status bar's text on the screen, (x, y, width, height)."""
    e = node.get_extents(a11y.atspi()[0].CoordType.SCREEN)
    assert e.width > 0 and e.height > 0, "the status bar has no extent on the screen: %r" % (e,)
    return e.x, e.y, e.width, e.height


def read_for(node, seconds):
    """(began, ended, text) of each reading, one every 2 ms or so."""
    readings = []
    end = time.time() + seconds
    while True:
        began = time.time()
        if began >= end:
            return readings
        node.clear_cache()
        text = node.get_name()
        readings.append((began, time.time(), text))
        time.sleep(0.002)


def judge(readings, delay, limit):
    calls = [ended - began for began, ended, _ in readings]
    gaps = [b[1] - a[1] for a, b in zip(readings, readings[1:])]
    changes = [(previous[0], reading[1], reading[2]) for previous, reading in zip(readings, readings[1:])
               if reading[2] != previous[2]]
    how = ("the accessibility bus answered in %.2f ms at the median (%.2f ms at the 95th percentile), a reading "
           "every %.2f ms" % (statistics.median(calls) * 1000, sorted(calls)[int(0.95 * (len(calls) - 1))] * 1000,
                              statistics.median(gaps) * 1000))
    return judge_changes(changes, readings[0][0] + SETTLE, delay, limit, how, "clock seconds end to end")


def judge_changes(changes, start, delay, limit, how, name, tight=True):
    """changes: (the previous reading's start, the end of the reading that saw
    it, the text) for each change of the text; those after start count. With
    tight readings the limit holds for the latest each second can have been
    written; without, for the earliest (see win32_clock_end_to_end.py)."""
    watched = [(page_second(text), seen, written_after) for written_after, seen, text in changes
               if written_after >= start]
    assert len(watched) >= WATCH - SETTLE - 2, "only %d seconds shown in %.0f s" % (len(watched), WATCH - SETTLE)
    seconds = [second for second, _, _ in watched]
    assert seconds == list(range(seconds[0], seconds[0] + len(seconds))), \
        "not every second once and in order: %s" % seconds
    late = []  # (at most, at least) ms after the page's turn
    for second, seen, written_after in watched:
        turn = second - OFFSET  # the page's own turn, on the wall clock
        assert seen >= turn - MOST_EARLY, \
            "second %d seen %.1f ms before the page's turn" % (second, (turn - seen) * 1000)
        late.append(((seen - turn) * 1000, (written_after - turn) * 1000))
    most = sorted(at_most for at_most, _ in late)
    least = sorted(at_least for _, at_least in late)
    print("%s (page %d ms late): %d seconds, each seen at most %.1f ms after the page's turn at the median, "
          "%.1f ms at the 95th percentile, %.1f ms at worst; written no earlier than %.1f ms after it at the median, "
          "%.1f ms at worst; %s"
          % (name, delay * 1000, len(late), statistics.median(most), most[int(0.95 * (len(most) - 1))], most[-1],
             statistics.median(least), least[-1], how))
    # This machine's cores are shared with builds: a reading, or the
    # program's GUI thread, may wait for a core now and then. Two seconds in
    # twenty may be seen later than the limit, none later than 250 ms (as a
    # second written only when an answer comes would be).
    over = ["second %d: %.1f to %.1f ms" % (watched[i][0], at_least, at_most)
            for i, (at_most, at_least) in enumerate(late) if (at_most if tight else at_least) > limit * 1000]
    if over:
        print("seen after %.0f ms (written between these bounds): %s" % (limit * 1000, "; ".join(over)))
    assert len(over) <= 2, "%d seconds seen more than %.0f ms after the page's turn" % (len(over), limit * 1000)
    assert most[-1] <= 250, "a second seen %.1f ms after the page's turn" % most[-1]
    return 0


def judge_painted(changes, start, delay, limit, how, name):
    """changes: (the previous reading's start, the end of the reading that saw
    it) for each change of the status bar's pixels; those after start count.
    Each is the second whose turn on the page is nearest to it. The same rules
    as for the text, on what the screen showed: every second painted once, in
    order, each within the limit (two in twenty may be later, none later than
    250 ms), none earlier than the 10 ms the program may aim before the
    page's turn."""
    watched = []
    for began, ended in changes:
        if began < start:
            continue
        second = round(ended + OFFSET)
        watched.append((second, ended, began))
    assert len(watched) >= WATCH - SETTLE - 2, "only %d seconds painted in %.0f s" % (len(watched), WATCH - SETTLE)
    seconds = [second for second, _, _ in watched]
    assert seconds == list(range(seconds[0], seconds[0] + len(seconds))), \
        "not every second painted once and in order: %s" % seconds
    late = [((ended - (second - OFFSET)) * 1000, (began - (second - OFFSET)) * 1000)
            for second, ended, began in watched]
    most = sorted(at_most for at_most, _ in late)
    print("%s (page %d ms late): %d seconds, each on the screen at most %.1f ms after the page's turn at the "
          "median, %.1f ms at the 95th percentile, %.1f ms at worst, %.1f ms at the earliest; %s"
          % (name, delay * 1000, len(late), statistics.median(most), most[int(0.95 * (len(most) - 1))], most[-1],
             most[0], how))
    assert most[0] >= -MOST_EARLY * 1000, "a second painted %.1f ms before the page's turn" % -most[0]
    over = ["second %d: %.1f to %.1f ms" % (watched[i][0], at_least, at_most)
            for i, (at_most, at_least) in enumerate(late) if at_most > limit * 1000]
    if over:
        print("painted after %.0f ms (between these bounds): %s" % (limit * 1000, "; ".join(over)))
    assert len(over) <= 2, "%d seconds painted more than %.0f ms after the page's turn" % (len(over), limit * 1000)
    assert most[-1] <= 250, "a second painted %.1f ms after the page's turn" % most[-1]
    return 0


if __name__ == "__main__":
    sys.exit(main())
