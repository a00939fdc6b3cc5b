#!/usr/bin/env python3
"""Nothing typed is lost, through the real program under its own Xvfb.

1. Typed into 第四组 and Esc at once: the program ends with 0 and leaves an
   owner-only copy (.信息.ini.unsaved) beside 信息.ini, which is unchanged.
2. The next start asks (a box titled 询问： once the main window is shown);
   Return (Yes, the default) puts the text back in the box (its copy button
   puts it on the clipboard, read by xclip); 信息.ini is still unchanged.
3. Esc on the question does nothing; No (Alt+N) removes the copy and the box
   stays empty.
4. Typed, two seconds, kill -9: the next start offers the text; Yes, then
   保存配置 writes it into 信息.ini and the copy goes.

Usage: unsaved_end_to_end.py PATH_TO_lanqilu_e2e. Exits 77 (skipped) when
Xvfb, xdotool or xclip is missing. Bounded in time; always ends the program
and Xvfb and removes its directories."""
import os
import signal
import stat
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
import x11_session as x  # noqa: E402
import records_end_to_end as r  # noqa: E402

# Window-relative centres, from the layout: 第四组 (slot 4 of page 第一页) on
# the tab control at y 2, its group box at 24 + 116 * 3; the name box and its
# copy button in it; 保存配置 below the pages.
GROUP4_Y = 2 + 24 + 116 * 3
NAME4_BOX = (70 + 40, GROUP4_Y + 18 + 10)
NAME4_COPY = (216 + 40, GROUP4_Y + 18 + 10)
NAME1_COPY = r.NAME_COPY
SAVE = r.SAVE
QUESTION = "询问："
BESIDE = {(1, "姓名"): "张三"}


def main():
    exe = sys.argv[1]
    return x.run_test(["Xvfb", "xdotool", "xclip"], 140, lambda deadline: drive(exe, deadline))


def drive(exe, deadline):
    original = r.gbk(r.saved_file(BESIDE))
    with x.program_session(exe, deadline, "lanqilu-e2e-unsaved-", records=original, home="纪念币 工具",
                           cwd=".", private_home=True, start=False) as s:
        env, program_dir, record_file = s.env, s.home, s.record_file
        unsaved = os.path.join(program_dir, ".信息.ini.unsaved")

        def question():
            return x.visible_window(env, deadline, s.program.pid, QUESTION)

        def wait_question():
            box = x.wait_for("the question", question, deadline, timeout=15)
            assert x.visible_window(env, deadline, s.program.pid, "岚栖录"), "the question came before the window"
            return box

        def key(window, *keys):
            x.run(env, deadline, "xdotool", "windowfocus", "--sync", window, "key", *keys)

        def type_name4(window, text):
            # Once the window has put the focus where the start puts it, which
            # would otherwise take it back from the click.
            time.sleep(1)
            s.click(NAME4_BOX, window)
            x.run(env, deadline, "xdotool", "type", "--delay", "20", text)

        def clipboard():
            return (s.clipboard() or b"").decode()

        def name4_holds(window, expected):
            """Whether 第四组's name box holds expected, by its copy button and
            the clipboard; 第一组's name (张三) goes there first, so that an
            empty box is told from a click that did nothing. Once a run."""
            s.click(NAME1_COPY, window)
            x.wait_for("张三 on the clipboard", lambda: clipboard() == "张三", deadline, timeout=10)
            x.run(env, deadline, "xdotool", "mousemove", "--window", window, *map(str, NAME4_COPY), "click", "1")
            try:
                x.wait_for("第四组's name on the clipboard", lambda: clipboard() == expected, deadline, timeout=5)
            except AssertionError:
                print("第四组's name box holds %r, not %r" % (clipboard(), expected))
                return False
            return True

        # 1. Esc within the second of typing: the copy is written at close.
        window = s.start()
        assert question() is None, "a question without a copy"
        type_name4(window, "lisi")
        s.escape_ends_with_zero()
        assert os.path.exists(unsaved), "no copy after typing and Esc: %s" % os.listdir(program_dir)
        assert stat.S_IMODE(os.stat(unsaved).st_mode) == 0o600, "copy mode %o" % os.stat(unsaved).st_mode
        held = r.file_bytes(unsaved)
        assert r.gbk("[第四组]\r\n姓名=lisi\r\n") in held and r.gbk("姓名=张三") in held, held
        assert r.file_bytes(record_file) == original, "信息.ini changed without a save"

        # 2. Offered back; Yes fills the box, 信息.ini stays.
        window = s.start()
        key(wait_question(), "Return")
        x.wait_for("the question to go", lambda: question() is None, deadline, timeout=10)
        assert name4_holds(window, "lisi"), "Yes did not put the text back"
        assert r.file_bytes(record_file) == original, "Yes wrote 信息.ini"
        s.escape_ends_with_zero()
        assert os.path.exists(unsaved), "the copy went though nothing was saved"

        # 3. Esc on the question does nothing; No removes the copy.
        window = s.start()
        box = wait_question()
        key(box, "Escape")
        time.sleep(1)
        assert question() is not None, "Esc answered the question"
        assert os.path.exists(unsaved), "Esc removed the copy"
        key(box, "alt+n")
        x.wait_for("the copy to go after No", lambda: not os.path.exists(unsaved), deadline, timeout=10)
        assert name4_holds(window, ""), "No changed the box"
        s.escape_ends_with_zero()

        # 4. kill -9 two seconds after typing: the text is offered again.
        window = s.start()
        type_name4(window, "wangwu")
        time.sleep(2)
        s.program.send_signal(signal.SIGKILL)
        s.program.wait(timeout=10)
        assert os.path.exists(unsaved), "no copy two seconds after typing"
        window = s.start()
        key(wait_question(), "Return")
        x.wait_for("the question to go", lambda: question() is None, deadline, timeout=10)
        assert name4_holds(window, "wangwu"), "the killed program's text was not offered back"
        x.run(env, deadline, "xdotool", "mousemove", "--window", window, *map(str, SAVE), "click", "1")
        saved = r.gbk(r.saved_file({**BESIDE, (4, "姓名"): "wangwu"}))
        x.wait_for("the save", lambda: r.file_bytes(record_file) == saved, deadline, timeout=15)
        x.wait_for("the copy to go after the save", lambda: not os.path.exists(unsaved), deadline, timeout=10)
        s.escape_ends_with_zero()
        assert sorted(os.listdir(program_dir)) == sorted([os.path.basename(exe), "信息.ini"]), os.listdir(program_dir)
    print("unsaved end to end: copy written at Esc (mode 600), offered back, Yes restores without writing "
          "信息.ini, Esc on the question does nothing, No removes it, kill -9 after 2 s loses nothing")
    return 0


if __name__ == "__main__":
    sys.exit(main())
