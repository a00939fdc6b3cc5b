#!/usr/bin/env python3
"""The program in the Windows zip, started as a user starts it: the zip (left
in BUILD_DIR/package/ by the zip check) is unpacked into a new folder whose
name holds Chinese and a blank, and its lanqilu.exe runs under Wine from
another working folder, in a network namespace of its own so that its clock's
queries reach no server. The greeting comes before the window; 保存配置 writes
信息.ini beside the program; Esc ends it with code 0.

Usage: zip_start.py BUILD_DIR VERSION WIN32_DRIVER_EXE WINE_RUN PREFIX. Needs
LANQILU_WINE_DISPLAY; exits 77 (skipped) without it, or when the program
cannot be started without network (unshare needs root)."""
import os
import subprocess
import sys
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import wine_session as w  # noqa: E402
import x11_session as x  # noqa: E402

NAME = "测试 甲"


def main():
    build, version, driver_exe, wine = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:6]
    if x.missing_tools("wine", "unshare") or not os.environ.get("LANQILU_WINE_DISPLAY"):
        print("skipped: needs wine, unshare and the Windows stage's X server (LANQILU_WINE_DISPLAY)")
        return x.SKIP
    if subprocess.run(["unshare", "-n", "true"]).returncode != 0:
        print("skipped: unshare cannot make a network namespace here (needs root)")
        return x.SKIP
    name = "lanqilu-%s-win64" % version
    path = os.path.join(build, "package", name + ".zip")
    assert os.path.isfile(path), "no %s: the zip check makes it" % path
    deadline = x.Deadline(150)
    return x.report(lambda: start(path, name, driver_exe, wine, deadline))


def start(path, name, driver_exe, wine, deadline):
    env = w.display_env()
    with w.scratch("lanqilu-zip-start-") as (scratch, started):
        folder = os.path.join(scratch, "纪念币 预约")
        os.mkdir(folder)
        with zipfile.ZipFile(path) as z:
            z.extractall(folder)
        program_exe = os.path.join(folder, name, "lanqilu.exe")
        elsewhere = os.path.join(scratch, "elsewhere")
        os.mkdir(elsewhere)
        d = w.Driver(wine, driver_exe, env, deadline)
        program = w.start_past_greeting(d, ["unshare", "-n", *wine, program_exe], env, elsewhere, started)
        d.ok("set", "编辑框1_姓名", NAME)
        d.ok("click", "按钮_保存配置")
        saved = os.path.join(folder, name, "信息.ini")
        x.wait_for("信息.ini beside the program", lambda: os.path.exists(saved), deadline, timeout=15)
        with open(saved, "rb") as f:
            content = f.read()
        assert content.startswith(("[第一组]\r\n姓名=%s\r\n" % NAME).encode("gb18030")), content[:40]
        assert not os.listdir(elsewhere), "the program wrote into its working folder"
        w.escape_ends_with_zero(d, program, deadline)
    print("zip: %s/lanqilu.exe started from a folder named with Chinese and a blank, greeting, window, "
          "信息.ini beside it, Esc ends with 0" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
