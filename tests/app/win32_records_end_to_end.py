#!/usr/bin/env python3
"""The record file through the real lanqilu.exe (its loopback build) under
Wine. Started beside a 信息.ini in GBK, UTF-8 with a mark, UTF-16LE or
UTF-16BE with a mark or UTF-8 without a mark, groups 1 and 25 show the
file's names and
保存配置 writes them as GBK with the 配置 section kept. While it runs, the file
is changed and a real click (xdotool at the button's place on the screen, as
the driver gives it) on 读取配置 shows the new name; on a file that cannot be
read the error box comes and the boxes keep their text. With 窗口置顶 ticked,
a failed save's box is owned by the main window and stands above it.
Started beside a file without records, the start tells it and 保存配置 keeps
it as 信息-原内容-XXXXXX.ini. Started where a save was cut off (no 信息.ini,
our backup and temporary beside it), the backup is put back and told, the
window shows its names, and after two saves nothing is lost.

Usage: win32_records_end_to_end.py LANQILU_E2E_EXE WIN32_DRIVER_EXE WINE_RUN
PREFIX. Needs LANQILU_WINE_DISPLAY (the Windows stage's X server) and
xdotool; exits 77 (skipped) without them. Bounded in time; always ends the
program."""
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "records"))
import x11_session as x  # noqa: E402
import records_end_to_end as r  # noqa: E402
from load_end_to_end import ENCODINGS, TEXT, VALUES  # noqa: E402
from wine_session import Driver, display_env, escape_ends_with_zero, run_wine_test, scratch, start_past_greeting  # noqa: E402


def main():
    exe, driver_exe, wine = sys.argv[1], sys.argv[2], sys.argv[3:5]
    return run_wine_test(["xdotool"], 280, lambda deadline: drive(exe, driver_exe, wine, deadline))


