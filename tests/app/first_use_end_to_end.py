#!/usr/bin/env python3
"""A first use of the real program under Xvfb, in Chinese (LANG=zh_CN.UTF-8),
read through the accessibility bus as a screen reader reads it: the
greeting's button reads "确定"; from 第一组's 姓名 box, Tab with real keys
(xdotool) visits the 15 boxes of 第一页's groups in order, and what is typed
lands in each; in every ID card and phone box of 第一页 the whole number's
laid-out width (the boxes' text extents) fits the room inside the box.

Usage: first_use_end_to_end.py PATH_TO_lanqilu_e2e. Exits 77 (skipped) when
Xvfb, xdotool, dbus-daemon or the AT-SPI bindings are missing. Bounded in
time; always ends the program, Xvfb and the D-Bus session it started."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import a11y_session as a11y  # noqa: E402
import x11_session as x  # noqa: E402

ID = "11010519491231002X"
PHONE = "13800138000"
GROUPS = ["第一组", "第二组", "第三组", "第四组", "第五组"]
# Window-relative centre of 第一组's 姓名 box: tab control at y 2, the group
# at y 24 in it, the box at 70, 18 (80 x 20).
NAME_BOX = (70 + 40, 2 + 24 + 18 + 10)


def main():
    # In Chinese, whatever the language of the machine running the test.
    return a11y.run_session(["Xvfb", "xdotool"], 100, drive, "lanqilu-first-use-", answer=False,
                            env={"LC_ALL": None, "LC_MESSAGES": None, "LANGUAGE": None, "LANG": "zh_CN.UTF-8"})


def drive(tree, s, deadline):
    Atspi, env = tree.Atspi, s.env

    def push_button():
        node = tree.find(lambda n: n.get_role() == Atspi.Role.PUSH_BUTTON)
        return node.get_name() if node is not None else None
    button = x.wait_for("the greeting's button on the accessibility bus", push_button, deadline, timeout=30)
    assert button == "确定", "the greeting's button reads %r, not 确定" % button
    window = s.answer()

    # Typed from the keyboard alone, Tab between the boxes.
    x.run(env, deadline, "xdotool", "windowfocus", "--sync", window)
    x.run(env, deadline, "xdotool", "mousemove", "--window", window, *map(str, NAME_BOX), "click", "1")
    typed = {}
    for n, group in enumerate(GROUPS, 1):
        for key, text in (("姓名", "name%d" % n), ("身份证", ID), ("手机号", PHONE)):
            typed[group + " " + key] = text
    keys = []
    for i, text in enumerate(typed.values()):
        if i > 0:
            keys.append(("key", "Tab"))
        keys.append(("type", text))
    for what, arg in keys:
        out = x.run(env, deadline, "xdotool", what, "--delay", "30", arg)
        assert out.returncode == 0, "xdotool %s %s failed" % (what, arg)

    boxes = {name: tree.wait_box(name, deadline) for name in typed}
    x.wait_for("the last box typed", lambda: tree.text(boxes["第五组 手机号"]) == PHONE, deadline, timeout=15)
    landed = {name: tree.text(node) for name, node in boxes.items()}
    assert landed == typed, "what was typed landed as %r" % landed

    # Qt reports the characters' extents as if the text stood at the box's
    # left, whatever its centring and scrolling; their span is the laid-out
    # width of the whole number, which must fit inside the frame (2 px) and
    # the margins (2 px) on either side, or the box scrolls a digit away.
    screen = Atspi.CoordType.SCREEN
    for name, node in boxes.items():
        if name.endswith("姓名"):
            continue
        whole = node.get_extents(screen)
        first = Atspi.Text.get_character_extents(node, 0, screen)
        last = Atspi.Text.get_character_extents(node, len(typed[name]) - 1, screen)
        span = last.x + last.width - first.x
        assert span + 1 <= whole.width - 8, "%s: %d px of text in a box %d px wide" % (name, span, whole.width)
        if name == "第一组 身份证":
            print("第一组 身份证: %d px of text (and 1 px of cursor) in a box %d px wide, %d px inside its frame and "
                  "margins" % (span, whole.width, whole.width - 8))

    s.escape_ends_with_zero()
    print("first use: the greeting's button reads 确定; 14 Tabs from 第一组 姓名 visit the 15 boxes of 第一页 "
          "in order; every digit of %s and %s inside its box" % (ID, PHONE))


if __name__ == "__main__":
    sys.exit(main())
