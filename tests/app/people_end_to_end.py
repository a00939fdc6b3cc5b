#!/usr/bin/env python3
"""The real program under its own Xvfb, read through the accessibility bus:
rows of people put on the clipboard by another process (xclip), a click into
编辑框2_姓名 and Ctrl+V. The 填入名单 dialog opens, read as a screen reader
reads it: one row per person with its group, whole numbers and notes (group 3
holds a name from the 信息.ini beside the program: "将替换：旧名字"), and the
tick that offers to clear the later groups (group 6 holds a phone). A paste
key pressed while the dialog is in front copies and greys nothing. Esc leaves
every box as it was; on the second paste Space unticks the focused second row,
the later row moves up a group, and Enter fills groups 2 and 3. Last, the
bytes LibreOffice Calc put on the clipboard for a sign-up sheet (a title, a
header with columns we do not fill, phones written with blanks and +86, an
empty row and a total) are pasted into 编辑框1_姓名: the dialog shows exactly
the people a careful reader takes from it, and Enter fills them in.

Usage: people_end_to_end.py PATH_TO_lanqilu_e2e. Exits 77 (skipped) when
Xvfb, xdotool, xclip, dbus-daemon or the AT-SPI bindings are missing. Bounded
in time; always ends the program, Xvfb, xclip and the D-Bus session."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import a11y_session as a11y  # noqa: E402
import x11_session as x  # noqa: E402
from people_fixtures import CALC_COPY, copied, expected_people  # noqa: E402

TABLE = ("姓名\t身份证号\t手机号\r\n"
         "张三\t110101198003072514\t13800138000\r\n"
         "阿依古丽·买买提\t440304199001011233\t13900139000\r\n"
         "𠮷田\t320102198506153418\t13700137000\r\n")
ROWS = [("张三", "110101198003072514", "13800138000"),
        ("阿依古丽·买买提", "440304199001011233", "13900139000"),
        ("𠮷田", "320102198506153418", "13700137000")]
RECORDS = "[第三组]\r\n姓名=旧名字\r\n[第六组]\r\n手机号=13600136000\r\n".encode("gb18030")
DIALOG = "填入名单"
NUMERALS = "一二三四五六七八九十"
# Group 2's name box, window-relative: tab control at y 2, group 2 at y 140
# in it, the box at 70, 18 (80 x 20).
NAME_BOX_2 = (70 + 40, 2 + 140 + 18 + 10)
FIELDS = ("姓名", "身份证", "手机号")
GROUPS = ("第二组", "第三组", "第四组", "第六组")


def main():
    return a11y.run_session(["Xvfb", "xdotool", "xclip"], 100, drive, "lanqilu-people-", records=RECORDS)


def drive(tree, s, deadline):
    env = s.env
    boxes = {(g, f): tree.wait_box(g + " " + f, deadline) for g in GROUPS for f in FIELDS}

    def text(key):
        return tree.text(boxes[key])

    def snapshot():
        return {k: text(k) for k in boxes}

    # Another process owns the clipboard, as a spreadsheet does.
    clip = x.serve_clipboard(env, TABLE)
    try:
        paste_and_check(tree, s, deadline, text, snapshot)
    finally:
        x.stop(clip)


def paste_and_check(tree, s, deadline, text, snapshot):
    env, window, program = s.env, s.window, s.program
    Atspi = tree.Atspi
    x.wait_for("the old name loaded", lambda: text(("第三组", "姓名")) == "旧名字", deadline, timeout=15)
    before = snapshot()

    def paste():
        x.run(env, deadline, "xdotool", "windowfocus", "--sync", window)
        x.run(env, deadline, "xdotool", "mousemove", "--window", window, *map(str, NAME_BOX_2), "click", "1")
        x.run(env, deadline, "xdotool", "key", "ctrl+v")
        dialog = x.wait_for("the dialog", lambda: x.visible_window(env, deadline, program.pid, DIALOG),
                            deadline, timeout=15)
        x.run(env, deadline, "xdotool", "windowfocus", "--sync", dialog)
        return dialog

    def closed():
        x.wait_for("the dialog to close",
                   lambda: x.visible_window(env, deadline, program.pid, DIALOG) is None, deadline, timeout=15)

    def node(name, *roles):
        return tree.wait_node(name, roles, deadline, timeout=15)

    def clipboard():
        out = x.run(env, deadline, "xclip", "-o", "-selection", "clipboard", timeout=5)
        return out.stdout.decode("utf-8", errors="replace") if out.returncode == 0 else None

    # Each person whole, the group each goes to, and the note for the group
    # that holds someone now.
    paste()
    table = node("读到的人员", Atspi.Role.TABLE)
    want = [(True, ["第二组", *ROWS[0], ""]),
            (True, ["第三组", *ROWS[1], "将替换：旧名字"]),
            (True, ["第四组", *ROWS[2], ""])]
    x.wait_for("the rows read", lambda: tree.table(table) == want, deadline, timeout=10)
    header = [Atspi.Table.get_column_description(table, c) for c in range(Atspi.Table.get_n_columns(table))]
    assert header == ["填入", "组", "姓名", "身份证", "手机号", "备注"], "the columns: %r" % header
    node("同时清空第五组到第二十五组", Atspi.Role.CHECK_BOX)

    # With the dialog in front, the marked person's (group 3's) name key
    # copies nothing and greys nothing. The key reaches the program before
    # the Esc that follows, so a copy would show once the dialog is gone.
    x.run(env, deadline, "xdotool", "key", "ctrl+alt+1")
    x.run(env, deadline, "xdotool", "key", "Escape")
    closed()
    assert snapshot() == before, "Esc changed the boxes: %r" % snapshot()
    assert clipboard() == TABLE, "a paste key in the dialog copied: %r" % clipboard()
    copy = node("第三组 复制姓名", Atspi.Role.PUSH_BUTTON)
    copy.clear_cache()
    assert copy.get_state_set().contains(Atspi.StateType.ENABLED), "a paste key in the dialog greyed a button"

    # The second row unticked with Space (the table has the focus on the
    # first row): the third moves up to 第三组, the note and the offer follow.
    paste()
    table = node("读到的人员", Atspi.Role.TABLE)
    x.run(env, deadline, "xdotool", "key", "Down", "space")
    want = [(True, ["第二组", *ROWS[0], ""]),
            (False, ["", *ROWS[1], ""]),
            (True, ["第三组", *ROWS[2], "将替换：旧名字"])]
    x.wait_for("the rows after the tick", lambda: tree.table(table) == want, deadline, timeout=10)
    node("同时清空第四组到第二十五组", Atspi.Role.CHECK_BOX)
    x.run(env, deadline, "xdotool", "key", "Return")
    closed()
    want = dict(before)
    want.update({("第二组", f): ROWS[0][i] for i, f in enumerate(FIELDS)})
    want.update({("第三组", f): ROWS[2][i] for i, f in enumerate(FIELDS)})
    x.wait_for("groups 2 and 3 filled", lambda: snapshot() == want, deadline, timeout=15)
    paste_calc_copy(tree, s, deadline, node, closed)
    s.escape_ends_with_zero()
    print("people end to end: the dialog read through the accessibility bus; a paste key in it did nothing; "
          "Esc left the boxes; Space unticked the second row and Enter filled groups 2 and 3")


def paste_calc_copy(tree, s, deadline, node, closed):
    """Calc's own clipboard bytes, pasted into 编辑框1_姓名: the dialog lists
    the expected people in order, and Enter puts them in groups 1 on."""
    Atspi, env, window, program = tree.Atspi, s.env, s.window, s.program
    people = expected_people(CALC_COPY)
    clip = x.serve_clipboard(env, copied(CALC_COPY))
    try:
        box = tree.wait_box("第一组 姓名", deadline, timeout=15)
        where = Atspi.Component.get_extents(box, Atspi.CoordType.SCREEN)
        x.run(env, deadline, "xdotool", "windowfocus", "--sync", window)
        x.run(env, deadline, "xdotool", "mousemove", str(where.x + where.width // 2),
              str(where.y + where.height // 2), "click", "1")
        x.run(env, deadline, "xdotool", "key", "ctrl+v")
        dialog = x.wait_for("the dialog", lambda: x.visible_window(env, deadline, program.pid, DIALOG),
                            deadline, timeout=15)
        table = node("读到的人员", Atspi.Role.TABLE)
        shown = lambda: [tuple(cells[1:4]) for _, cells in tree.table(table)]  # noqa: E731
        x.wait_for("the Calc copy's people in the dialog", lambda: shown() == people, deadline, timeout=10)
        x.run(env, deadline, "xdotool", "windowfocus", "--sync", dialog, "key", "Return")
        closed()
    finally:
        x.stop(clip)

    def filled():
        return [tuple(tree.text(tree.box("第%s组 %s" % (NUMERALS[g], f))) for f in FIELDS)
                for g in range(len(people))]

    try:
        x.wait_for("the Calc copy's people in groups 1 on", lambda: filled() == people, deadline, timeout=15)
    except AssertionError:
        raise AssertionError("groups 1 on hold %r, not %r" % (filled(), people))


if __name__ == "__main__":
    sys.exit(main())
