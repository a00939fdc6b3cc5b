#!/usr/bin/env python3
"""The record file through the real program under its own Xvfb, started from
a working directory other than its own: the 信息.ini beside it is loaded at
start (a loaded name copied and read back by xclip), 保存配置 writes the
expected bytes beside the program and nothing in the working directory,
unticking 记住配置 and saving keep 假, and a restart then loads nothing.

Usage: records_end_to_end.py PATH_TO_lanqilu_e2e. Exits 77 (skipped) when
Xvfb, xdotool or xclip is missing. Bounded in time; always ends the program
and Xvfb and removes its directories."""
import os
import sys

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
    # The program folder can be written, so the data folder is not used;
    # should it be, it is not the developer's own.
    with x.program_session(exe, deadline, "lanqilu-e2e-records-", records=gbk(BESIDE), home="program",
                           cwd="work", private_home=True, start=False) as s:
        record_file, work = s.record_file, s.cwd

        def wait_for_file(what, expected):
            x.wait_for(what, lambda: file_bytes(record_file) == expected, deadline, timeout=15)

        # Loaded at start (no flag: remembered): a loaded name reaches another process.
        s.start()
        s.click(NAME_COPY)
        got = x.wait_for("the clipboard", s.clipboard, deadline, timeout=10)
        assert got == "张三".encode(), "clipboard holds %r" % got.decode(errors="replace")

        # 保存配置 writes beside the program, not in the working directory.
        s.click(SAVE)
        saved = gbk(saved_file(LOADED))
        wait_for_file("the save", saved)
        assert os.listdir(work) == [], "the working directory got %s" % os.listdir(work)

        # Unticking 记住配置 writes 假; a save keeps it (the new file is a new inode).
        s.click(REMEMBER)
        wait_for_file("假 after the click", saved + gbk(FLAG_FALSE))
        inode = os.stat(record_file).st_ino
        s.click(SAVE)
        x.wait_for("the second save", lambda: os.stat(record_file).st_ino != inode, deadline, timeout=15)
        assert file_bytes(record_file) == saved + gbk(FLAG_FALSE), "the save dropped the flag"
        s.escape_ends_with_zero()

        # A restart loads nothing: a save then writes empty groups, and still 假.
        s.start()
        assert file_bytes(record_file) == saved + gbk(FLAG_FALSE), "the start wrote the file"
        s.click(SAVE)
        wait_for_file("the save after the restart", gbk(saved_file({}) + FLAG_FALSE))
        s.escape_ends_with_zero()
        assert os.listdir(work) == [], "the working directory got %s" % os.listdir(work)
        assert sorted(os.listdir(s.home)) == sorted([os.path.basename(exe), "信息.ini"])
    print("records end to end: loaded beside the program, copied, saved there, 假 kept by a save, "
          "nothing loaded after the restart")
    return 0


if __name__ == "__main__":
    sys.exit(main())
