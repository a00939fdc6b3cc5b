#!/usr/bin/env python3
"""The real program under its own Xvfb, read through the accessibility bus:
rows of people put on the clipboard by another process (xclip), a click into
编辑框2_姓名 and Ctrl+V. Group 3 holds a name from the 信息.ini beside the
program, so a question comes first: No (Alt+N; Esc does not answer it) leaves every box as it was,
Return (Yes, the default) fills groups 2 to 4, each field as the rows hold
it, and the checks mark the lowercase x as they do when it is typed.

Usage: people_end_to_end.py PATH_TO_lanqilu_e2e. Exits 77 (skipped) when
Xvfb, xdotool, xclip, dbus-daemon or the AT-SPI bindings are missing. Bounded
in time; always ends the program, Xvfb, xclip and the D-Bus session."""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_session as x  # noqa: E402
import marks_end_to_end as a11y  # noqa: E402

TABLE = ("姓名\t身份证号\t手机号\r\n"
         "张三\t110101198003072514\t13800138000\r\n"
         "阿依古丽·买买提\t440304199001011233\t13900139000\r\n"
         "𠮷田\t11010519491231002x\t13700137000\r\n")
ROWS = [("张三", "110101198003072514", "13800138000"),
        ("阿依古丽·买买提", "440304199001011233", "13900139000"),
        ("𠮷田", "11010519491231002x", "13700137000")]
RECORDS = "[第三组]\r\n姓名=旧名字\r\n".encode("gb18030")
QUESTION = "填入名单"
# Group 2's name box, window-relative: tab control at y 2, group 2 at y 140
# in it, the box at 70, 18 (80 x 20).
NAME_BOX_2 = (70 + 40, 2 + 140 + 18 + 10)
FIELDS = ("姓名", "身份证", "手机号")
GROUPS = ("第二组", "第三组", "第四组")


def main():
    exe = sys.argv[1]
    if a11y.atspi() is None and os.path.exists(a11y.SYSTEM_PYTHON) and \
            os.path.realpath(sys.executable) != a11y.SYSTEM_PYTHON:
        os.execv(a11y.SYSTEM_PYTHON, [a11y.SYSTEM_PYTHON, os.path.abspath(__file__), *sys.argv[1:]])
    missing = x.missing_tools("Xvfb", "xdotool", "xclip", "dbus-daemon")
    if a11y.atspi() is None:
        missing.append("the AT-SPI bindings (gir1.2-atspi-2.0, python3-gi)")
    if missing:
        print("skipped: not installed:", ", ".join(missing))
        return x.SKIP
    deadline = x.Deadline(100)
    return x.report(lambda: a11y.with_session_bus(lambda: paste_people(exe, deadline), deadline))


def paste_people(exe, deadline):
    Atspi, Gio, GLib = a11y.atspi()
    a11y.enable_accessibility(Gio, GLib)
    Atspi.init()
    directory = tempfile.mkdtemp(prefix="lanqilu-people-")
    try:
        copy, _ = x.program_beside(directory, exe, records=RECORDS)
        with x.live_display(deadline) as server:
            env = x.display_env(server.display)
            program = subprocess.Popen([copy], env=env, cwd=directory, stdout=subprocess.DEVNULL)
            try:
                window = x.answer_greeting(env, deadline, program.pid, program)
                drive(Atspi, GLib, env, window, program, deadline)
            finally:
                x.stop(program)
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    print("people end to end: No left the boxes, Yes filled groups 2 to 4 from the clipboard's rows")
    return 0


def drive(Atspi, GLib, env, window, program, deadline):
    def node(name):
        return x.wait_for(name + " on the accessibility bus", lambda: a11y.find_box(Atspi, program.pid, name),
                          deadline, timeout=30)

    boxes = {(g, f): node(g + " " + f) for g in GROUPS for f in FIELDS}

    def text(key):
        while GLib.MainContext.default().iteration(False):
            pass
        n = boxes[key]
        n.clear_cache()
        return Atspi.Text.get_text(n, 0, -1)

    def snapshot():
        return {k: text(k) for k in boxes}

    # Another process owns the clipboard, as a spreadsheet does.
    clip = serve_clipboard(env, TABLE)
    try:
        paste_and_check(Atspi, env, window, program, deadline, text, snapshot, boxes)
    finally:
        x.stop(clip)


def serve_clipboard(env, text):
    """xclip owning the clipboard with text, in the foreground (no fork), so
    that stopping the process returned ends it."""
    clip = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"], env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    clip.stdin.write(text.encode("utf-8"))
    clip.stdin.close()
    # Pasted before xclip has taken the clipboard, the paste would find it empty.
    end = time.monotonic() + 10
    while time.monotonic() < end:
        out = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env, capture_output=True, timeout=5)
        if out.stdout == text.encode("utf-8"):
            break
        time.sleep(0.1)
    return clip


def paste_and_check(Atspi, env, window, program, deadline, text, snapshot, boxes):
    x.wait_for("the old name loaded", lambda: text(("第三组", "姓名")) == "旧名字", deadline, timeout=15)
    before = snapshot()

    def paste_and_answer(key):
        x.run(env, deadline, "xdotool", "windowfocus", "--sync", window)
        x.run(env, deadline, "xdotool", "mousemove", "--window", window, *map(str, NAME_BOX_2), "click", "1")
        x.run(env, deadline, "xdotool", "key", "ctrl+v")
        question = x.wait_for("the question", lambda: x.visible_window(env, deadline, program.pid, QUESTION),
                              deadline, timeout=15)
        x.run(env, deadline, "xdotool", "windowfocus", "--sync", question, "key", key)
        x.wait_for("the question to close",
                   lambda: x.visible_window(env, deadline, program.pid, QUESTION) is None, deadline, timeout=15)

    paste_and_answer("alt+n")
    assert snapshot() == before, "No changed the boxes: %r" % snapshot()
    paste_and_answer("Return")
    want = {(g, f): row[i] for g, row in zip(GROUPS, ROWS) for i, f in enumerate(FIELDS)}
    x.wait_for("groups 2 to 4 filled", lambda: snapshot() == want, deadline, timeout=15)
    mark = boxes[("第四组", "身份证")]
    mark.clear_cache()
    assert mark.get_description() == "身份证号末位应为大写 X", "group 4's ID mark: %r" % mark.get_description()
    x.run(env, deadline, "xdotool", "windowfocus", "--sync", window, "key", "Escape")
    code = program.wait(timeout=deadline.left(20))
    assert code == 0, "exit code %d" % code


if __name__ == "__main__":
    sys.exit(main())
