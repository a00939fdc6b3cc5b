#!/usr/bin/env python3
"""The global paste keys of the real lanqilu.exe under Wine, with a Win32
target window of the test's own in the same prefix holding the focus, keys
pressed by xdotool on the Wine stage's X server: Ctrl+Alt+1, Tab, Ctrl+Alt+2,
Tab, Ctrl+Alt+3 fill the target's fields with group 1 (a name outside the BMP
included) and grey its buttons; the next Ctrl+Alt+1 adds group 2's name;
Ctrl+Alt+0 marks group 6 and brings its page to the front. Then, with
another program holding Ctrl+Alt+2 before the start, the line on 配置 names
that key.

Wine delivers WM_HOTKEY only for keys pressed in one of its own windows (it
has no grab on the X server), which the target is here.

Usage: win32_paste_keys_end_to_end.py LANQILU_E2E_EXE WIN32_DRIVER_EXE
WIN32_PASTE_TARGET_EXE WINE_RUN PREFIX. Needs LANQILU_WINE_DISPLAY, xdotool
and wine; exits 77 (skipped) without them."""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import paste_session as p  # noqa: E402
import win32_end_to_end as w  # noqa: E402
import x11_session as x  # noqa: E402

GROUPS = {
    1: ("张𠮷三", "110101199003070011", "13900000001"),
    2: ("李四", "110101199003070022", "13900000002"),
    6: ("王六", "110101199003070066", "13900000006"),
}
TARGET = "粘贴目标"


def main():
    exe, driver_exe, target_exe, wine = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:6]
    return w.run_wine_test(["xdotool"], 160, lambda deadline: (
        drive(exe, driver_exe, target_exe, wine, deadline) or key_held_elsewhere(exe, driver_exe, wine, deadline)))


def drive(exe, driver_exe, target_exe, wine, deadline):
    env = dict(os.environ, DISPLAY=os.environ["LANQILU_WINE_DISPLAY"])
    with w.scratch("lanqilu-wine-keys-") as (folder, started):
        program_exe, _ = x.program_beside(folder, exe, "lanqilu.exe")
        p.write_records(folder, GROUPS)
        d = w.Driver(wine, driver_exe, env, deadline)
        w.start_past_greeting(d, [*wine, program_exe], env, folder, started)
        assert d.ok("text", "分组框1") == "▶ 第一组", "group 1 not marked: %r" % d.ok("text", "分组框1")
        note = d.ok("text", "标签_全局键")
        assert note.startswith("全局键 Ctrl+Alt+1 姓名") and "占用" not in note, "the keys' line: %r" % note

        started.append(subprocess.Popen([*wine, target_exe], env=env, cwd=folder, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL))
        assert d.run("wait", TARGET, "30000", timeout=40)[0] == 0, "no target window"
        found = x.run(env, deadline, "xdotool", "search", "--name", TARGET).stdout.decode().split()
        assert found, "the target has no X window"
        x.run(env, deadline, "xdotool", "windowfocus", "--sync", found[0])

        def key(*keys):
            out = x.run(env, deadline, "xdotool", "key", *keys)
            assert out.returncode == 0, "xdotool key %s failed" % " ".join(keys)

        def field(number, text):
            x.wait_for("field %d to read %s" % (number, text),
                       lambda: d.ok("field", TARGET, str(number)) == text, deadline, timeout=15)

        name1, card1, phone1 = GROUPS[1]
        key("ctrl+alt+1")
        field(1, name1)
        assert d.ok("enabled", "按钮1_姓名") == "0", "the name's copy button is still usable"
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
    print("win32 paste keys: group 1 pasted into three fields of a Win32 target, group 2's name next, "
          "Ctrl+Alt+0 marked group 6 and brought its page")
    return 0


def key_held_elsewhere(exe, driver_exe, wine, deadline):
    env = dict(os.environ, DISPLAY=os.environ["LANQILU_WINE_DISPLAY"])
    with w.scratch("lanqilu-wine-keys-") as (folder, started):
        holder = subprocess.Popen([*wine, driver_exe, "hotkey", "2"], env=env, stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL)
        started.append(holder)
        assert holder.stdout.readline().strip() == b"held", "the driver could not hold Ctrl+Alt+2"
        program_exe, _ = x.program_beside(folder, exe, "lanqilu.exe")
        d = w.Driver(wine, driver_exe, env, deadline)
        w.start_past_greeting(d, [*wine, program_exe], env, folder, started)
        note = d.ok("text", "标签_全局键")
        assert note.endswith("Ctrl+Alt+2 已被其他程序占用"), "the keys' line: %r" % note
    print("win32 paste keys: Ctrl+Alt+2 held by another program is named on 配置")
    return 0


if __name__ == "__main__":
    sys.exit(main())
