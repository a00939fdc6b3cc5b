#!/usr/bin/env python3
"""The global paste keys, end to end under Xvfb: the real program started
beside a record file, a target program of the test with three text fields
holding the focus, keys pressed by xdotool (an XTEST client, as a keyboard).

1. Ctrl+Alt+1, Tab, Ctrl+Alt+2, Tab, Ctrl+Alt+3 fill the target's fields with
   group 1 (a name outside the BMP included); the next Ctrl+Alt+1 gives
   group 2's name; Ctrl+Alt+0 is done with group 2, so group 6 is current and
   its page in front: a click on the first copy button of the window copies
   group 6's name, and on 第一页 the used name button of group 1 copies nothing.
2. Another client holds Ctrl+Alt+2 before the start: that key stays with it,
   Ctrl+Alt+1 still pastes.

Usage: paste_keys_end_to_end.py lanqilu_e2e paste_target x11_key_holder.
Exits 77 when Xvfb, xdotool or xclip is missing."""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import paste_session as p  # noqa: E402
import x11_session as x  # noqa: E402

GROUPS = {
    1: ("张𠮷三", "110101199003070011", "13900000001"),
    2: ("李四", "110101199003070022", "13900000002"),
    6: ("王六", "110101199003070066", "13900000006"),
}
# Window-relative places from the layout: group slot 1's name copy button,
# the first tab.
FIRST_COPY = (216 + 40, 2 + 24 + 18 + 10)
FIRST_TAB = (26, 12)


def main():
    exe, target, holder = sys.argv[1:4]
    return x.run_test(["Xvfb", "xdotool", "xclip"], 150, lambda deadline: (
        walk_the_groups(exe, target, deadline) or key_held_elsewhere(exe, target, holder, deadline)))


class Stage:
    def __init__(self, server, exe, target, deadline):
        self.deadline = deadline
        self.env = x.display_env(server.display)
        self.program = self.target = self.directory = None
        self.exe, self.target_exe = exe, target

    def start(self):
        self.program, self.directory = p.start_program(self.exe, self.env, GROUPS)
        self.window = x.answer_greeting(self.env, self.deadline, self.program.pid, self.program)
        self.target = p.Target([self.target_exe], self.env)
        self.target_window = x.wait_for(
            "the target window", lambda: x.visible_window(self.env, self.deadline, self.target.process.pid, "粘贴目标"),
            self.deadline)
        # Focus on the target: Qt then puts it in the first field.
        self.xdo("windowfocus", "--sync", self.target_window)

    def xdo(self, *args):
        out = x.run(self.env, self.deadline, "xdotool", *args)
        assert out.returncode == 0, "xdotool %s: %s" % (" ".join(args), out.stderr.decode(errors="replace"))

    def clipboard(self):
        out = x.run(self.env, self.deadline, "xclip", "-o", "-selection", "clipboard", timeout=5)
        return out.stdout.decode("utf-8", errors="replace") if out.returncode == 0 else None

    def click(self, place):
        self.xdo("mousemove", "--window", self.window, *map(str, place), "click", "1")

    def stop(self):
        if self.target:
            self.target.stop()
        x.stop(self.program)
        if self.directory:
            shutil.rmtree(self.directory, ignore_errors=True)


def walk_the_groups(exe, target, deadline):
    with x.live_display(deadline) as server:
        s = Stage(server, exe, target, deadline)
        try:
            s.start()
            t = s.target
            name1, card1, phone1 = GROUPS[1]
            s.xdo("key", "ctrl+alt+1")
            t.wait_field(1, name1)
            s.xdo("key", "Tab", "ctrl+alt+2")
            t.wait_field(2, card1)
            s.xdo("key", "Tab", "ctrl+alt+3")
            t.wait_field(3, phone1)
            # Group 1 is used up: the next name is group 2's.
            s.xdo("key", "shift+Tab", "shift+Tab", "ctrl+a", "ctrl+alt+1")
            t.wait_field(1, GROUPS[2][0])
            assert s.clipboard() == GROUPS[2][0], "the clipboard does not keep the pasted name"

            # Done with group 2: group 6 is current, its page (第二页) in front,
            # so the first copy button of the window is group 6's.
            s.xdo("key", "ctrl+alt+0")
            x.wait_for("group 6's page", lambda: (s.click(FIRST_COPY), s.clipboard() == GROUPS[6][0])[1],
                       deadline, timeout=10)
            # On 第一页, group 1's name button is greyed: a click copies nothing.
            s.click(FIRST_TAB)
            s.click(FIRST_COPY)
            # The program owns the clipboard and answers xclip's request after
            # the clicks that came before it: a copy would show here.
            assert s.clipboard() == GROUPS[6][0], "a used copy button copied again: %r" % s.clipboard()
            assert t.fields == {1: GROUPS[2][0], 2: card1, 3: phone1}, "target fields %r" % t.fields
        finally:
            s.stop()
    print("walk: group 1 pasted into three fields, group 2's name next, Ctrl+Alt+0 brought group 6's page")
    return 0


def key_held_elsewhere(exe, target, holder, deadline):
    with x.live_display(deadline) as server:
        s = Stage(server, exe, target, deadline)
        held = subprocess.Popen([holder, "2"], env=s.env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        try:
            assert held.stdout.readline().strip() == b"held", "the holder could not grab Ctrl+Alt+2"
            s.start()
            s.xdo("key", "ctrl+alt+2")
            assert held.stdout.readline().strip() == b"pressed", "the holder did not get its key"
            # Had the program taken Ctrl+Alt+2, the ID card number would stand
            # in front of the name now.
            s.xdo("key", "ctrl+alt+1")
            s.target.wait_field(1, GROUPS[1][0])
        finally:
            x.stop(held)
            s.stop()
    print("held: Ctrl+Alt+2 stayed with the client that had it, Ctrl+Alt+1 pasted")
    return 0


if __name__ == "__main__":
    sys.exit(main())
