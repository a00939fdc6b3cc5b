#!/usr/bin/env python3
"""The program the .deb installs, started as a user's desktop starts it: the
package (left in BUILD_DIR/package/ by the package check) is unpacked into a
throw-away root, and its menu entry's Exec line runs, with that root's bin/
first on PATH, under Xvfb, as an ordinary user (nobody), in a network
namespace of its own so that its clock's queries reach no server. The greeting
comes before the window; a name typed into group 1 and 保存配置 clicked go
to that user's data folder (XDG_DATA_HOME), not beside the program; Esc ends
it with 0.

Usage: deb_start.py BUILD_DIR VERSION. Exits 77 (skipped) when a tool is
missing or the test cannot run the program as another user without network
(it needs root for that)."""
import os
import shlex
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import x11_session as x  # noqa: E402

NOBODY = 65534
# Window coordinates: group 1's name box and 保存配置 (see the layout).
NAME_BOX = (70 + 40, 2 + 24 + 18 + 10)
SAVE = (109 + 40, 612 + 16)


def main():
    build, version = sys.argv[1:3]
    deb = os.path.join(build, "package", "lanqilu_%s_amd64.deb" % version)
    missing = x.missing_tools("Xvfb", "xdotool", "dpkg", "unshare", "setpriv")
    if missing:
        print("skipped: not installed:", " ".join(missing))
        return x.SKIP
    if os.geteuid() != 0 or subprocess.run(["unshare", "-n", "true"]).returncode != 0:
        print("skipped: needs root to start the program as another user without network")
        return x.SKIP
    assert os.path.isfile(deb), "no %s: the package check makes it" % deb
    deadline = x.Deadline(90)
    return x.report(lambda: start(deb, deadline))


def exec_line(root):
    with open(os.path.join(root, "usr/share/applications/lanqilu.desktop"), encoding="utf-8") as f:
        for line in f:
            if line.startswith("Exec="):
                # Field codes (%f, %u …) stand for files the desktop would hand over: none here.
                return [a for a in shlex.split(line[len("Exec="):].strip()) if not a.startswith("%")]
    raise AssertionError("the menu entry has no Exec line")


def start(deb, deadline):
    scratch = tempfile.mkdtemp(prefix="lanqilu-deb-start-")
    program = None
    try:
        os.chmod(scratch, 0o755)  # the user must reach the program
        root = os.path.join(scratch, "root")
        unpacked = subprocess.run(["dpkg", "-x", deb, root], capture_output=True, text=True, timeout=60)
        assert unpacked.returncode == 0, unpacked.stderr
        data = os.path.join(scratch, "data")
        os.mkdir(data)
        os.chown(data, NOBODY, NOBODY)
        command = exec_line(root)
        with x.live_display(deadline) as server:
            env = x.display_env(server.display)
            env.update(PATH=os.path.join(root, "usr/bin") + os.pathsep + env.get("PATH", "/usr/bin:/bin"),
                       XDG_DATA_HOME=data, HOME=data)
            program = subprocess.Popen(["unshare", "-n", "setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY,
                                        "--clear-groups", "--", *command], env=env, cwd=data,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            window = x.answer_greeting(env, deadline, program.pid, program)
            x.run(env, deadline, "xdotool", "windowfocus", "--sync", window)
            x.run(env, deadline, "xdotool", "mousemove", "--window", window, *map(str, NAME_BOX), "click", "1")
            x.run(env, deadline, "xdotool", "type", "--delay", "60", "deb")
            x.run(env, deadline, "xdotool", "mousemove", "--window", window, *map(str, SAVE), "click", "1")
            saved = os.path.join(data, "lanqilu", "信息.ini")
            x.wait_for("信息.ini in the user's data folder", lambda: os.path.exists(saved), deadline, timeout=15)
            with open(saved, "rb") as f:
                text = f.read().decode("gb18030")
            assert "[第一组]\r\n姓名=deb\r\n" in text, "the save holds %r" % text[:60]
            beside = os.path.join(root, "usr/bin/信息.ini")
            assert not os.path.exists(beside), "the save went beside the program"
            x.run(env, deadline, "xdotool", "windowfocus", "--sync", window, "key", "Escape")
            code = program.wait(timeout=deadline.left(20))
            assert code == 0, "exit code %d" % code
    finally:
        x.stop(program)
        shutil.rmtree(scratch, ignore_errors=True)
    print("deb: %s started from its menu entry as nobody, greeting, window, save in XDG_DATA_HOME, Esc ends with 0"
          % " ".join(command))
    return 0


if __name__ == "__main__":
    sys.exit(main())
