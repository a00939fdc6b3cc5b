#!/usr/bin/env python3
"""Global paste keys, from the key press to the text standing in another
program's field: the real program under Xvfb with all 25 groups filled, the
test's target program focused, xdotool pressing Ctrl+Alt+1/2/3 (modifiers
released at once) group after group, the field selected whole before each
press. Prints the median, the 90th percentile and the slowest of 100 presses,
in milliseconds; the time includes starting xdotool for each press. For
scale, the same for a plain Ctrl+V pressed by xdotool with the text already
on the clipboard: what the machine and the target take without the program.

Usage: bench/paste_keys_latency.py [BUILD_DIR] (default build/)."""
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "support"))
import paste_session as p  # noqa: E402
import x11_session as x  # noqa: E402

PRESSES = 100


def groups():
    return {n: ("测试%d" % n, "1101011990030700%02d" % n, "139000000%02d" % n) for n in range(1, 26)}


def one_session(build, deadline, samples, baseline):
    exe = os.path.join(build, "bin", "lanqilu_e2e")
    with x.program_session(exe, deadline, "lanqilu-keys-", records=p.records(groups())) as s:
        env = s.env
        target = p.Target([os.path.join(build, "tests", "app", "paste_target")], env)
        try:
            window = x.wait_for("the target", lambda: x.visible_window(env, deadline, target.process.pid, "粘贴目标"),
                                deadline)
            x.run(env, deadline, "xdotool", "windowfocus", "--sync", window)
            for n, fields in sorted(groups().items()):
                for digit, text in zip("123", fields):
                    if len(samples) >= PRESSES:
                        return
                    x.run(env, deadline, "xdotool", "key", "ctrl+a")
                    start = time.monotonic()
                    x.run(env, deadline, "xdotool", "key", "--delay", "0", "ctrl+alt+" + digit)
                    samples.append((target.wait_field(1, text) - start) * 1000)
                    if baseline is not None:
                        # The program still holds the text on the clipboard.
                        x.run(env, deadline, "xdotool", "key", "ctrl+a", "BackSpace")
                        target.wait_field(1, "")
                        start = time.monotonic()
                        x.run(env, deadline, "xdotool", "key", "--delay", "0", "ctrl+v")
                        baseline.append((target.wait_field(1, text) - start) * 1000)
        finally:
            target.stop()


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build")
    deadline = x.Deadline(600)
    samples, baseline = [], []
    while len(samples) < PRESSES:
        one_session(build, deadline, samples, baseline)
    for what, figures in (("paste key to text in the target", samples), ("plain Ctrl+V, for scale", baseline)):
        figures.sort()
        print("%s, %d presses: median %.1f ms, p90 %.1f ms, max %.1f ms" % (
            what, len(figures), statistics.median(figures), figures[int(len(figures) * 0.9) - 1], figures[-1]))
    return 0


if __name__ == "__main__":
    sys.exit(main())
