#!/usr/bin/env python3
"""The record file through the real program under its own Xvfb, started from
a working directory other than its own: the 信息.ini beside it is loaded at
start (a loaded name copied and read back by xclip), 保存配置 writes the
expected bytes beside the program and nothing in the working directory,
unticking 记住配置 and saving keep 假, and a restart then loads nothing.

Usage: records_end_to_end.py PATH_TO_lanqilu_e2e. Exits 77 (skipped) when
Xvfb, xdotool or xclip is missing. Bounded in time; always ends the program
and Xvfb and removes its directories."""
import contextlib
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import x11_session as x  # noqa: E402

# Window-relative centres, from the layout: group 1's copy button for the
# name; the buttons below the pages; 记住配置 on page 第一页's panel
# (tab control at y 2, panel at y 22 in it, box at 16, 585 in the panel).
NAME_COPY = (216 + 40, 2 + 24 + 18 + 10)
SAVE = (109 + 40, 612 + 16)
REMEMBER = (16 + 40, 2 + 22 + 585 + 6)

SECTIONS = ["第一组", "第二组", "第三组", "第四组", "第五组", "第六组", "第七组", "第八组", "第九组",
            "第十组", "第十一组", "第十二组", "第十三组", "第十四组", "第十五组", "第十六组", "第十七组",
            "第十八组", "第十九组", "第二十组", "第二十一组", "第二十二组", "第二十三组", "第二十四组",
            "第二十五组"]

# Kept by hand: LF line ends, a comment, only some keys, no flag section.
BESIDE = ("; 我的信息\n[第一组]\n姓名=张三\n身份证=110101199001011234\n手机号=13800000000\n\n"
          "[第二十五组]\n手机号=13900000000\n")
LOADED = {(1, "姓名"): "张三", (1, "身份证"): "110101199001011234", (1, "手机号"): "13800000000",
          (25, "手机号"): "13900000000"}
FLAG_FALSE = "[配置]\r\n记住配置=假\r\n"


def gbk(text):
    return text.encode("gb18030")


def saved_file(values):
    """What a save writes for these box values (all others empty)."""
    out = ""
    for n, section in enumerate(SECTIONS, 1):
        out += "[%s]\r\n" % section
        for key in ("姓名", "身份证", "手机号"):
            out += "%s=%s\r\n" % (key, values.get((n, key), ""))
    return out


def main():
    exe = sys.argv[1]
    return x.run_test(["Xvfb", "xdotool", "xclip"], 100, lambda deadline: save_and_load(exe, deadline))


def file_bytes(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except FileNotFoundError:
        return None


def save_and_load(exe, deadline):
    root = tempfile.mkdtemp(prefix="lanqilu-e2e-records-")
    program = None
    with contextlib.ExitStack() as stack:
        stack.callback(shutil.rmtree, root, ignore_errors=True)
        program_dir, work = os.path.join(root, "program"), os.path.join(root, "work")
        os.mkdir(work)
        copy, record_file = x.program_beside(program_dir, exe, records=gbk(BESIDE))

        xvfb = stack.enter_context(x.live_display(deadline))
        # Ended before its display goes.
        stack.callback(lambda: x.stop(program))
        env = x.display_env(xvfb.display)
        # The program folder can be written, so the data folder is not used;
        # should it be, it is not the developer's own.
        env["HOME"] = os.path.join(root, "home")
        env["XDG_DATA_HOME"] = os.path.join(root, "data")

        def start():
            nonlocal program
            program = subprocess.Popen([copy], env=env, cwd=work, stdout=subprocess.DEVNULL)
            return program, x.answer_greeting(env, deadline, program.pid, program)

        def click(window, place):
            x.run(env, deadline, "xdotool", "windowfocus", "--sync", window)
            x.run(env, deadline, "xdotool", "mousemove", "--window", window, *map(str, place), "click", "1")

        def wait_for_file(what, expected):
            x.wait_for(what, lambda: file_bytes(record_file) == expected, deadline, timeout=15)

        def close(p, window):
            x.run(env, deadline, "xdotool", "windowfocus", "--sync", window, "key", "Escape")
            code = p.wait(timeout=deadline.left(20))
            assert code == 0, "exit code %d" % code

        # Loaded at start (no flag: remembered): a loaded name reaches another process.
        program, window = start()
        click(window, NAME_COPY)

        def clipboard():
            out = x.run(env, deadline, "xclip", "-o", "-selection", "clipboard", timeout=5)
            return out.stdout if out.returncode == 0 and out.stdout else None
        got = x.wait_for("the clipboard", clipboard, deadline, timeout=10)
        assert got == "张三".encode(), "clipboard holds %r" % got.decode(errors="replace")

        # 保存配置 writes beside the program, not in the working directory.
        click(window, SAVE)
        saved = gbk(saved_file(LOADED))
        wait_for_file("the save", saved)
        assert os.listdir(work) == [], "the working directory got %s" % os.listdir(work)

        # Unticking 记住配置 writes 假; a save keeps it (the new file is a new inode).
        click(window, REMEMBER)
        wait_for_file("假 after the click", saved + gbk(FLAG_FALSE))
        inode = os.stat(record_file).st_ino
        click(window, SAVE)
        x.wait_for("the second save", lambda: os.stat(record_file).st_ino != inode, deadline, timeout=15)
        assert file_bytes(record_file) == saved + gbk(FLAG_FALSE), "the save dropped the flag"
        close(program, window)

        # A restart loads nothing: a save then writes empty groups, and still 假.
        program, window = start()
        assert file_bytes(record_file) == saved + gbk(FLAG_FALSE), "the start wrote the file"
        click(window, SAVE)
        wait_for_file("the save after the restart", gbk(saved_file({}) + FLAG_FALSE))
        close(program, window)
        assert os.listdir(work) == [], "the working directory got %s" % os.listdir(work)
        assert sorted(os.listdir(program_dir)) == sorted([os.path.basename(exe), "信息.ini"])
    print("records end to end: loaded beside the program, copied, saved there, 假 kept by a save, "
          "nothing loaded after the restart")
    return 0


if __name__ == "__main__":
    sys.exit(main())
