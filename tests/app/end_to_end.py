#!/usr/bin/env python3
"""The real program under its own Xvfb: answer the greeting with a key, type a
name with a character outside GBK into group 1, click its copy button, and read
the clipboard from another process, which must give exactly the name.

Usage: end_to_end.py PATH_TO_lanqilu_e2e. Exits 77 (skipped) when Xvfb, xdotool
or xclip is missing. Bounded in time; always ends the program and Xvfb."""
import os
import shutil
import subprocess
import sys
import time

# 𠮷 (U+20BB7) is not in GBK; GB18030 encodes it, so it must survive.
NAME = "张𠮷"
# Window-relative centres, from the layout: tab control at y 2, group 1 at
# y 24 in it, edit box and copy button at y 18 in the group, 20 px high.
NAME_BOX = (70 + 40, 2 + 24 + 18 + 10)
NAME_COPY = (216 + 40, 2 + 24 + 18 + 10)
DEADLINE = time.monotonic() + 90


def run(env, *args, timeout=15):
    left = max(1.0, min(timeout, DEADLINE - time.monotonic()))
    return subprocess.run(list(args), env=env, capture_output=True, timeout=left)


def wait_for(what, probe, timeout=30):
    end = min(time.monotonic() + timeout, DEADLINE)
    while time.monotonic() < end:
        value = probe()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


def visible_window(env, pid, title):
    """The id of the program's visible window with that title, or None."""
    found = run(env, "xdotool", "search", "--onlyvisible", "--pid", str(pid))
    for wid in found.stdout.decode().split():
        name = run(env, "xdotool", "getwindowname", wid).stdout.decode().strip()
        if name == title:
            return wid
    return None


def start_xvfb():
    """Xvfb on a display number it picks itself; returns (process, ':N')."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n") and time.monotonic() < DEADLINE:
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        xvfb.kill()
        raise AssertionError("Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


def stop(process):
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main():
    exe = sys.argv[1]
    missing = [t for t in ("Xvfb", "xdotool", "xclip") if shutil.which(t) is None]
    if missing:
        print("skipped: not installed:", " ".join(missing))
        return 77
    xvfb = program = None
    try:
        xvfb, display = start_xvfb()
        env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
        env["DISPLAY"] = display
        program = subprocess.Popen([exe], env=env, stdout=subprocess.DEVNULL)

        # The greeting comes first, before the main window; a key answers it.
        greeting = wait_for("the greeting", lambda: visible_window(env, program.pid, "信息："))
        assert visible_window(env, program.pid, "岚栖录") is None, "main window shown before the greeting"
        run(env, "xdotool", "windowfocus", "--sync", greeting, "key", "Return")

        window = wait_for("the main window", lambda: visible_window(env, program.pid, "岚栖录"))
        run(env, "xdotool", "windowfocus", "--sync", window)
        run(env, "xdotool", "mousemove", "--window", window, *map(str, NAME_BOX), "click", "1")
        time.sleep(0.5)
        # One character at a time: xdotool maps each onto a spare key code
        # first, and the program needs a moment to see the new key map.
        for ch in NAME:
            run(env, "xdotool", "type", "--delay", "150", ch)
            time.sleep(0.3)
        run(env, "xdotool", "mousemove", "--window", window, *map(str, NAME_COPY), "click", "1")

        # Another process pastes: the program serves the clipboard from its event loop.
        def clipboard():
            out = run(env, "xclip", "-o", "-selection", "clipboard", timeout=5)
            return out.stdout if out.returncode == 0 and out.stdout else None
        got = wait_for("the clipboard", clipboard, timeout=10)
        assert got == NAME.encode("utf-8"), "clipboard holds %r, not %r" % (got.decode(errors="replace"), NAME)

        # Esc closes the window, and the program ends with 0.
        run(env, "xdotool", "windowfocus", "--sync", window, "key", "Escape")
        code = program.wait(timeout=max(1.0, min(20, DEADLINE - time.monotonic())))
        assert code == 0, "exit code %d" % code
        print("end to end: greeting answered, %s copied and pasted elsewhere, closed with 0" % NAME)
        return 0
    except (AssertionError, subprocess.TimeoutExpired) as e:
        print("FAILED:", e)
        return 1
    finally:
        stop(program)
        stop(xvfb)


if __name__ == "__main__":
    sys.exit(main())
