#!/usr/bin/env python3
"""Loading through the real program under its own Xvfb. Started beside a
信息.ini that an editor saved as GBK, UTF-8 with a mark, UTF-16LE with a mark
("Unicode"), UTF-16BE with a mark ("Unicode big endian") or UTF-8 without a
mark, the program shows its names (group 1's
name copied and read back by xclip; group 25's through the save) and 保存配置
writes them as GBK with the 配置 section kept. While it runs, the file is
changed on disk and a real click on 读取配置 shows the new name; with a file
that cannot be read (over 16 MB) the error box comes and the boxes keep their
text; the box is the main window's own (WM_TRANSIENT_FOR). Started beside a
file that holds no records (binary bytes, text without sections), the start
tells it in a box and 保存配置 keeps that file as 信息-原内容-XXXXXX.ini beside
the new one, saying so in a box.

Usage: load_end_to_end.py PATH_TO_lanqilu_e2e. Exits 77 (skipped) when Xvfb,
xdotool, xclip or xprop is missing. Bounded in time; always ends the program and
Xvfb and removes its directories."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import x11_session as x  # noqa: E402
import records_end_to_end as r  # noqa: E402

# Window-relative centres, from the layout (see records_end_to_end.py).
NAME_RESTORE = (160 + 20, 2 + 24 + 18 + 10)
ID_COPY = (216 + 40, 2 + 24 + 50 + 10)
LOAD = (211 + 40, 612 + 16)

# As Notepad keeps it: CR LF, the flag section last.
TEXT = ("[第一组]\r\n姓名=张三\r\n身份证=110101199001011234\r\n\r\n"
        "[第二十五组]\r\n姓名=欧阳娜娜\r\n手机号=13900000000\r\n\r\n[配置]\r\n记住配置=真\r\n")
VALUES = {(1, "姓名"): "张三", (1, "身份证"): "110101199001011234", (25, "姓名"): "欧阳娜娜",
          (25, "手机号"): "13900000000"}
ENCODINGS = [("GBK", lambda t: t.encode("gb18030")),
             ("UTF-8 with mark", lambda t: b"\xef\xbb\xbf" + t.encode("utf-8")),
             ("UTF-16LE with mark", lambda t: b"\xff\xfe" + t.encode("utf-16-le")),
             ("UTF-16BE with mark", lambda t: b"\xfe\xff" + t.encode("utf-16-be")),
             ("UTF-8 without mark", lambda t: t.encode("utf-8"))]

# Files that are there but hold no records: told, and never replaced unseen.
FOREIGN = [("binary", bytes(range(256)) * 64),
           ("text without sections", "姓名=张三\r\n备注：另一个程序的文件\r\n".encode("gb18030"))]


def main():
    exe = sys.argv[1]
    return x.run_test(["Xvfb", "xdotool", "xclip", "xprop"], 200, lambda deadline: load(exe, deadline))


def load(exe, deadline):
    # Each start from a program folder of its own, all in one scratch folder.
    with x.program_session(exe, deadline, "lanqilu-e2e-load-", home="program0", cwd=".", private_home=True,
                           start=False) as s:
        env, root = s.env, s.folder

        def click(window, place):
            s.click(place, window)

        def expect_copied(window, button, expected, what):
            """A field of group 1 as another process reads it from the clipboard."""
            click(window, NAME_RESTORE)
            click(window, button)
            seen = []

            def clipboard():
                out = x.run(env, deadline, "xclip", "-o", "-selection", "clipboard", timeout=5)
                seen.append(out.stdout.decode(errors="replace"))
                return out.returncode == 0 and seen[-1] == expected
            try:
                x.wait_for("the clipboard", clipboard, deadline, timeout=10)
            except AssertionError:
                raise AssertionError("%s: the clipboard holds %r, not %r" % (what, seen[-1:], expected))

        for n, (name, encode) in enumerate(ENCODINGS):
            s.place(os.path.join(root, "program%d" % n), encode(TEXT))
            record_file, window = s.record_file, s.start()
            program = s.program

            expect_copied(window, r.NAME_COPY, "张三", name)
            click(window, r.SAVE)
            expected = r.gbk(r.saved_file(VALUES) + "[配置]\r\n记住配置=真\r\n")
            x.wait_for("%s: the save" % name, lambda: r.file_bytes(record_file) == expected, deadline, timeout=15)

            if n == 0:
                # Changed on disk while the program runs: 读取配置 shows it.
                with open(record_file, "wb") as f:
                    f.write(b"\xef\xbb\xbf" + "[第一组]\r\n姓名=李四\r\n身份证=12345\r\n".encode())
                click(window, LOAD)
                expect_copied(window, r.NAME_COPY, "李四", "after 读取配置")
                expect_copied(window, ID_COPY, "12345", "after 读取配置")
                # A file that cannot be read: the error box, and the boxes keep their text.
                with open(record_file, "wb") as f:
                    f.truncate(17 << 20)
                click(window, LOAD)
                box = x.wait_for("the error box", lambda: x.visible_window(env, deadline, program.pid, "错误："),
                                 deadline, timeout=10)
                # The box belongs to the window, so a window manager keeps it above, on top or not.
                owner = x.run(env, deadline, "xprop", "-id", box, "WM_TRANSIENT_FOR").stdout.decode()
                assert owner.split()[-1:] and int(owner.split()[-1], 16) == int(window), \
                    "the error box is not the main window's: %s" % owner.strip()
                x.run(env, deadline, "xdotool", "windowfocus", "--sync", box, "key", "Return")
                x.wait_for("the error box to close",
                           lambda: x.visible_window(env, deadline, program.pid, "错误：") is None, deadline,
                           timeout=10)
                expect_copied(window, r.NAME_COPY, "李四", "after a failed 读取配置")
                assert os.path.getsize(record_file) == 17 << 20, "the unreadable file was changed"

            s.escape_ends_with_zero("%s: exit code" % name)
        for n, (name, foreign) in enumerate(FOREIGN):
            folder = os.path.join(root, "foreign%d" % n)
            s.place(folder, foreign)
            s.start(answer=False)
            record_file, program = s.record_file, s.program
            greeting = x.wait_for("%s: the greeting" % name,
                                  lambda: x.visible_window(env, deadline, program.pid, "信息："), deadline)
            x.run(env, deadline, "xdotool", "windowfocus", "--sync", greeting, "key", "Return")
            box = x.wait_for("%s: the box at start" % name,
                             lambda: x.visible_window(env, deadline, program.pid, "错误："), deadline, timeout=15)
            x.run(env, deadline, "xdotool", "windowfocus", "--sync", box, "key", "Return")
            window = x.wait_for("%s: the main window" % name,
                                lambda: x.visible_window(env, deadline, program.pid, "岚栖录"), deadline)
            assert r.file_bytes(record_file) == foreign, "%s: changed at start" % name
            click(window, r.SAVE)
            box = x.wait_for("%s: the box after the save" % name,
                             lambda: x.visible_window(env, deadline, program.pid, "提示："), deadline, timeout=15)
            kept = [f for f in os.listdir(folder) if f.startswith("信息-原内容-") and f.endswith(".ini")]
            assert len(kept) == 1, "%s: beside the program: %s" % (name, sorted(os.listdir(folder)))
            assert r.file_bytes(os.path.join(folder, kept[0])) == foreign, "%s: the kept file differs" % name
            assert r.file_bytes(record_file) == r.gbk(r.saved_file({})), "%s: the new file" % name
            x.run(env, deadline, "xdotool", "windowfocus", "--sync", box, "key", "Return")
            s.window = window
            s.escape_ends_with_zero("%s: exit code" % name)
    print("load end to end: GBK, UTF-8 with and without a mark and UTF-16LE and BE load and save as GBK with "
          "配置 kept; 读取配置 shows a changed file and keeps the boxes on an unreadable one; a file without "
          "records is told at start and kept aside by 保存配置")
    return 0


if __name__ == "__main__":
    sys.exit(main())
