#!/usr/bin/env python3
"""The real lanqilu.exe (its loopback build) under Wine: rows of people put on
the clipboard by another process (xclip), a mouse click into 编辑框1_姓名 and
Ctrl+V (xdotool). Group 3 holds a name from the 信息.ini beside the program
and group 25 another, so the 填入名单 dialog shows "将替换：旧名字" and offers to
clear the later groups; an empty line among the rows is listed as passed over. The driver reads the dialog's rows and ticks from
another process. Esc leaves every box as it was. The second time a paste key
(Ctrl+Alt+1) pressed while the dialog is in front changes no clipboard and
greys no button; Down and Space (real keys) untick the second person, the
later one moves up a group, and Return fills groups 1 and 2 only. Then a
.csv of the same rows dropped on group 24 (WM_DROPFILES with a real file
list) opens the dialog from group 24: the third person, beyond 第二十五组, is
painted grey (read from the screen); Space unticks the first person, the
others move up into groups 24 and 25, and Return fills those two; 第二组,
which held 𠮷田 already, empties (the duplicates' tick). Last, the
bytes LibreOffice Calc put on the clipboard for a sign-up sheet (a title, a
header with columns we do not fill, phones written with blanks and +86, an
empty row and a total) are pasted into 编辑框1_姓名: the dialog shows exactly
the people a careful reader takes from it, and Return fills them in.

Usage: win32_people_end_to_end.py LANQILU_E2E_EXE WIN32_DRIVER_EXE WINE_RUN
PREFIX. Needs LANQILU_WINE_DISPLAY, xdotool and xclip; exits 77 (skipped)
without them. Bounded in time; always ends the program and xclip."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import wine_session as w  # noqa: E402
import x11_session as x  # noqa: E402
from people_fixtures import CALC_COPY, copied, expected_people  # noqa: E402

# Three people with valid numbers, as a spreadsheet copies them.
ROWS = [("张三", "110101198003072514", "13800138000"),
        ("阿依古丽·买买提", "440304199001011233", "13900139000"),
        ("𠮷田", "11010519491231002X", "13700137000")]
# An empty line between them, which the dialog lists as passed over.
TABLE = "".join("\t".join(row) + "\r\n" + ("\r\n" if i == 1 else "") for i, row in enumerate(ROWS))
PASSED = "第3行：空行"
RECORDS = "[第三组]\r\n姓名=旧名字\r\n[第二十五组]\r\n姓名=王五\r\n".encode("gb18030")
DIALOG = "填入名单"
FIELDS = ("姓名", "身份证", "手机号")


def main():
    exe, driver_exe, wine = sys.argv[1], sys.argv[2], sys.argv[3:5]
    return w.run_wine_test(["xdotool", "xclip"], 230, lambda deadline: drive(exe, driver_exe, wine, deadline))


def rows_line(tick, group, row, note=""):
    return "\t".join((tick, group, *row, note))


def drive(exe, driver_exe, wine, deadline):
    env = w.display_env()
    with w.scratch("lanqilu-wine-people-") as (folder, started):
        home = os.path.join(folder, "纪念币 工具")
        program_exe, _ = x.program_beside(home, exe, "lanqilu.exe", RECORDS)
        d = w.Driver(wine, driver_exe, env, deadline)
        program = w.start_past_greeting(d, [*wine, program_exe], env, home, started)
        groups = (1, 2, 3, 4, 23, 24, 25)
        boxes = ["编辑框%d_%s" % (g, f) for g in groups for f in FIELDS]

        def texts():
            return [d.ok("text", b) for b in boxes]

        def key(*keys):
            """Real keys to the dialog, which the X server sends to the window with its focus."""
            found = x.run(env, deadline, "xdotool", "search", "--onlyvisible", "--name", "^%s$" % DIALOG)
            windows = found.stdout.decode().split()
            assert windows, "the dialog has no X window"
            x.run(env, deadline, "xdotool", "windowfocus", "--sync", windows[0], "key", "--delay", "80", *keys)

        def dialog_opens():
            assert d.run("wait", DIALOG, "15000", timeout=20)[0] == 0, "no dialog; the windows:\n" + d.run(
                "windows", "-")[1]
            x.wait_for("the list in focus", lambda: d.ok("preview-focus", "-") == "list", deadline, timeout=10)

        def closes():
            x.wait_for("the dialog to close", lambda: not d.answer("visible", DIALOG), deadline, timeout=15)

        started.append(x.serve_clipboard(env, TABLE))
        x.wait_for("the old names loaded", lambda: d.ok("text", "编辑框3_姓名") == "旧名字", deadline, timeout=15)
        before = texts()

        def paste():
            point = w.centre(d.ok("rect", "编辑框1_姓名"))
            x.run(env, deadline, "xdotool", "mousemove", str(point[0]), str(point[1]), "click", "1")
            x.wait_for("the focus in 编辑框1_姓名", lambda: d.ok("focus", "-") == "编辑框1_姓名", deadline, timeout=10)
            x.run(env, deadline, "xdotool", "key", "ctrl+v")
            dialog_opens()

        paste()
        shown = d.ok("preview-rows", "-").splitlines()
        assert shown == [rows_line("1", "第一组", ROWS[0]), rows_line("1", "第二组", ROWS[1]),
                         rows_line("1", "第三组", ROWS[2], "将替换：旧名字")], "the rows: %r" % shown
        passed = d.ok("preview-passed", "-")
        assert passed == PASSED, "the lines passed over: %r" % passed
        clear = d.ok("preview-clear", "-")
        assert clear == "0 同时清空第四组到第二十五组", "the clear tick: %r" % clear
        assert d.ok("preview-greyed", "-") == "", "a row painted grey"
        key("Escape")
        closes()
        assert texts() == before, "Esc changed the boxes: %r" % texts()

        paste()
        # A paste key while the dialog is in front: it beeps and does nothing.
        clipboard = d.ok("clipboard", "-")
        buttons = {b: d.ok("enabled", b) for b in ("按钮1_姓名", "按钮1_身份证", "按钮1_手机号", "按钮3_姓名")}
        key("ctrl+alt+1")
        key("Down", "space")
        x.wait_for("the second row unticked", lambda: d.ok("preview-rows", "-").splitlines()[1].startswith("0\t"),
                   deadline, timeout=10)
        shown = d.ok("preview-rows", "-").splitlines()
        assert shown == [rows_line("1", "第一组", ROWS[0]), rows_line("0", "", ROWS[1]),
                         rows_line("1", "第二组", ROWS[2])], "after Space: %r" % shown
        clear = d.ok("preview-clear", "-")
        assert clear == "0 同时清空第三组到第二十五组", "the clear tick after Space: %r" % clear
        assert d.ok("clipboard", "-") == clipboard, "the paste key changed the clipboard"
        assert {b: d.ok("enabled", b) for b in buttons} == buttons, "the paste key greyed a button"
        assert d.answer("visible", DIALOG), "the paste key closed the dialog"
        key("Return")
        closes()
        want = list(before)
        want[0:6] = [*ROWS[0], *ROWS[2]]
        x.wait_for("groups 1 and 2 filled", lambda: texts() == want, deadline, timeout=15)

        # A file dropped on group 24, which lies on 第五页.
        x.run(env, deadline, "xdotool", "key", "--delay", "80", "ctrl+Prior", "ctrl+Prior")  # round past 配置
        x.wait_for("第五页 in front", lambda: d.ok("page", "-") == "4", deadline, timeout=10)
        csv = os.path.join(folder, "名单.csv")
        with open(csv, "wb") as f:
            f.write(TABLE.replace("\t", ",").encode("gb18030"))
        left, top, _, _ = map(int, d.ok("rect", "分组框24").split())
        wine_path = "Z:" + csv.replace("/", "\\")  # Wine's drive for the whole file system
        d.ok("drop", "%d %d" % (left + 8, top + 8), wine_path)
        dialog_opens()
        shown = d.ok("preview-rows", "-").splitlines()
        assert shown == [rows_line("1", "第二十四组", ROWS[0]), rows_line("1", "第二十五组", ROWS[1], "将替换：王五"),
                         rows_line("1", "", ROWS[2], "超出第二十五组")], "the dropped file's rows: %r" % shown
        assert d.ok("preview-clear", "-") == "hidden", "a clear tick with nothing after the block"
        dup = d.ok("preview-duplicates", "-")
        assert dup == "1 同时清空第一组（张三，本次填入第二十四组）", "the duplicates' tick: %r" % dup
        # The first row is selected, in the highlight's colours: the others tell.
        x.wait_for("the third row painted grey", lambda: d.ok("preview-greyed", "-") == "2", deadline, timeout=10)
        key("space")
        x.wait_for("the first row unticked", lambda: d.ok("preview-rows", "-").startswith("0\t"), deadline,
                   timeout=10)
        shown = d.ok("preview-rows", "-").splitlines()
        assert shown == [rows_line("0", "", ROWS[0]), rows_line("1", "第二十四组", ROWS[1]),
                         rows_line("1", "第二十五组", ROWS[2], "将替换：王五")], "after Space: %r" % shown
        x.wait_for("no row painted grey", lambda: d.ok("preview-greyed", "-") == "", deadline, timeout=10)
        dup = d.ok("preview-duplicates", "-")
        assert dup == "1 同时清空第二组（𠮷田，本次填入第二十五组）", "the duplicates' tick after Space: %r" % dup
        key("Return")
        closes()
        want[-6:] = [*ROWS[1], *ROWS[2]]
        # 𠮷田 was in 第二组 already: that group empties, so each person is in one group.
        want[3:6] = ["", "", ""]
        x.wait_for("groups 24 and 25 filled", lambda: texts() == want, deadline, timeout=15)

        # A real spreadsheet's copy, back on 第一页 (past 配置).
        x.run(env, deadline, "xdotool", "key", "--delay", "80", "ctrl+Next", "ctrl+Next")
        x.wait_for("第一页 in front", lambda: d.ok("page", "-") == "0", deadline, timeout=10)
        started.append(x.serve_clipboard(env, copied(CALC_COPY)))
        people = expected_people(CALC_COPY)
        paste()
        shown = [tuple(line.split("\t")[2:5]) for line in d.ok("preview-rows", "-").splitlines()]
        assert shown == people, "the Calc copy's rows: %r" % shown
        key("Return")
        closes()
        filled = lambda: [tuple(d.ok("text", "编辑框%d_%s" % (g + 1, f)) for f in FIELDS)  # noqa: E731
                          for g in range(len(people))]
        x.wait_for("the Calc copy's people in groups 1 on", lambda: filled() == people, deadline, timeout=20)

        w.escape_ends_with_zero(d, program, deadline)
    print("win32 people end to end: Ctrl+V of xclip's rows showed three rows with 将替换：旧名字 and the clear "
          "tick; Esc kept the boxes; a paste key in the dialog did nothing; Down, Space and Return filled "
          "groups 1 and 2; a dropped .csv showed 第二十四组, 第二十五组 and a grey row beyond, Space and Return "
          "filled groups 24 and 25; Calc's copy of a sign-up sheet showed and filled its people")
    return 0


if __name__ == "__main__":
    sys.exit(main())
