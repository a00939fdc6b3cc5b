#!/usr/bin/env python3
"""The Wine driver's "no" is an answer of its own: asked about a window that
is not there, the driver says no; a driver that did not run at all (Wine
could not start it, and ended it with a code of its own) gives no answer,
and a check that expects "no" fails on it rather than passing.

Usage: win32_driver_answers.py LANQILU_E2E_EXE WIN32_DRIVER_EXE WINE_RUN PREFIX
(the program is not started). Exits 77 (skipped) as the Wine end-to-end tests
do."""
import os
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import wine_session as w  # noqa: E402


def main():
    driver_exe, wine = sys.argv[2], sys.argv[3:5]
    return w.run_wine_test([], 50, lambda deadline: check(driver_exe, wine, deadline))


def check(driver_exe, wine, deadline):
    env = w.display_env()
    d = w.Driver(wine, driver_exe, env, deadline)
    assert d.answer("visible", "没有这个窗口") is False, "the driver does not say no"
    assert d.answer("wait", "没有这个窗口", "200") is False, "the driver's wait does not say no"
    # A driver Wine cannot start: an executable that is not one.
    with tempfile.NamedTemporaryFile(suffix=".exe") as broken:
        broken.write(b"not a program")
        broken.flush()
        gone = w.Driver(wine, broken.name, env, deadline)
        try:
            gone.answer("visible", "没有这个窗口")
        except AssertionError as e:
            print("a driver that did not run gives no answer:", e)
        else:
            raise AssertionError("a driver that did not run was taken for a \"no\"")
    print("win32 driver answers: \"no\" is its own exit code, told apart from a driver that did not run")
    return 0


if __name__ == "__main__":
    sys.exit(main())
