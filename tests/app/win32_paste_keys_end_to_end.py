#!/usr/bin/env python3
"""The global paste keys of the real lanqilu.exe under Wine, with a Win32
target window of the test's own in the same prefix holding the focus, keys
pressed by xdotool on the Wine stage's X server: Ctrl+Alt+1, Tab, Ctrl+Alt+2,
Tab, Ctrl+Alt+3 fill the target's fields with group 1 (a name outside the BMP
included) and grey its buttons; the next Ctrl+Alt+1 adds group 2's name;
Ctrl+Alt+0 marks group 6 and brings its page to the front. After a paste key
and after a 复制 click another process finds the clipboard marked private
(the three registered formats that keep it out of clipboard history and the
cloud clipboard). A paste that finishes 第五组 turns the page to 第二页, and
when the window is activated again typing lands on that page, never in the
box of the hidden page that had the focus; a key pressed while the window
itself, or one of its message boxes (a save's error), is in front does
nothing. Then, with another program
holding Ctrl+Alt+2 before the start, the line on 配置 names that key.

Wine delivers WM_HOTKEY only for keys pressed in one of its own windows (it
has no grab on the X server), which the target is here.

Usage: win32_paste_keys_end_to_end.py LANQILU_E2E_EXE WIN32_DRIVER_EXE
WIN32_PASTE_TARGET_EXE WINE_RUN PREFIX. Needs LANQILU_WINE_DISPLAY, xdotool
and wine; exits 77 (skipped) without them."""
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import paste_session as p  # noqa: E402
import wine_session as w  # noqa: E402
import x11_session as x  # noqa: E402

GROUPS = {
    1: ("张𠮷三", "110101199003070011", "13900000001"),
    2: ("李四", "110101199003070022", "13900000002"),
    6: ("王六", "110101199003070066", "13900000006"),
}
TARGET = "粘贴目标"
# What keeps a copy out of clipboard history, as another process reads it:
# the registered formats and their bytes (DWORD zeros; the first one counts
# by its presence).
PRIVATE_MARKS = {"ExcludeClipboardContentFromMonitorProcessing": "00000000",
                 "CanIncludeInClipboardHistory": "00000000",
                 "CanUploadToCloudClipboard": "00000000"}


def assert_marked_private(d, text):
    lines = d.ok("clipboard", "-").splitlines()
    formats = dict(line.partition(" ")[::2] for line in lines if not line.startswith("text "))
    for name, value in PRIVATE_MARKS.items():
        assert formats.get(name) == value, "clipboard format %s: %r (all: %r)" % (name, formats.get(name), lines)
    assert "text " + text in lines, "clipboard text: %r" % lines


def main():
    exe, driver_exe, target_exe, wine = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:6]
    return w.run_wine_test(["xdotool"], 220, lambda deadline: (
        drive(exe, driver_exe, target_exe, wine, deadline) or
        focus_follows_the_page(exe, driver_exe, target_exe, wine, deadline) or
        key_held_elsewhere(exe, driver_exe, wine, deadline)))


def wine_clipboard_pause():
    """Under Wine a copy within some 50 ms of another program's paste can
    leave the clipboard holding one of the private marks and no text, so
    that the next paste pastes nothing (Wine 8 syncs its clipboard with the
    X selection after each change; Windows has no such step). A person takes
    longer than that between seeing a paste and the next key; the test waits
    as long."""
    time.sleep(0.1)


def focus_target(d, env, window, deadline):
    """The target in front, as Windows sees it: a key pressed before would
    find our own window in front and do nothing."""
    x.run(env, deadline, "xdotool", "windowfocus", "--sync", window)
    x.wait_for("the target in front", lambda: d.ok("front", "-") == TARGET, deadline, timeout=10)


def start_target(s, target_exe, wine, deadline):
    """The target window started beside the program; returns its X window."""
    s.started.append(subprocess.Popen([*wine, target_exe], env=s.env, cwd=s.home, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL))
    assert s.d.run("wait", TARGET, "30000", timeout=40)[0] == 0, "no target window"
    found = x.run(s.env, deadline, "xdotool", "search", "--name", TARGET).stdout.decode().split()
    assert found, "the target has no X window"
    return found[0]


