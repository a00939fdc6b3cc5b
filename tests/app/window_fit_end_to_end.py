#!/usr/bin/env python3
"""The real program under Xvfb on a 1280 x 1024 screen: at Qt's scale 1.6
the window at its own size (700 of 640 logical pixels) would run off the
screen, so it is drawn just small enough and lies wholly on it; at scale 1 it
keeps its own size. Heights read with xdotool, in the screen's pixels.

Usage: window_fit_end_to_end.py PATH_TO_lanqilu_e2e. Exits 77 (skipped)
when Xvfb or xdotool is missing."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import x11_session as x  # noqa: E402

SCREEN_HEIGHT = 1024


def main():
    exe = sys.argv[1]
    return x.run_test(["Xvfb", "xdotool"], 100, lambda deadline: fit(exe, deadline))


def geometry(s, scale):
    """The main window's top and height at that scale of Qt's."""
    s.env["QT_SCALE_FACTOR"] = str(scale)
    try:
        window = s.start()
        out = x.run(s.env, s.deadline, "xdotool", "getwindowgeometry", "--shell", window).stdout.decode()
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["Y"]), int(values["HEIGHT"])
    finally:
        s.stop()


def fit(exe, deadline):
    with x.program_session(exe, deadline, "lanqilu-fit-", screen="1280x%dx24" % SCREEN_HEIGHT, start=False) as s:
        top, height = geometry(s, 1.6)
        assert top >= 0 and top + height <= SCREEN_HEIGHT, \
            "at scale 1.6 the window spans %d to %d on a screen %d high" % (top, top + height, SCREEN_HEIGHT)
        # Just enough: what is given up is the room kept for a frame (29
        # logical pixels; no window manager draws one here) and a few more.
        assert height >= SCREEN_HEIGHT - 29 * 1.6 - 8, "at scale 1.6 the window shrank to %d of %d" % (
            height, SCREEN_HEIGHT)
        top_1, height_1 = geometry(s, 1)
        assert height_1 == 671, "at scale 1 the window (without a frame here) is %d high, not 671" % height_1
    print("window fit: at scale 1.6 on a 1280 x 1024 screen the window is %d px high from y %d "
          "(%d at its own size); at scale 1 it keeps its 671 px" % (height, top, int(671 * 1.6)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
