#!/usr/bin/env python3
"""The real program under its own Xvfb, read through the accessibility bus.
Ten people are pasted into 第一组 and filled; the same ten are pasted again
and the third is unticked with Space, so 人员十 moves up to 第九组: the dialog
offers to empty 第十组, which still holds 人员十, with its tick on, and Enter
fills. 保存配置 writes 信息.ini beside the program, read back here: nine
people, no ID twice. Then, for a second bank the same day, 第一组's copy
buttons are used, and 全部恢复 is pressed from the keyboard (Space) on 配置:
the question comes, Return (Yes) answers it, and every copy button is usable.

Usage: dedup_end_to_end.py PATH_TO_lanqilu_e2e. Exits 77 (skipped) when
Xvfb, xdotool, xclip, dbus-daemon or the AT-SPI bindings are missing. Bounded
in time; always ends the program, Xvfb, xclip and the D-Bus session."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import a11y_session as a11y  # noqa: E402
import x11_session as x  # noqa: E402

NUMERALS = ["一", "二", "三", "四", "五", "六", "七", "八", "九", "十"]
PEOPLE = [("人员" + NUMERALS[i], "1101011980030700%02d" % (i + 1), "139001390%02d" % (i + 1)) for i in range(10)]
TEN = "".join("%s\t%s\t%s\r\n" % p for p in PEOPLE)
DIALOG = "填入名单"


def main():
    return a11y.run_session(["Xvfb", "xdotool", "xclip"], 120, drive, "lanqilu-dedup-")


def saved_ids(record_file):
    ids = []
    with open(record_file, "rb") as f:
        for line in f.read().decode("gb18030").splitlines():
            if line.startswith("身份证=") and line != "身份证=":
                ids.append(line.split("=", 1)[1])
    return ids


def drive(tree, s, deadline):
    Atspi, env, window, program, record_file = tree.Atspi, s.env, s.window, s.program, s.record_file

    def node(name, *roles):
        return tree.wait_node(name, roles, deadline, timeout=15)

    def key_on(name, role, *keys):
        target = node(name, role)
        x.run(env, deadline, "xdotool", "windowfocus", "--sync", window)
        Atspi.Component.grab_focus(target)
        x.wait_for(name + " focused", lambda: (target.clear_cache(), target.get_state_set().contains(
            Atspi.StateType.FOCUSED))[1], deadline, timeout=10)
        x.run(env, deadline, "xdotool", "key", *keys)

    def paste(keys):
        key_on("第一组 姓名", Atspi.Role.TEXT, "ctrl+v")
        dialog = x.wait_for("the dialog", lambda: x.visible_window(env, deadline, program.pid, DIALOG),
                            deadline, timeout=15)
        x.run(env, deadline, "xdotool", "windowfocus", "--sync", dialog)
        node("读到的人员", Atspi.Role.TABLE)
        keys()
        x.run(env, deadline, "xdotool", "key", "Return")
        x.wait_for("the dialog to close",
                   lambda: x.visible_window(env, deadline, program.pid, DIALOG) is None, deadline, timeout=15)

    def names():
        return [tree.text(tree.box("第%s组 姓名" % NUMERALS[g])) for g in range(10)]

    node("第一组 姓名", Atspi.Role.TEXT)
    clip = x.serve_clipboard(env, TEN)
    try:
        paste(lambda: None)
        x.wait_for("ten people in groups 1 to 10", lambda: names() == [p[0] for p in PEOPLE], deadline, timeout=15)

        def untick_third():
            x.run(env, deadline, "xdotool", "key", "Down", "Down", "space")
            tick = node("同时清空第十组（人员十，本次填入第九组）", Atspi.Role.CHECK_BOX)
            tick.clear_cache()
            assert tick.get_state_set().contains(Atspi.StateType.CHECKED), "the duplicates' tick starts off"
        paste(untick_third)
    finally:
        x.stop(clip)
    nine = [p[0] for p in PEOPLE if p[0] != "人员三"]
    x.wait_for("nine people, 第十组 empty", lambda: names() == nine + [""], deadline, timeout=15)

    key_on("保存配置", Atspi.Role.PUSH_BUTTON, "space")
    ids = x.wait_for("信息.ini written", lambda: os.path.exists(record_file) and saved_ids(record_file),
                     deadline, timeout=15)
    assert sorted(ids) == sorted(p[1] for p in PEOPLE if p[0] != "人员三"), "saved IDs: %r" % ids
    assert len(set(ids)) == len(ids), "an ID saved twice: %r" % ids

    # A bank's first round used 第一组's buttons; 全部恢复 for the second.
    for field in ("姓名", "身份证", "手机号"):
        key_on("第一组 复制" + field, Atspi.Role.PUSH_BUTTON, "space")
    copy = node("第一组 复制手机号", Atspi.Role.PUSH_BUTTON)
    x.wait_for("第一组's buttons greyed", lambda: (copy.clear_cache(), not copy.get_state_set().contains(
        Atspi.StateType.ENABLED))[1], deadline, timeout=10)
    x.run(env, deadline, "xdotool", "windowfocus", "--sync", window, "key", *["ctrl+Next"] * 5)  # to 配置
    key_on("全部恢复 所有组的复制按钮", Atspi.Role.PUSH_BUTTON, "space")
    question = x.wait_for("the question", lambda: x.visible_window(env, deadline, program.pid, "全部恢复"),
                          deadline, timeout=15)
    x.run(env, deadline, "xdotool", "windowfocus", "--sync", question, "key", "Return")
    x.wait_for("第一组's buttons usable", lambda: (copy.clear_cache(), copy.get_state_set().contains(
        Atspi.StateType.ENABLED))[1], deadline, timeout=10)
    s.escape_ends_with_zero()
    print("dedup end to end: ten, then nine with the third unticked; 信息.ini holds no ID twice; "
          "全部恢复 by Space and Return restored every copy button")


if __name__ == "__main__":
    sys.exit(main())