def keys_to_target(s, target_exe, wine, deadline):
    """The target window with the focus; returns key(*keys) and
    field(number, text) for the target."""
    env, d = s.env, s.d
    focus_target(d, env, start_target(s, target_exe, wine, deadline), deadline)

    def key(*keys):
        out = x.run(env, deadline, "xdotool", "key", *keys)
        assert out.returncode == 0, "xdotool key %s failed" % " ".join(keys)

    def field(number, text):
        x.wait_for("field %d to read %s" % (number, text),
                   lambda: d.ok("field", TARGET, str(number)) == text, deadline, timeout=15)
        wine_clipboard_pause()
    return key, field


def drive(exe, driver_exe, target_exe, wine, deadline):
    with w.program_session(exe, driver_exe, wine, deadline, "lanqilu-wine-keys-", p.records(GROUPS)) as s:
        env, d, record_file = s.env, s.d, s.record_file
        key, field = keys_to_target(s, target_exe, wine, deadline)
        assert d.ok("text", "分组框1") == "▶ 第一组", "group 1 not marked: %r" % d.ok("text", "分组框1")
        note = d.ok("text", "标签_全局键")
        assert note.startswith("全局键 Ctrl+Alt+1 姓名") and "占用" not in note, "the keys' line: %r" % note

        name1, card1, phone1 = GROUPS[1]
        key("ctrl+alt+1")
        field(1, name1)
        x.wait_for("the name's copy button greyed", lambda: d.ok("enabled", "按钮1_姓名") == "0", deadline,
                   timeout=10)
        assert_marked_private(d, name1)
        key("Tab", "ctrl+alt+2")
        field(2, card1)
        key("Tab", "ctrl+alt+3")
        field(3, phone1)
        assert d.ok("text", "分组框1") == "第一组", "group 1 still marked once used up"
        key("shift+Tab", "shift+Tab", "End", "ctrl+alt+1")
        field(1, name1 + GROUPS[2][0])

        key("ctrl+alt+0")
        x.wait_for("group 6 marked", lambda: d.ok("text", "分组框6") == "▶ 第六组", deadline, timeout=10)
        assert d.ok("shown", "按钮6_姓名") == "1", "group 6's page is not in front"
        assert d.ok("shown", "按钮1_姓名") == "0", "page 第一页 still in front"
        d.ok("click", "按钮6_身份证")
        assert_marked_private(d, GROUPS[6][1])

        # One of our message boxes in front (a save that failed: a folder
        # stands where 信息.ini was): the key copies, greys and pastes nothing.
        os.remove(record_file)
        os.mkdir(record_file)
        x_, y_ = d.ok("where", "按钮_保存配置").split()
        x.run(env, deadline, "xdotool", "mousemove", x_, y_, "click", "1")
        assert d.answer("wait", "错误：", "10000"), "no error box after the save"
        box = x.run(env, deadline, "xdotool", "search", "--name", "^错误：$").stdout.decode().split()
        assert box, "the error box has no X window"
        x.run(env, deadline, "xdotool", "windowfocus", "--sync", box[0])
        x.wait_for("the error box in front", lambda: d.ok("front", "-") == "错误：", deadline, timeout=10)
        key("ctrl+alt+1")
        assert d.ok("enabled", "按钮6_姓名") == "1", "a key with our message box in front greyed group 6's name"
        assert "text " + GROUPS[6][1] in d.ok("clipboard", "-").splitlines(), \
            "a key with our message box in front changed the clipboard: %r" % d.ok("clipboard", "-")
        d.ok("answer", "错误：")
        x.wait_for("the error box to close", lambda: not d.answer("visible", "错误："), deadline, timeout=10)
        assert d.ok("field", TARGET, "1") == name1 + GROUPS[2][0], "a paste went on with our box in front"
        # The box gone, its owner comes to the front; only after that is the
        # front the target's to take.
        x.wait_for("the main window in front", lambda: d.ok("front", "-") == "岚栖录", deadline, timeout=10)
        # Nothing was used: in the target the same key pastes group 6's name.
        # The target's first field is clicked (its X window is its client
        # area; the field lies at 10, 10 to 290, 34): the target lost its
        # focus to the box, and the focus alone would not say where to type.
        target = x.run(env, deadline, "xdotool", "search", "--name", TARGET).stdout.decode().split()
        x.run(env, deadline, "xdotool", "mousemove", "--window", target[0], "150", "22", "click", "1")
        x.wait_for("the target in front", lambda: d.ok("front", "-") == TARGET, deadline, timeout=10)
        key("End", "ctrl+alt+1")
        field(1, name1 + GROUPS[2][0] + GROUPS[6][0])
    print("win32 paste keys: group 1 pasted into three fields of a Win32 target, group 2's name next, "
          "Ctrl+Alt+0 marked group 6 and brought its page; the clipboard was marked private after a key "
          "and after a click; a key with a save's error box in front did nothing")
    return 0


