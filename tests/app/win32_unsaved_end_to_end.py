#!/usr/bin/env python3
"""Nothing typed is lost, through the real lanqilu.exe (its loopback build)
under Wine, in a folder named with Chinese and a blank.

1. Typed into 第四组 and Esc at once: exit code 0, and a copy
   (.信息.ini.unsaved) beside 信息.ini, which is unchanged.
2. The next start asks once the main window is shown (a message box titled
   询问： naming 第四组); Return (Yes, the default) puts the text back in the
   box; 信息.ini is still unchanged and the copy stays.
3. No removes the copy; the box stays empty.
4. Typed, two seconds, TerminateProcess: the next start offers the text; Yes,
   then 保存配置 writes it into 信息.ini and the copy goes.

Usage: win32_unsaved_end_to_end.py LANQILU_E2E_EXE WIN32_DRIVER_EXE WINE_RUN
PREFIX. Needs LANQILU_WINE_DISPLAY (the Windows stage's X server); exits 77
(skipped) without it. Bounded in time; always ends the program."""
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "support"))
sys.path.insert(0, os.path.join(HERE, "..", "records"))
import x11_session as x  # noqa: E402
import records_end_to_end as r  # noqa: E402
from wine_session import Driver, display_env, escape_ends_with_zero, run_wine_test, scratch, start_past_greeting  # noqa: E402

QUESTION = "询问："
# The static text of a message box has the identifier 0xFFFF.
MESSAGE_TEXT_ID = "65535"
BESIDE = {(1, "姓名"): "张三"}


def main():
    exe, driver_exe, wine = sys.argv[1], sys.argv[2], sys.argv[3:5]
    return run_wine_test([], 280, lambda deadline: drive(exe, driver_exe, wine, deadline))


def drive(exe, driver_exe, wine, deadline):
    env = display_env()
    d = Driver(wine, driver_exe, env, deadline)
    with scratch("lanqilu-wine-unsaved-") as (root, started):
        home = os.path.join(root, "纪念币 工具")
        original = r.gbk(r.saved_file(BESIDE))
        program_exe, record_file = x.program_beside(home, exe, "lanqilu.exe", original)
        unsaved = os.path.join(home, ".信息.ini.unsaved")

        def start():
            return start_past_greeting(d, [*wine, program_exe], env, home, started)

        def answer_question(yes):
            code, _ = d.run("wait", QUESTION, "20000")
            assert code == 0, "no question at start; the windows:\n" + d.run("windows", "-")[1]
            assert d.answer("visible", "岚栖录"), "the question came before the window was shown"
            text = d.ok("field", QUESTION, MESSAGE_TEXT_ID)
            assert text == "上次关闭前有未保存的修改（第四组），是否恢复？", "the question reads %r" % text
            d.ok("answer" if yes else "answer-no", QUESTION)
            x.wait_for("the question to go", lambda: not d.answer("visible", QUESTION), deadline, timeout=15)

        # 1. Esc right after typing: the copy is written as the window closes.
        program = start()
        assert not d.answer("visible", QUESTION), "a question without a copy"
        d.ok("type", "编辑框4_姓名", "李四")
        escape_ends_with_zero(d, program, deadline)
        held = r.file_bytes(unsaved)
        assert held is not None, "no copy after typing and Esc: %s" % os.listdir(home)
        assert r.gbk("[第四组]\r\n姓名=李四\r\n") in held and r.gbk("姓名=张三") in held, held
        assert r.file_bytes(record_file) == original, "信息.ini changed without a save"

        # 2. Offered back; Yes fills the box and writes nothing to 信息.ini.
        program = start()
        answer_question(True)
        assert d.ok("text", "编辑框4_姓名") == "李四", "Yes did not put the text back"
        assert d.ok("text", "编辑框1_姓名") == "张三", "Yes changed another group"
        assert r.file_bytes(record_file) == original, "Yes wrote 信息.ini"
        escape_ends_with_zero(d, program, deadline)
        assert os.path.exists(unsaved), "the copy went though nothing was saved"

        # 3. No removes the copy.
        program = start()
        answer_question(False)
        x.wait_for("the copy to go after No", lambda: not os.path.exists(unsaved), deadline, timeout=10)
        assert d.ok("text", "编辑框4_姓名") == "", "No changed the box"
        escape_ends_with_zero(d, program, deadline)

        # 4. TerminateProcess two seconds after typing: nothing is lost.
        program = start()
        d.ok("type", "编辑框4_姓名", "李四")
        time.sleep(2)
        d.ok("terminate", "岚栖录")
        program.wait(timeout=deadline.left(30))
        assert os.path.exists(unsaved), "no copy two seconds after typing"
        program = start()
        answer_question(True)
        assert d.ok("text", "编辑框4_姓名") == "李四", "the ended program's text was not offered back"
        d.ok("click", "按钮_保存配置")
        saved = r.gbk(r.saved_file({**BESIDE, (4, "姓名"): "李四"}))
        x.wait_for("the save", lambda: r.file_bytes(record_file) == saved, deadline, timeout=15)
        x.wait_for("the copy to go after the save", lambda: not os.path.exists(unsaved), deadline, timeout=10)
        escape_ends_with_zero(d, program, deadline)
        assert sorted(os.listdir(home)) == ["lanqilu.exe", "信息.ini"], os.listdir(home)
    print("win32 unsaved end to end: copy written at Esc, the question names 第四组 after the window is shown, "
          "Yes restores without writing 信息.ini, No removes it, TerminateProcess after 2 s loses nothing")
    return 0


if __name__ == "__main__":
    sys.exit(main())
