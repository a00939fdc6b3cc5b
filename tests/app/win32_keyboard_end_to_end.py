#!/usr/bin/env python3
"""Keyboard navigation of the real lanqilu.exe under Wine, keys pressed by
xdotool as by a keyboard: Ctrl+Tab five times reaches 配置 and a sixth returns
to 第一页, each time with the focus on the new page's first control;
Ctrl+Shift+Tab and Ctrl+PageUp/PageDown go back and forth; from a page's
first box 14 Tabs visit its groups' 15 boxes in order, then its buttons;
Shift+Tab from that box reaches the tab strip, 读取配置 and 保存配置; Right on
the strip shows the next page with the focus left on the strip; Enter on the
strip changes nothing, and Tab from it goes to the page's first box.

Usage: win32_keyboard_end_to_end.py LANQILU_E2E_EXE WIN32_DRIVER_EXE WINE_RUN
PREFIX. Needs LANQILU_WINE_DISPLAY and xdotool; exits 77 (skipped) without."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import wine_session as w  # noqa: E402
import x11_session as x  # noqa: E402

STRIP = "高级选择夹1"
# The first control of each page, where a page turn puts the focus.
FIRST = ["编辑框1_姓名", "编辑框6_姓名", "编辑框11_姓名", "编辑框16_姓名", "编辑框21_姓名", "按钮_显示_关闭"]


def main():
    exe, driver_exe, wine = sys.argv[1], sys.argv[2], sys.argv[3:5]
    return w.run_wine_test(["xdotool"], 220, lambda deadline: drive(exe, driver_exe, wine, deadline))


def drive(exe, driver_exe, wine, deadline):
    with w.program_session(exe, driver_exe, wine, deadline, "lanqilu-wine-keyboard-") as s:
        env, d, program = s.env, s.d, s.program
        found = x.run(env, deadline, "xdotool", "search", "--onlyvisible", "--name", "^岚栖录$").stdout.decode().split()
        assert found, "the main window has no X window"
        x.run(env, deadline, "xdotool", "windowfocus", "--sync", found[0])

        def key(*keys):
            out = x.run(env, deadline, "xdotool", "key", "--delay", "60", *keys)
            assert out.returncode == 0, "xdotool key %s failed" % " ".join(keys)

        def at(page, focus):
            def probe():
                return d.ok("page", "-") == str(page) and d.ok("focus", "-") == focus
            x.wait_for("page %d with the focus on %s (now page %s, focus %s)" % (
                page, focus, d.ok("page", "-"), d.ok("focus", "-")), probe, deadline, timeout=10)
            # The controls of the page in front are shown, those of the others not.
            for p, first in enumerate(FIRST):
                assert d.ok("shown", first) == ("1" if p == page else "0"), "%s shown on page %d" % (first, page)

        assert d.ok("page", "-") == "0", "the window did not open on 第一页"
        for page in range(1, 6):
            key("ctrl+Tab")
            at(page, FIRST[page])
        key("ctrl+Tab")
        at(0, FIRST[0])
        key("ctrl+shift+Tab")
        at(5, FIRST[5])
        key("ctrl+Prior")
        at(4, FIRST[4])
        key("ctrl+Next", "ctrl+Next", "ctrl+Next")
        at(1, FIRST[1])

        def focus_on(control):
            x.wait_for("the focus on %s (now on %s)" % (control, d.ok("focus", "-")),
                       lambda: d.ok("focus", "-") == control, deadline, timeout=10)

        # From the page's first box, 14 Tabs visit its groups' 15 boxes in
        # order, 姓名, 身份证, 手机号 of each; then come the page's buttons.
        boxes = ["编辑框%d_%s" % (n, k) for n in range(6, 11) for k in ("姓名", "身份证", "手机号")]
        for box in boxes[1:]:
            key("Tab")
            focus_on(box)
        key("Tab")
        focus_on("按钮6_恢复")
        # Backwards from the page's first box: the strip, 读取配置, 保存配置.
        key("ctrl+Next", "ctrl+Prior")
        focus_on(FIRST[1])
        key("shift+Tab")
        focus_on(STRIP)
        key("shift+Tab")
        focus_on("按钮_读取配置")
        key("shift+Tab")
        focus_on("按钮_保存配置")
        key("Tab", "Tab")
        at(1, STRIP)
        key("Right")
        at(2, STRIP)
        key("Left", "Left")
        at(0, STRIP)
        key("Return")  # no default button: nothing moves
        at(0, STRIP)
        key("Tab")
        focus_on(FIRST[0])
        assert program.poll() is None, "the program ended"

        key("Escape")
        code = program.wait(timeout=deadline.left(20))
        assert code == 0, "exit code %d" % code
    print("win32 keyboard: Ctrl+Tab round the six pages and back, Ctrl+PageUp/PageDown, 14 Tabs through the "
          "people, Shift+Tab to the strip and the buttons, "
          "Right and Left on it, Esc ends with 0")
    return 0


if __name__ == "__main__":
    sys.exit(main())
