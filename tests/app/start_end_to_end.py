#!/usr/bin/env python3
"""How the real program starts on the displays users have.

1. A display reachable only through its abstract socket (the socket file in
   /tmp/.X11-unix is gone, as under a private /tmp) with a 40-pixel panel at
   the top of the screen: the program starts, and its 320 x 700 window is
   centred on the area the panel leaves, so the title bar is not under it.
2. No display at all, and a display that does not answer: one plain sentence
   on stderr and exit code 1, not the toolkit's abort.

Usage: start_end_to_end.py PATH_TO_lanqilu_e2e. Exits 77 (skipped) when Xvfb,
xdotool or xprop is missing. Bounded in time; always ends what it started."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import x11_session as x  # noqa: E402

OUTER_WIDTH, OUTER_HEIGHT = 320, 700
PANEL = 40


def main():
    exe = sys.argv[1]
    return x.run_test(["Xvfb", "xdotool", "xprop"], 100, lambda deadline: (
        without_socket_file_under_a_panel(exe, deadline) or without_display(exe, deadline)))


def without_socket_file_under_a_panel(exe, deadline):
    with x.program_session(exe, deadline, start=False) as s:
        return _without_socket_file_under_a_panel(s, deadline)


def _without_socket_file_under_a_panel(s, deadline):
    keeper = None
    try:
        env = s.env
        display = env["DISPLAY"]
        # A client that stays, so the work area outlives every other client
        # even on a server that resets. It prints the root property once it
        # is connected.
        keeper = subprocess.Popen(["xprop", "-root", "-spy", "_NET_WORKAREA"], env=env,
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        assert keeper.stdout.readline(), "xprop could not connect"
        # The server keeps listening on both sockets; only the file's name goes.
        os.unlink("/tmp/.X11-unix/X" + display[1:])
        size = x.run(env, deadline, "xdotool", "getdisplaygeometry").stdout.decode().split()
        width, height = int(size[0]), int(size[1])
        # What a window manager publishes for a panel along the top edge.
        area = (0, PANEL, width, height - PANEL)
        done = x.run(env, deadline, "xprop", "-root", "-f", "_NET_WORKAREA", "32cccc",
                     "-set", "_NET_WORKAREA", ", ".join(map(str, area)))
        assert done.returncode == 0, "xprop could not set the work area: %s" % done.stderr.decode()

        window = s.start()
        shell = x.run(env, deadline, "xdotool", "getwindowgeometry", "--shell", window).stdout.decode()
        geometry = dict(line.split("=", 1) for line in shell.split())
        left, top = int(geometry["X"]), int(geometry["Y"])
        expected = (area[0] + (area[2] - OUTER_WIDTH) // 2, area[1] + (area[3] - OUTER_HEIGHT) // 2)
        assert (left, top) == expected, "window at %d,%d on a %dx%d screen with a %d px panel; expected %d,%d" % (
            left, top, width, height, PANEL, *expected)
        assert s.program.poll() is None, "the program ended"
    finally:
        x.stop(keeper)
    print("started without the socket file; window at %d,%d, below the %d px panel" % (left, top, PANEL))
    return 0


def without_display(exe, deadline):
    base = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM")}
    cases = [
        ({}, "There is no display to show the window on; to run it on a virtual screen, use: xvfb-run -a " + exe),
        # No server has that number, on either socket.
        ({"DISPLAY": ":64999"},
         "The display :64999 does not answer; to run the program on a virtual screen, use: xvfb-run -a " + exe),
    ]
    with tempfile.TemporaryDirectory(prefix="lanqilu-start-") as directory:
        for extra, sentence in cases:
            done = subprocess.run([exe], env=dict(base, **extra), cwd=directory, capture_output=True,
                                  timeout=deadline.left(30))
            said = done.stderr.decode(errors="replace")
            assert done.returncode == 1, "%r: exit code %d, stderr %r" % (extra, done.returncode, said)
            assert said == sentence + "\n", "%r: stderr %r" % (extra, said)
            assert not os.listdir(directory), "%r: the program left files behind" % extra
    print("no display: one sentence and exit code 1, for no DISPLAY and for one that does not answer")
    return 0


if __name__ == "__main__":
    sys.exit(main())