def focus_follows_the_page(exe, driver_exe, target_exe, wine, deadline):
    people = {5: GROUPS[1], 6: GROUPS[6]}
    with w.program_session(exe, driver_exe, wine, deadline, "lanqilu-wine-keys-", p.records(people)) as s:
        env, d = s.env, s.d
        # The user was typing on 第一页 before going to the browser.
        place = d.ok("where", "编辑框1_姓名").split()
        x.run(env, deadline, "xdotool", "mousemove", *place, "click", "1")
        x.wait_for("the focus in group 1's name", lambda: d.ok("focus", "-") == "编辑框1_姓名", deadline,
                   timeout=10)
        # Our own window in front: the key copies, greys and pastes nothing.
        # Had it taken group 5's name, the target's first field below would
        # never get it, and group 1's name box would hold it.
        x.run(env, deadline, "xdotool", "key", "ctrl+alt+1")
        focus_target(d, env, start_target(s, target_exe, wine, deadline), deadline)
        for number in (1, 2, 3):
            x.run(env, deadline, "xdotool", "key", "ctrl+alt+%d" % number)
            x.wait_for("field %d filled" % number, lambda: d.ok("field", TARGET, str(number)) == people[5][number - 1],
                       deadline, timeout=15)
            wine_clipboard_pause()
            x.run(env, deadline, "xdotool", "key", "Tab")
        # Group 5 is finished: group 6 is marked and its page, 第二页, in front.
        x.wait_for("第二页 in front", lambda: d.ok("page", "-") == "1", deadline, timeout=10)
        assert d.ok("text", "分组框6") == "▶ 第六组", "group 6 not marked"
        # Back to the window: a click on its status bar, and the X focus that
        # a window manager would give with it (there is none on this server).
        left, top, right, bottom = map(int, d.ok("rect", "状态条").split())
        x.run(env, deadline, "xdotool", "mousemove", str((left + right) // 2), str((top + bottom) // 2), "click", "1")
        x.wait_for("the main window in front", lambda: d.ok("front", "-") == "岚栖录", deadline, timeout=10)
        main = x.run(env, deadline, "xdotool", "search", "--onlyvisible", "--name", "^岚栖录$").stdout.decode().split()
        assert main, "the main window has no X window"
        x.run(env, deadline, "xdotool", "windowfocus", "--sync", main[0])
        x.wait_for("the window active with the focus on a control", lambda: d.ok("focus", "-") != "-", deadline,
                   timeout=10)
        focus = d.ok("focus", "-")
        assert d.ok("shown", focus) == "1", "the focus went back to %s, which is not shown" % focus
        x.run(env, deadline, "xdotool", "key", "--delay", "60", "7", "7")
        x.wait_for("the typing to land in %s" % focus, lambda: "77" in d.ok("text", focus), deadline, timeout=10)
        assert d.ok("text", "编辑框1_姓名") == "", "a paste or typing went into the hidden page's box"
    print("win32 paste keys: finishing group 5 turned to 第二页; back in the window, typing went to %s, "
          "on the page in front" % focus)
    return 0


def key_held_elsewhere(exe, driver_exe, wine, deadline):
    env = w.display_env()
    with w.scratch("lanqilu-wine-keys-") as (folder, started):
        holder = subprocess.Popen([*wine, driver_exe, "hotkey", "2"], env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        started.append(holder)
        assert holder.stdout.readline().strip() == b"held", "the driver could not hold Ctrl+Alt+2"
        program_exe, _ = x.program_beside(folder, exe, w.EXE_NAME)
        d = w.Driver(wine, driver_exe, env, deadline)
        w.start_past_greeting(d, [*wine, program_exe], env, folder, started)
        note = d.ok("text", "标签_全局键")
        assert note.endswith("Ctrl+Alt+2 已被其他程序占用"), "the keys' line: %r" % note
    print("win32 paste keys: Ctrl+Alt+2 held by another program is named on 配置")
    return 0


if __name__ == "__main__":
    sys.exit(main())
