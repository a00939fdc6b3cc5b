#!/usr/bin/env python3
"""The real lanqilu.exe (its loopback build) under Wine, started from a fresh
folder with a Chinese name: the greeting comes before the main window and is
answered with Return; the old 15-digit number that the 信息.ini beside it holds
for group 2 is loaded and marked; a name with a character outside GBK is put into group 1,
copied, and read back by xclip in another process; the copy button is then
greyed and the restore button makes it usable again; a mistyped ID card number
typed into group 1 has its box tell why in its tooltip, still copies whole,
and loses the mark once typed right; 保存配置 writes the same
bytes the Linux build writes; the status bar shows the Beijing time of a
loopback time page; Esc ends the program with code 0.

The running window is read and clicked by win32_driver.exe, a small program of
our own under the same Wine.

Usage: win32_end_to_end.py LANQILU_E2E_EXE WIN32_DRIVER_EXE WINE_RUN PREFIX,
where WINE_RUN PREFIX runs a program under the build's Wine prefix. Needs
LANQILU_WINE_DISPLAY (the Windows stage's X server); exits 77 (skipped)
without it. Bounded in time; always ends the program and the time page."""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import time_page  # noqa: E402
import wine_session as w  # noqa: E402
import x11_session as x  # noqa: E402

NAME = "张𠮷三"
WRONG_ID = "11010519491231002x"
RIGHT_ID = "11010519491231002X"
REASON = "身份证号末位应为大写 X"
# Beside the program at its start: an old 15-digit number in group 2.
OLD_ID = "110105491231002"
OLD_REASON = "这是 15 位的旧身份证号，应换成 18 位"
SERVER_DATE = "Tue, 05 Mar 2024 01:07:00 GMT"
STATUS = "     当前北京时间为：2024年3月5日9时7分"
GROUP_TITLES = ["第一组", "第二组", "第三组", "第四组", "第五组", "第六组", "第七组", "第八组", "第九组", "第十组",
                "第十一组", "第十二组", "第十三组", "第十四组", "第十五组", "第十六组", "第十七组", "第十八组",
                "第十九组", "第二十组", "第二十一组", "第二十二组", "第二十三组", "第二十四组", "第二十五组"]


def expected_record_file():
    """What a save writes for these fields, in either build: GBK (GB18030),
    CR LF, the 25 groups in order."""
    lines = []
    for n, title in enumerate(GROUP_TITLES, start=1):
        lines += ["[%s]" % title, "姓名=%s" % (NAME if n == 1 else ""), "身份证=%s" % {1: RIGHT_ID, 2: OLD_ID}.get(n, ""),
                  "手机号="]
    return ("\r\n".join(lines) + "\r\n").encode("gb18030")


def main():
    exe, driver_exe, wine = sys.argv[1], sys.argv[2], sys.argv[3:5]
    return w.run_wine_test(["xclip"], 150, lambda deadline: drive(exe, driver_exe, wine, deadline))


def drive(exe, driver_exe, wine, deadline):
    server = time_page.serve(SERVER_DATE)
    env = w.display_env(**time_page.program_env(server))
    errors = tempfile.TemporaryFile(prefix="lanqilu-wine-stderr-")
    try:
        with w.scratch("lanqilu-wine-") as (folder, started):
            # A folder with Chinese and a blank in its name, as users unzip into.
            home = os.path.join(folder, "纪念币 工具")
            beside = ("[第二组]\r\n身份证=%s\r\n" % OLD_ID).encode("gb18030")
            program_exe, _ = x.program_beside(home, exe, w.EXE_NAME, beside)
            d = w.Driver(wine, driver_exe, env, deadline)
            program = w.start_past_greeting(d, [*wine, program_exe], env, home, started, stderr=errors)
            check_window(d, env, home, program, deadline)
    finally:
        errors.close()
        server.stop()
    print("win32 end to end: greeting first, %s copied and read by xclip, restore, a mistyped ID marked "
          "and copied, the loaded old number marked, save byte-equal, time shown, Esc ends with 0" % NAME)
    return 0


def check_window(d, env, home, program, deadline):
    tip = d.ok("tip", "编辑框2_身份证")
    assert tip == OLD_REASON, "the number loaded at start is marked %r, not %r" % (tip, OLD_REASON)

    d.ok("set", "编辑框1_姓名", NAME)
    d.ok("click", "按钮1_姓名")

    def clipboard_holds(text):
        def probe():
            out = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env, capture_output=True,
                                 timeout=deadline.left(5))
            return out.returncode == 0 and out.stdout == text.encode()
        return probe
    x.wait_for("the name on the clipboard", clipboard_holds(NAME), deadline, timeout=10)
    assert d.ok("enabled", "按钮1_姓名") == "0", "copy button still usable after the copy"
    d.ok("click", "按钮1_恢复")
    assert d.ok("enabled", "按钮1_姓名") == "1", "restore left the copy button greyed"

    # A mistyped number is marked with its reason, and still copies.
    assert d.ok("tip", "编辑框1_身份证") == "", "an empty box is marked"
    d.ok("type", "编辑框1_身份证", WRONG_ID)
    tip = d.ok("tip", "编辑框1_身份证")
    assert tip == REASON, "the box's tooltip says %r, not %r" % (tip, REASON)
    d.ok("click", "按钮1_身份证")
    x.wait_for("the marked number on the clipboard", clipboard_holds(WRONG_ID), deadline, timeout=10)
    d.ok("type", "编辑框1_身份证", RIGHT_ID)
    tip = d.ok("tip", "编辑框1_身份证")
    assert tip == "", "the mark stays once the number is right: %r" % tip

    d.ok("click", "按钮_保存配置")
    record_file = os.path.join(home, "信息.ini")
    x.wait_for("信息.ini", lambda: os.path.getsize(record_file) > 40, deadline, timeout=10)
    with open(record_file, "rb") as f:
        saved = f.read()
    assert saved == expected_record_file(), "信息.ini differs from the Linux build's: %r" % saved[:80]

    x.wait_for("the time in the status bar", lambda: d.ok("text", "状态条") == STATUS, deadline, timeout=20)

    w.escape_ends_with_zero(d, program, deadline)


if __name__ == "__main__":
    sys.exit(main())
