#!/usr/bin/env python3
"""The real program under its own Xvfb: answer the greeting with a key, paste a
name with a character outside GBK into group 1 from another process (as a
spreadsheet cell, with its CR LF), click its copy button, and read the
clipboard from another process, which must give exactly the name.

Usage: end_to_end.py PATH_TO_lanqilu_e2e. Exits 77 (skipped) when Xvfb, xdotool
or xclip is missing. Bounded in time; always ends the program and Xvfb."""
import os
import subprocess
import sys
import threading

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import x11_session as x  # noqa: E402

# 𠮷 (U+20BB7) is not in GBK; GB18030 encodes it, so it must survive.
NAME = "张𠮷"
# Window-relative centres, from the layout: tab control at y 2, group 1 at
# y 24 in it, edit box and copy button at y 18 in the group, 20 px high.
NAME_BOX = (70 + 40, 2 + 24 + 18 + 10)
NAME_COPY = (216 + 40, 2 + 24 + 18 + 10)


def main():
    exe = sys.argv[1]
    return x.run_test(["Xvfb", "xdotool", "xclip"], 90, lambda deadline: copy_and_paste(exe, deadline))


def copy_and_paste(exe, deadline):
    # The greeting comes first, before the main window; a key answers it.
    with x.program_session(exe, deadline) as s:
        env, window = s.env, s.window

        def clipboard():
            out = x.run(env, deadline, "xclip", "-o", "-selection", "clipboard", timeout=5)
            return out.stdout if out.returncode == 0 and out.stdout else None

        # xclip serves the cell until another client takes the clipboard, and
        # says on stderr each time it has served a request.
        cell = (NAME + "\r\n").encode("utf-8")
        source = subprocess.Popen(["xclip", "-i", "-selection", "clipboard", "-verbose"], env=env,
                                  stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        said = []
        threading.Thread(target=lambda: said.extend(source.stderr), daemon=True).start()

        def served():
            return sum(1 for line in list(said) if b"Waiting for selection request number" in line) - 1

        try:
            source.stdin.write(cell)
            source.stdin.close()
            x.wait_for("the cell on the clipboard", lambda: clipboard() == cell, deadline, timeout=10)
            before = served()
            x.run(env, deadline, "xdotool", "windowfocus", "--sync", window)
            x.run(env, deadline, "xdotool", "mousemove", "--window", window, *map(str, NAME_BOX), "click", "1")
            x.run(env, deadline, "xdotool", "key", "ctrl+v")
            # The program has fetched the cell; X delivers the click below
            # after the keys, so it copies the box with the cell pasted in.
            x.wait_for("the program to paste the cell", lambda: served() > before, deadline, timeout=15)
            x.run(env, deadline, "xdotool", "mousemove", "--window", window, *map(str, NAME_COPY), "click", "1")
            # The program's copy takes the clipboard from xclip, which then ends.
            x.wait_for("the copy to take the clipboard", lambda: source.poll() is not None, deadline, timeout=15)
        finally:
            x.stop(source)
        got = x.wait_for("the clipboard", clipboard, deadline, timeout=10)
        assert got == NAME.encode("utf-8"), "clipboard holds %r, not %r" % (got.decode(errors="replace"), NAME)

        # Esc closes the window, and the program ends with 0 without saving.
        x.run(env, deadline, "xdotool", "windowfocus", "--sync", window, "key", "Escape")
        code = s.program.wait(timeout=deadline.left(20))
        assert code == 0, "exit code %d" % code
        assert not os.path.exists(os.path.join(s.directory, "信息.ini")), "closing wrote the record file"
    print("end to end: greeting answered, %s pasted in, copied and pasted elsewhere, closed with 0" % NAME)
    return 0


if __name__ == "__main__":
    sys.exit(main())
