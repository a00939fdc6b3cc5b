#!/usr/bin/env python3
"""Runs a command with an X server of its own:

    with_display.py VARIABLE SCREEN COMMAND [ARGS...]

starts an Xvfb (SCREEN as WIDTHxHEIGHTxDEPTH), waits until it takes a
connection, replaces it once if it dies on the way, names it in the
environment variable VARIABLE, runs the command and passes on its exit status.
When the command fails, Xvfb's output is printed with it. The Windows stage
runs its tests under Wine this way, with the window state a window manager
would keep (wm_state.py)."""
import os
import subprocess
import sys

import x11_session as x
from wm_state import keep_wm_state


def main():
    variable, screen, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    # The command bounds itself (ctest's time-outs); this bounds the start.
    deadline = x.Deadline(6 * 3600)
    with x.live_display(deadline, screen=screen) as server, keep_wm_state(server.display):
        env = dict(os.environ)
        env[variable] = server.display
        status = subprocess.call(command, env=env)
        if status != 0:
            print(server.describe())
        return status


if __name__ == "__main__":
    sys.exit(main())