def drive(exe, driver_exe, wine, deadline):
    env = display_env()
    d = Driver(wine, driver_exe, env, deadline)

    def real_click(control):
        """A click of the mouse at the control's place on the screen."""
        x_, y_ = d.ok("where", control).split()
        x.run(env, deadline, "xdotool", "mousemove", x_, y_, "click", "1")

    def wait_text(control, expected, what):
        x.wait_for(what, lambda: d.ok("text", control) == expected, deadline, timeout=15)

    with scratch("lanqilu-wine-records-") as (root, started):
        def start(home, program_exe, then=None):
            """Starts the program and answers its greeting, then the box
            that must follow it at this start when one is named."""
            return start_past_greeting(d, [*wine, program_exe], env, home, started, then)

        for n, (name, encode) in enumerate(ENCODINGS):
            home = os.path.join(root, "纪念币 工具 %d" % n)
            program_exe, record_file = x.program_beside(home, exe, "lanqilu.exe", encode(TEXT))
            print("started beside a 信息.ini in %s" % name)
            program = start(home, program_exe)

            assert d.ok("text", "编辑框1_姓名") == "张三", "%s: group 1 shows %r" % (name, d.ok("text", "编辑框1_姓名"))
            assert d.ok("text", "编辑框25_姓名") == "欧阳娜娜", "%s: group 25 shows %r" % (
                name, d.ok("text", "编辑框25_姓名"))
            d.ok("click", "按钮_保存配置")
            expected = r.gbk(r.saved_file(VALUES) + "[配置]\r\n记住配置=真\r\n")
            x.wait_for("%s: the save" % name, lambda: r.file_bytes(record_file) == expected, deadline, timeout=15)

            if n == 0:
                with open(record_file, "wb") as f:
                    f.write(b"\xef\xbb\xbf" + "[第一组]\r\n姓名=李四\r\n".encode())
                real_click("按钮_读取配置")
                wait_text("编辑框1_姓名", "李四", "李四 after 读取配置")
                assert d.ok("text", "编辑框25_姓名") == "", "读取配置 left group 25's name"

                with open(record_file, "wb") as f:
                    f.truncate(17 << 20)
                real_click("按钮_读取配置")
                code, _ = d.run("wait", "错误：", "10000")
                assert code == 0, "no error box for a file that cannot be read"
                assert d.ok("text", "编辑框1_姓名") == "李四", "a failed 读取配置 changed the boxes"
                d.ok("answer", "错误：")
                x.wait_for("the error box to close", lambda: not d.answer("visible", "错误："), deadline, timeout=10)

                # Kept on top, a failed save's box still stands above the window.
                d.ok("click", "选择框_窗口置顶")
                with open(record_file, "wb") as f:
                    f.write(b"[x]\r\n")
                os.chmod(record_file, 0o444)  # Wine shows it as a read-only file
                real_click("按钮_保存配置")
                code, _ = d.run("wait", "错误：", "10000")
                assert code == 0, "no error box for a read-only file"
                code, out = d.run("above", "错误：")
                assert code == 0, "the box is not owned by the window or lies below it: %s" % out.strip()
                d.ok("answer", "错误：")
                x.wait_for("the error box to close", lambda: not d.answer("visible", "错误："), deadline, timeout=10)
                assert r.file_bytes(record_file) == b"[x]\r\n", "the read-only file was changed"
                os.chmod(record_file, 0o644)

            escape_ends_with_zero(d, program, deadline, "%s: exit code" % name)

        # A file that holds no records: told at start, kept aside by the save.
        home = os.path.join(root, "纪念币 工具 别的文件")
        foreign = bytes(range(256)) * 16
        program_exe, record_file = x.program_beside(home, exe, "lanqilu.exe", foreign)
        program = start(home, program_exe, "错误：")
        assert d.ok("text", "编辑框1_姓名") == "", "a file without records loaded something"
        assert r.file_bytes(record_file) == foreign, "the file was changed at start"
        d.ok("set", "编辑框1_姓名", "张三")
        real_click("按钮_保存配置")
        assert d.answer("wait", "提示：", "10000"), "no box after the save that kept the old file"
        kept = [f for f in os.listdir(home) if f.startswith("信息-原内容-") and f.endswith(".ini")]
        assert len(kept) == 1, "beside the program: %s" % sorted(os.listdir(home))
        assert r.file_bytes(os.path.join(home, kept[0])) == foreign, "the kept file differs"
        assert r.file_bytes(record_file) == r.gbk(r.saved_file({(1, "姓名"): "张三"})), "the new file"
        d.ok("answer", "提示：")
        escape_ends_with_zero(d, program, deadline, "after keeping a file: exit code")

        # A save cut off between ReplaceFileW's two moves: no 信息.ini, the
        # old file in our backup, the new one in our temporary.
        home = os.path.join(root, "纪念币 工具 断电")
        program_exe, record_file = x.program_beside(home, exe, "lanqilu.exe")
        backup = r.gbk(TEXT)
        newer = r.gbk("[第一组]\r\n姓名=李四\r\n")
        with open(os.path.join(home, ".信息.ini.lanqilu-backup-Abc123"), "wb") as f:
            f.write(backup)
        with open(os.path.join(home, ".信息.ini.lanqilu-save-Xyz789"), "wb") as f:
            f.write(newer)
        program = start(home, program_exe, "提示：")
        assert r.file_bytes(record_file) == backup, "信息.ini is not the backup's contents"
        assert d.ok("text", "编辑框1_姓名") == "张三", "the window does not show the backup's names"
        assert d.ok("text", "编辑框25_姓名") == "欧阳娜娜", "the window does not show the backup's names"
        kept = [f for f in os.listdir(home) if f.startswith("信息-新内容-") and f.endswith(".ini")]
        assert len(kept) == 1, "the newer contents are not kept: %s" % sorted(os.listdir(home))
        d.ok("set", "编辑框1_姓名", "王五")
        d.ok("click", "按钮_保存配置")
        d.ok("click", "按钮_保存配置")
        values = dict(VALUES)
        values[(1, "姓名")] = "王五"
        expected = r.gbk(r.saved_file(values) + "[配置]\r\n记住配置=真\r\n")
        x.wait_for("the saves", lambda: r.file_bytes(record_file) == expected, deadline, timeout=15)
        assert r.file_bytes(os.path.join(home, kept[0])) == newer, "the kept newer contents changed"
        assert not d.answer("visible", "错误："), "a save after the recovery failed"
        assert sorted(os.listdir(home)) == sorted(["lanqilu.exe", "信息.ini", kept[0]]), \
            "beside the program: %s" % sorted(os.listdir(home))
        escape_ends_with_zero(d, program, deadline, "after the recovery: exit code")
    print("win32 records end to end: five encodings load and save as GBK with 配置 kept; 读取配置 clicked "
          "shows a changed file and keeps the boxes on an unreadable one; the error box stands above the "
          "window kept on top; a file without records is told and kept aside; a cut-off save's backup is "
          "put back and nothing is lost")
    return 0


if __name__ == "__main__":
    sys.exit(main())
