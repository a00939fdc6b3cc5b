#!/usr/bin/env python3
"""Keyboard navigation of the real program under Xvfb, keys pressed by
xdotool as by a keyboard, what they reached read back from the record file
that 保存配置 writes: Ctrl+Tab turns to the next page with the focus on its
first box (five times reaches 配置, a sixth 第一页), Ctrl+Shift+Tab and
Ctrl+PageUp/PageDown turn back and forth; Shift+Tab from a page's first box
reaches the tab strip, then 读取配置 and 保存配置, and Tab goes back through
them to the strip and on to the page's first box; Right on the strip shows
the next page; Return changes nothing; Space on 保存配置 saves.

Usage: keyboard_end_to_end.py PATH_TO_lanqilu_e2e. Exits 77 (skipped) when
Xvfb or xdotool is missing."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import x11_session as x  # noqa: E402


def main():
    exe = sys.argv[1]
    return x.run_test(["Xvfb", "xdotool"], 90, lambda deadline: navigate(exe, deadline))


def navigate(exe, deadline):
    with x.program_session(exe, deadline) as s:
        env, window = s.env, s.window
        x.run(env, deadline, "xdotool", "windowfocus", "--sync", window)

        def key(*keys):
            out = x.run(env, deadline, "xdotool", "key", "--delay", "80", *keys)
            assert out.returncode == 0, "xdotool key %s failed" % " ".join(keys)

        def type_(text):
            out = x.run(env, deadline, "xdotool", "type", "--delay", "80", text)
            assert out.returncode == 0, "xdotool type failed"

        key("ctrl+Tab")
        type_("a6")                                       # 第二页, group 6
        key("ctrl+Tab", "ctrl+Tab", "ctrl+Tab", "ctrl+Tab")  # 配置
        key("ctrl+Tab")
        type_("a1")                                       # round to 第一页
        key("ctrl+shift+Tab", "ctrl+shift+Tab")
        type_("a21")                                      # back past 配置 to 第五页
        key("ctrl+Prior")
        type_("a16")                                      # 第四页
        key(*["ctrl+Next"] * 5)
        type_("a11")                                      # round to 第三页
        key("shift+Tab")                                  # the strip, before the page's first box
        key("shift+Tab", "shift+Tab", "Tab", "Tab")       # 读取配置, 保存配置, 读取配置, the strip again
        key("Right", "Return")                            # 第四页, the focus stays on the strip
        key("Tab")                                        # the page's first box
        type_("b16")                                      # Tab selected the box's text: replaced
        key("shift+Tab", "shift+Tab", "shift+Tab", "space")  # the strip, 读取配置, 保存配置

        record_file = os.path.join(s.directory, "信息.ini")
        x.wait_for("信息.ini", lambda: os.path.exists(record_file), deadline, timeout=15)
        with open(record_file, "rb") as f:
            text = f.read().decode("gb18030")
        names = {}
        group = None
        for line in text.splitlines():
            if line.startswith("["):
                group = line
            elif line.startswith("姓名=") and line != "姓名=":
                names[group] = line[len("姓名="):]
        want = {"[第一组]": "a1", "[第六组]": "a6", "[第十一组]": "a11", "[第十六组]": "b16", "[第二十一组]": "a21"}
        assert names == want, "the names typed landed as %r, not %r" % (names, want)

        key("Escape")
        code = s.program.wait(timeout=deadline.left(20))
        assert code == 0, "exit code %d" % code
    print("keyboard: Ctrl+Tab round the pages and back, Ctrl+PageUp/PageDown, Tab ring through the strip, "
          "Right on the strip, Space on 保存配置")
    return 0


if __name__ == "__main__":
    sys.exit(main())
