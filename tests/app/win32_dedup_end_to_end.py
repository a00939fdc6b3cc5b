#!/usr/bin/env python3
"""The real lanqilu.exe (its loopback build) under Wine. Ten people put on the
clipboard by another process (xclip) are pasted into 编辑框1_姓名 and filled;
the same ten are pasted again and the third is unticked with real keys (Down,
Down, Space), so 人员十 moves up to 第九组: the dialog offers to empty 第十组,
which still holds 人员十, with its tick on, and Return fills. 保存配置 writes
信息.ini beside the program, read back here: nine people, no ID twice. Then,
for a second bank the same day, 第一组's copy buttons are used, and from the
keyboard alone (Ctrl+PageUp to 配置, Tab to 全部恢复, Space) the question
comes; Return (Yes) answers it, and every copy button is usable again.

Usage: win32_dedup_end_to_end.py LANQILU_E2E_EXE WIN32_DRIVER_EXE WINE_RUN
PREFIX. Needs LANQILU_WINE_DISPLAY, xdotool and xclip; exits 77 (skipped)
without them. Bounded in time; always ends the program and xclip."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import wine_session as w  # noqa: E402
import x11_session as x  # noqa: E402

NUMERALS = ["一", "二", "三", "四", "五", "六", "七", "八", "九", "十"]
PEOPLE = [("人员" + NUMERALS[i], "1101011980030700%02d" % (i + 1), "139001390%02d" % (i + 1)) for i in range(10)]
TEN = "".join("%s\t%s\t%s\r\n" % p for p in PEOPLE)
DIALOG = "填入名单"
FIELDS = ("姓名", "身份证", "手机号")


def main():
    exe, driver_exe, wine = sys.argv[1], sys.argv[2], sys.argv[3:5]
    return w.run_wine_test(["xdotool", "xclip"], 190, lambda deadline: drive(exe, driver_exe, wine, deadline))


def saved_ids(record_file):
    with open(record_file, "rb") as f:
        lines = f.read().decode("gb18030").splitlines()
    return [line.split("=", 1)[1] for line in lines if line.startswith("身份证=") and line != "身份证="]


def drive(exe, driver_exe, wine, deadline):
    env = w.display_env()
    with w.scratch("lanqilu-wine-dedup-") as (folder, started):
        home = os.path.join(folder, "纪念币")
        program_exe, record_file = x.program_beside(home, exe, "lanqilu.exe")
        d = w.Driver(wine, driver_exe, env, deadline)
        program = w.start_past_greeting(d, [*wine, program_exe], env, home, started)

        def key(title, *keys):
            """Real keys, which the X server sends to the window with its focus."""
            found = x.run(env, deadline, "xdotool", "search", "--onlyvisible", "--name", "^%s$" % title)
            windows = found.stdout.decode().split()
            assert windows, "%s has no X window" % title
            x.run(env, deadline, "xdotool", "windowfocus", "--sync", windows[0], "key", "--delay", "80", *keys)

        def paste(then):
            point = w.centre(d.ok("rect", "编辑框1_姓名"))
            x.run(env, deadline, "xdotool", "mousemove", str(point[0]), str(point[1]), "click", "1")
            x.wait_for("the focus in 编辑框1_姓名", lambda: d.ok("focus", "-") == "编辑框1_姓名", deadline, timeout=10)
            x.run(env, deadline, "xdotool", "key", "ctrl+v")
            assert d.run("wait", DIALOG, "15000", timeout=20)[0] == 0, "no dialog"
            x.wait_for("the list in focus", lambda: d.ok("preview-focus", "-") == "list", deadline, timeout=10)
            then()
            key(DIALOG, "Return")
            x.wait_for("the dialog to close", lambda: not d.answer("visible", DIALOG), deadline, timeout=15)

        def names():
            return [d.ok("text", "编辑框%d_姓名" % g) for g in range(1, 11)]

        started.append(x.serve_clipboard(env, TEN))
        paste(lambda: None)
        x.wait_for("ten people in groups 1 to 10", lambda: names() == [p[0] for p in PEOPLE], deadline, timeout=15)

        def untick_third():
            key(DIALOG, "Down", "Down", "space")
            x.wait_for("the third row unticked",
                       lambda: d.ok("preview-rows", "-").splitlines()[2].startswith("0\t"), deadline, timeout=10)
            tick = d.ok("preview-duplicates", "-")
            assert tick == "1 同时清空第十组（人员十，本次填入第九组）", "the duplicates' tick: %r" % tick
        paste(untick_third)
        nine = [p[0] for p in PEOPLE if p[0] != "人员三"]
        x.wait_for("nine people, 第十组 empty", lambda: names() == nine + [""], deadline, timeout=15)

        d.ok("click", "按钮_保存配置")
        ids = x.wait_for("信息.ini written", lambda: os.path.exists(record_file) and saved_ids(record_file),
                         deadline, timeout=15)
        assert sorted(ids) == sorted(p[1] for p in PEOPLE if p[0] != "人员三"), "saved IDs: %r" % ids
        assert len(set(ids)) == len(ids), "an ID saved twice: %r" % ids

        # A bank's first round used 第一组's buttons; 全部恢复 for the second.
        for field in FIELDS:
            d.ok("click", "按钮1_" + field)
        x.wait_for("第一组's buttons greyed", lambda: d.ok("enabled", "按钮1_手机号") == "0", deadline, timeout=10)
        point = w.centre(d.ok("rect", "编辑框1_姓名"))
        x.run(env, deadline, "xdotool", "mousemove", str(point[0]), str(point[1]), "click", "1")
        x.wait_for("the focus in 编辑框1_姓名", lambda: d.ok("focus", "-") == "编辑框1_姓名", deadline, timeout=10)
        x.run(env, deadline, "xdotool", "key", "ctrl+Prior")  # 第一页 round to 配置
        x.wait_for("配置 in front", lambda: d.ok("page", "-") == "5", deadline, timeout=10)
        for _ in range(20):
            if d.ok("focus", "-") == "按钮_全部恢复":
                break
            x.run(env, deadline, "xdotool", "key", "Tab")
        assert d.ok("focus", "-") == "按钮_全部恢复", "Tab never reached 全部恢复"
        x.run(env, deadline, "xdotool", "key", "space")
        assert d.run("wait", "全部恢复", "15000", timeout=20)[0] == 0, "no question"
        key("全部恢复", "Return")
        x.wait_for("every copy button usable",
                   lambda: all(d.ok("enabled", "按钮%d_%s" % (g, f)) == "1" for g in (1,) for f in FIELDS),
                   deadline, timeout=10)
        w.escape_ends_with_zero(d, program, deadline)
    print("win32 dedup end to end: ten, then nine with the third unticked; 信息.ini holds no ID twice; "
          "全部恢复 by Ctrl+PageUp, Tab, Space and Return restored the copy buttons")
    return 0


if __name__ == "__main__":
    sys.exit(main())
