#!/usr/bin/env python3
"""The real lanqilu.exe (its loopback build) under Wine, clicked only with
the mouse: xdotool presses at the centre of the rectangle the driver reports
for a control, or for a tab of the tab strip. Unlike BM_CLICK, such a click
goes where the system's hit-testing sends it, so a control covered by a panel
or by another page never gets it and the check of its effect fails.

Started beside a 信息.ini with known contents: a copy button of 第一页 greys
and puts the name on the clipboard (read by xclip), and its key tip still
shows when the pointer rests on it; a click on the 第五页 tab
brings that page in front, where two copy buttons of 第二十二组 grey and its
恢复 makes them usable again; on 配置 the 全部 and the 第五页 phone setters
fill their groups' phone boxes; 保存配置 writes the expected GBK bytes;
读取配置 shows a file changed on disk; on 第一页, 窗口置顶 gives the main
window the topmost style and takes it away again.

Usage: win32_mouse_end_to_end.py LANQILU_E2E_EXE WIN32_DRIVER_EXE WINE_RUN
PREFIX. Needs LANQILU_WINE_DISPLAY, xdotool and xclip; exits 77 (skipped)
without them. Bounded in time; always ends the program."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "records"))
import records_end_to_end as r  # noqa: E402
import wine_session as w  # noqa: E402
import x11_session as x  # noqa: E402

ID_1 = "110101199001011234"
ID_22 = "11010519491231002X"
BESIDE = ("[第一组]\r\n姓名=张三\r\n身份证=%s\r\n手机号=13800000000\r\n"
          "[第二十二组]\r\n姓名=李四\r\n身份证=%s\r\n" % (ID_1, ID_22))
ALL_PHONE = "13700000000"
PAGE_5_PHONE = "13912345678"
CHANGED = "[第一组]\r\n姓名=王五\r\n[第二十二组]\r\n手机号=13600000000\r\n"


def main():
    exe, driver_exe, wine = sys.argv[1], sys.argv[2], sys.argv[3:5]
    return w.run_wine_test(["xdotool", "xclip"], 200, lambda deadline: drive(exe, driver_exe, wine, deadline))


def drive(exe, driver_exe, wine, deadline):
    with w.program_session(exe, driver_exe, wine, deadline, "lanqilu-wine-mouse-", r.gbk(BESIDE), "纪念币 工具") as s:
        env, d, program, record_file = s.env, s.d, s.program, s.record_file

        def press(point, what):
            # What the system's hit-testing finds there first, so that a
            # covered control fails with the name of what covers it.
            target = d.ok("hit", "%d %d" % point)
            assert target == what, "a click at the centre of %s %s would go to %s" % (what, point, target)
            out = x.run(env, deadline, "xdotool", "mousemove", str(point[0]), str(point[1]), "click", "1")
            assert out.returncode == 0, "xdotool failed: %r" % out.stderr

        def click(control):
            press(w.centre(d.ok("rect", control)), control)

        def turn_to(page, first):
            press(w.centre(d.ok("tab", str(page))), "高级选择夹1")
            x.wait_for("page %d in front after a click on its tab" % page, lambda: d.ok("page", "-") == str(page),
                       deadline, timeout=10)
            assert d.ok("shown", first) == "1", "page %d in front without %s shown" % (page, first)

        def wait_until(what, probe):
            x.wait_for(what, probe, deadline, timeout=10)

        def clipboard_holds(text):
            def probe():
                out = x.run(env, deadline, "xclip", "-o", "-selection", "clipboard", timeout=5)
                return out.returncode == 0 and out.stdout == text.encode()
            return probe

        def texts(controls):
            return [d.ok("text", c) for c in controls]

        assert d.ok("page", "-") == "0", "the window did not open on 第一页"
        assert d.ok("text", "编辑框1_姓名") == "张三", "信息.ini not loaded at the start"

        click("按钮1_姓名")
        wait_until("按钮1_姓名 greyed", lambda: d.ok("enabled", "按钮1_姓名") == "0")
        wait_until("张三 on the clipboard", clipboard_holds("张三"))

        # A greyed button gets no mouse messages; its key tip shows all the same.
        def tip_shown(text):
            return d.ok("shown_tip", "-") == text
        x_, y_ = w.centre(d.ok("rect", "按钮1_姓名"))
        for dx in (3, 0):
            x.run(env, deadline, "xdotool", "mousemove", str(x_ + dx), str(y_))
        wait_until("the greyed 复制's tip shown on a hover", lambda: tip_shown("全局键 Ctrl+Alt+1"))

        # Groups 21 to 25 lie on 第五页's panel, not on the tab strip itself.
        turn_to(4, "编辑框21_姓名")
        click("按钮22_姓名")
        wait_until("按钮22_姓名 greyed", lambda: d.ok("enabled", "按钮22_姓名") == "0")
        click("按钮22_身份证")
        wait_until("按钮22_身份证 greyed", lambda: d.ok("enabled", "按钮22_身份证") == "0")
        wait_until("group 22's ID card number on the clipboard", clipboard_holds(ID_22))
        assert d.ok("enabled", "按钮22_手机号") == "1", "a copy button greyed without its click"
        click("按钮22_恢复")
        wait_until("group 22's copy buttons usable again",
                   lambda: [d.ok("enabled", "按钮22_" + k) for k in ("姓名", "身份证")] == ["1", "1"])
        assert d.ok("enabled", "按钮1_姓名") == "0", "group 22's 恢复 restored group 1"

        # 全部 fills every group; 第五页's setter then only groups 21 to 25.
        turn_to(5, "按钮_显示_关闭")
        phones = ["编辑框%d_手机号" % n for n in range(1, 26)]
        d.ok("type", "编辑框_全部手机号", ALL_PHONE)
        click("按钮_全部页设置")
        wait_until("every phone box filled", lambda: texts(phones) == [ALL_PHONE] * 25)
        d.ok("type", "编辑框_第五页手机号", PAGE_5_PHONE)
        click("按钮_第五页设置")
        wait_until("第五页's phone boxes filled", lambda: texts(phones[20:]) == [PAGE_5_PHONE] * 5)
        assert texts(phones[:20]) == [ALL_PHONE] * 20, "第五页's setter changed groups 1 to 20"

        click("按钮_保存配置")
        values = {(1, "姓名"): "张三", (1, "身份证"): ID_1, (22, "姓名"): "李四", (22, "身份证"): ID_22}
        values.update({(n, "手机号"): ALL_PHONE if n <= 20 else PAGE_5_PHONE for n in range(1, 26)})
        expected = r.gbk(r.saved_file(values))
        wait_until("the saved 信息.ini", lambda: r.file_bytes(record_file) == expected)

        with open(record_file, "wb") as f:
            f.write(r.gbk(CHANGED))
        click("按钮_读取配置")
        wait_until("王五 after 读取配置", lambda: d.ok("text", "编辑框1_姓名") == "王五")
        assert texts(["编辑框22_姓名", "编辑框22_手机号", "编辑框21_手机号"]) == ["", "13600000000", ""], \
            "读取配置 did not show the changed file"

        # 窗口置顶 lies on 第一页's panel.
        turn_to(0, "选择框_窗口置顶")
        assert d.ok("topmost", "-") == "0", "the window was kept on top before 窗口置顶"
        click("选择框_窗口置顶")
        wait_until("the window kept on top", lambda: d.ok("topmost", "-") == "1")
        click("选择框_窗口置顶")
        wait_until("the window no longer kept on top", lambda: d.ok("topmost", "-") == "0")

        w.escape_ends_with_zero(d, program, deadline)
    print("win32 mouse: copy on 第一页 and on 第五页 after a click on its tab, 恢复, the 全部 and 第五页 phone "
          "setters, 保存配置 byte-equal, 读取配置 of a changed file, 窗口置顶 on and off; all by real clicks")
    return 0


if __name__ == "__main__":
    sys.exit(main())
