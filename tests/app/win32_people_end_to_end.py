#!/usr/bin/env python3
"""The real lanqilu.exe (its loopback build) under Wine: rows of people put on
the clipboard by another process (xclip), a mouse click into 编辑框2_姓名 and
Ctrl+V (xdotool). Group 3 holds a name from the 信息.ini beside the program,
so a question comes first: its No button leaves every box as it was; Return
(Yes, the default) fills groups 2 to 4, read back by the driver, with the
lowercase x marked as when typed. Then a .csv file of the same rows is
dropped on group 6 (WM_DROPFILES with a real file list) and fills groups 6
to 8.

Usage: win32_people_end_to_end.py LANQILU_E2E_EXE WIN32_DRIVER_EXE WINE_RUN
PREFIX. Needs LANQILU_WINE_DISPLAY, xdotool and xclip; exits 77 (skipped)
without them. Bounded in time; always ends the program and xclip."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import x11_session as x  # noqa: E402
import win32_end_to_end as w  # noqa: E402
from people_end_to_end import TABLE, ROWS, RECORDS, QUESTION, FIELDS, serve_clipboard  # noqa: E402

LOWERCASE_X = "身份证号末位应为大写 X"


def main():
    exe, driver_exe, wine = sys.argv[1], sys.argv[2], sys.argv[3:5]
    return w.run_wine_test(["xdotool", "xclip"], 200, lambda deadline: drive(exe, driver_exe, wine, deadline))


def centre(rect):
    left, top, right, bottom = map(int, rect.split())
    return (left + right) // 2, (top + bottom) // 2


def drive(exe, driver_exe, wine, deadline):
    env = dict(os.environ, DISPLAY=os.environ["LANQILU_WINE_DISPLAY"])
    with w.scratch("lanqilu-wine-people-") as (folder, started):
        home = os.path.join(folder, "纪念币 工具")
        program_exe, _ = x.program_beside(home, exe, "lanqilu.exe", RECORDS)
        d = w.Driver(wine, driver_exe, env, deadline)
        program = w.start_past_greeting(d, [*wine, program_exe], env, home, started)

        def boxes(first):
            return ["编辑框%d_%s" % (g, f) for g in range(first, first + 3) for f in FIELDS]

        def texts(first):
            return [d.ok("text", b) for b in boxes(first)]

        want = [field for row in ROWS for field in row]
        started.append(serve_clipboard(env, TABLE))
        x.wait_for("the old name loaded", lambda: d.ok("text", "编辑框3_姓名") == "旧名字", deadline, timeout=15)
        before = texts(2)

        def paste():
            point = centre(d.ok("rect", "编辑框2_姓名"))
            x.run(env, deadline, "xdotool", "mousemove", str(point[0]), str(point[1]), "click", "1")
            x.wait_for("the focus in 编辑框2_姓名", lambda: d.ok("focus", "-") == "编辑框2_姓名", deadline, timeout=10)
            x.run(env, deadline, "xdotool", "key", "ctrl+v")
            assert d.run("wait", QUESTION, "15000", timeout=20)[0] == 0, "no question after Ctrl+V"

        paste()
        d.ok("answer-no", QUESTION)
        x.wait_for("the question to close", lambda: not d.answer("visible", QUESTION), deadline, timeout=10)
        assert texts(2) == before, "No changed the boxes: %r" % texts(2)

        paste()
        d.ok("answer", QUESTION)
        x.wait_for("groups 2 to 4 filled", lambda: texts(2) == want, deadline, timeout=15)
        tip = d.ok("tip", "编辑框4_身份证")
        assert tip == LOWERCASE_X, "group 4's ID is marked %r" % tip

        # A file dropped on group 6, which lies on 第二页.
        x.run(env, deadline, "xdotool", "key", "ctrl+Tab")
        x.wait_for("第二页 in front", lambda: d.ok("page", "-") == "1", deadline, timeout=10)
        csv = os.path.join(folder, "名单.csv")
        with open(csv, "wb") as f:
            f.write(TABLE.replace("\t", ",").encode("gb18030"))
        left, top, _, _ = map(int, d.ok("rect", "分组框6").split())
        wine_path = "Z:" + csv.replace("/", "\\")  # Wine's drive for the whole file system
        d.ok("drop", "%d %d" % (left + 8, top + 8), wine_path)
        x.wait_for("groups 6 to 8 filled", lambda: texts(6) == want, deadline, timeout=15)
        assert d.ok("text", "编辑框5_姓名") == "", "the drop filled group 5"

        w.escape_ends_with_zero(d, program, deadline)
    print("win32 people end to end: Ctrl+V of xclip's rows asked, No kept the boxes, Yes filled groups 2 to 4; "
          "a dropped .csv filled groups 6 to 8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
