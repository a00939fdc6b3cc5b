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
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import time_page  # noqa: E402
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


def read_all(f):
    f.flush()
    f.seek(0)
    return f.read().decode("utf-8", errors="replace")


class Driver:
    # The driver's own exit codes: 0, 2 when it cannot do what it is told, and
    # 3 for "no" from the commands that answer yes or no. Never 1, which is
    # what Wine's loader ends a process with when it could not run it.
    NO = 3
    ANSWERS_NO = {"wait", "visible", "above"}
    # Commands that leave things as they were, or (set, type) replace a box's
    # whole text: run twice, they do what one run does. One whose process
    # ended with a code that is none of the driver's is run again. Clicks and
    # keys never are: they might be done twice.
    REPEATABLE = ANSWERS_NO | {"windows", "front", "clipboard", "text", "tip", "shown_tip", "enabled", "where", "rect", "tab", "hit", "topmost",
                               "shown", "field", "page", "focus", "set", "type", "preview-rows", "preview-greyed",
                               "preview-passed", "preview-clear", "preview-focus", "preview-show"}

    def __init__(self, wine, exe, env, deadline):
        self.wine, self.exe, self.env, self.deadline = wine, exe, env, deadline
        self.last_error = ""

    def run(self, *args, timeout=30):
        expected = {0, 2} | ({self.NO} if args[0] in self.ANSWERS_NO else set())
        for attempt in range(3):
            out = subprocess.run([*self.wine, self.exe, *args], env=self.env, capture_output=True,
                                 timeout=self.deadline.left(timeout))
            self.last_error = out.stderr.decode("utf-8", errors="replace")
            if out.returncode in expected or args[0] not in self.REPEATABLE or attempt == 2:
                break
            # Not an exit of the driver's: Wine ended it before or around it.
            # Said on the test's output so a run shows how often that happens.
            print("driver %s: exit %d is none of the driver's (%s); once more" % (
                " ".join(args), out.returncode, self.last_error.strip() or "Wine said nothing"), file=sys.stderr)
        return out.returncode, out.stdout.decode("utf-8", errors="replace")

    def answer(self, *args):
        """True for the driver's "yes", False for its "no"; an error when the
        driver said neither (it failed, or Wine did not let it run)."""
        assert args[0] in self.ANSWERS_NO, "driver %s answers no yes or no" % args[0]
        code, _ = self.run(*args)
        assert code in (0, self.NO), "driver %s gave no answer: exit %d; it said: %s" % (
            " ".join(args), code, self.last_error.strip() or "nothing")
        return code == 0

    def ok(self, *args):
        code, out = self.run(*args)
        assert code == 0, "driver %s: exit %d; it said: %s" % (" ".join(args), code,
                                                              self.last_error.strip() or "nothing")
        return out


@contextlib.contextmanager
def scratch(prefix):
    """Yields a fresh folder and a list for the programs started from it;
    afterwards ends those programs and removes the folder."""
    folder = tempfile.mkdtemp(prefix=prefix)
    started = []
    try:
        yield folder, started
    finally:
        for p in started:
            x.stop(p)
        shutil.rmtree(folder, ignore_errors=True)


def start_past_greeting(d, command, env, cwd, started):
    """Starts the program (appended to started, for the caller to stop), waits
    for its greeting, checks that the main window waits for it, answers it
    with Return and waits for the main window."""
    program = subprocess.Popen(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    started.append(program)
    assert d.run("wait", "信息：", "60000", timeout=70)[0] == 0, "no greeting within 60 s; the windows:\n" + \
        d.run("windows", "-")[1]
    assert not d.answer("visible", "岚栖录"), "main window shown before the greeting was answered"
    d.ok("answer", "信息：")
    assert d.run("wait", "岚栖录", "20000")[0] == 0, "no main window after the greeting"
    return program


def escape_ends_with_zero(d, program, deadline, what="exit code"):
    """Esc in the window ends the program, with code 0."""
    d.ok("escape", "编辑框1_姓名")
    code = program.wait(timeout=deadline.left(20))
    assert code == 0, "%s %d" % (what, code)


def skip_causes(tools):
    """Why a Wine end-to-end test cannot run here, one cause a line: Wine, a
    tool, or the display; empty when nothing is missing."""
    missing = x.missing_tools("wine", *tools)
    causes = []
    if "wine" in missing:
        causes.append("Wine is not installed (no wine on PATH)")
    if [t for t in missing if t != "wine"]:
        causes.append("not installed: %s" % " ".join(t for t in missing if t != "wine"))
    if not os.environ.get("LANQILU_WINE_DISPLAY"):
        causes.append("no display: LANQILU_WINE_DISPLAY (the Windows stage's X server) is not set")
    return causes


def run_wine_test(tools, seconds, drive):
    """Runs drive(deadline) and reports it; skips, naming each cause, without
    wine, the tools named, or the Windows stage's X server."""
    causes = skip_causes(tools)
    if causes:
        print("skipped: " + "; ".join(causes))
        return x.SKIP
    deadline = x.Deadline(seconds)
    return x.report(lambda: drive(deadline))


def main():
    exe, driver_exe, wine = sys.argv[1], sys.argv[2], sys.argv[3:5]
    return run_wine_test(["xclip"], 150, lambda deadline: drive(exe, driver_exe, wine, deadline))


def drive(exe, driver_exe, wine, deadline):
    env = dict(os.environ, DISPLAY=os.environ["LANQILU_WINE_DISPLAY"])
    folder = tempfile.mkdtemp(prefix="lanqilu-wine-")
    # A folder with Chinese and a blank in its name, as users unzip into.
    home = os.path.join(folder, "纪念币 工具")
    beside = ("[第二组]\r\n身份证=%s\r\n" % OLD_ID).encode("gb18030")
    program_exe, _ = x.program_beside(home, exe, "lanqilu.exe", beside)
    server = time_page.serve(SERVER_DATE)
    env.update(time_page.program_env(server))
    program = None
    errors = tempfile.TemporaryFile(prefix="lanqilu-wine-stderr-")
    try:
        d = Driver(wine, driver_exe, env, deadline)
        program = subprocess.Popen([*wine, program_exe], env=env, cwd=home, stdout=subprocess.DEVNULL, stderr=errors)
        code, _ = d.run("wait", "信息：", "60000", timeout=70)
        assert code == 0, "no greeting within 60 s; the program %s; its stderr: %r; the windows:\n%s" % (
            "still runs" if program.poll() is None else "ended with %d" % program.returncode,
            read_all(errors)[-2000:], d.run("windows", "-")[1])
        assert not d.answer("visible", "岚栖录"), "main window shown before the greeting was answered"
        d.ok("answer", "信息：")
        code, _ = d.run("wait", "岚栖录", "20000")
        assert code == 0, "no main window after the greeting"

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

        escape_ends_with_zero(d, program, deadline)
    finally:
        x.stop(program)
        errors.close()
        server.stop()
        shutil.rmtree(folder, ignore_errors=True)
    print("win32 end to end: greeting first, %s copied and read by xclip, restore, a mistyped ID marked "
          "and copied, the loaded old number marked, save byte-equal, time shown, Esc ends with 0" % NAME)
    return 0


if __name__ == "__main__":
    sys.exit(main())
