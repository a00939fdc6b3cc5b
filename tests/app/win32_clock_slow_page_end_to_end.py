#!/usr/bin/env python3
"""win32_clock_end_to_end.py against a page that answers 50 ms after reading
its clock: every second written within 60 ms, and painted within 75 ms. The
estimate errs late by some 45 ms against such a page, by design; under Wine
the timer and the paint, each through the wineserver, add a few ms, and on a
loaded machine now and then past 60 ms. Usage as that script's, without the
delay and the limits."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import win32_clock_end_to_end  # noqa: E402

if __name__ == "__main__":
    sys.argv[3:3] = ["50", "60", "75"]
    sys.exit(win32_clock_end_to_end.main())
