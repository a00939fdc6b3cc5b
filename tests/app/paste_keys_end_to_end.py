#!/usr/bin/env python3
"""The global paste keys, end to end under Xvfb: the real program started
beside a record file, a target program of the test with three text fields
holding the focus, keys pressed by xdotool (an XTEST client, as a keyboard).

1. Ctrl+Alt+1, Tab, Ctrl+Alt+2, Tab, Ctrl+Alt+3 fill the target's fields with
   group 1 (a name outside the BMP included); the next Ctrl+Alt+1 gives
   group 2's name; Ctrl+Alt+0 is done with group 2, so group 6 is current and
   its page in front: a click on the first copy button of the window copies
   group 6's name, and on 第一页 (seen to be in front) the used name button of
   group 1 copies nothing, nor does a key pressed with the program's own
   window in front, or one of its message boxes (a save's error). After a
   paste key and after a click the clipboard offers the mark that keeps it
   out of clipboard managers' history.
2. A person without a phone: Ctrl+Alt+3 pastes nothing (not the next
   person's phone); Ctrl+Alt+0, then Ctrl+Alt+3 gives the next person's.
3. Keys held: Ctrl and Alt still down after the digit, the text lands only
   once they are let go; a paste that finishes 第五组 turns to 第二页; a
   Ctrl+Alt+0 held for 1.5 s (the server repeating it) moves one person on.
4. Another client holds Ctrl+Alt+2 before the start: that key stays with it,
   Ctrl+Alt+1 still pastes.

Usage: paste_keys_end_to_end.py lanqilu_e2e paste_target x11_key_holder.
Exits 77 when Xvfb, xdotool or xclip is missing."""
import contextlib
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import paste_session as p  # noqa: E402
import x11_session as x  # noqa: E402

GROUPS = {
    1: ("张𠮷三", "110101199003070011", "13900000001"),
    2: ("李四", "110101199003070022", "13900000002"),
    6: ("王六", "110101199003070066", "13900000006"),
    8: ("赵八", "110101199003070088", "13900000008"),
}
# Window-relative places from the layout: group slot 1's and slot 3's name
# copy buttons, the first tab.
FIRST_COPY = (216 + 40, 2 + 24 + 18 + 10)
THIRD_COPY = (216 + 40, 2 + 24 + 2 * 116 + 18 + 10)
FIRST_TAB = (26, 12)
SAVE = (109 + 40, 612 + 16)


def main():
    exe, target, holder = sys.argv[1:4]
    return x.run_test(["Xvfb", "xdotool", "xclip"], 240, lambda deadline: (
        walk_the_groups(exe, target, deadline) or person_without_phone(exe, target, deadline) or
        keys_held(exe, target, deadline) or key_held_elsewhere(exe, target, holder, deadline)))


@contextlib.contextmanager
def stage(exe, target, deadline, groups=None):
    """The program's session beside a record file of those groups (by
    default GROUPS), with the target program once started; yields a Stage."""
    with x.program_session(exe, deadline, "lanqilu-keys-", records=p.records(groups or GROUPS),
                           start=False) as session:
        s = Stage(session, target)
        try:
            yield s
        finally:
            s.stop()


class Stage:
    def __init__(self, session, target):
        self.session, self.target_exe = session, target
        self.deadline, self.env, self.directory = session.deadline, session.env, session.home
        self.program = self.target = self.window = None

    def start(self):
        self.window = self.session.start()
        self.program = self.session.program
        self.target = p.Target([self.target_exe], self.env)
        self.target_window = x.wait_for(
            "the target window", lambda: x.visible_window(self.env, self.deadline, self.target.process.pid, "粘贴目标"),
            self.deadline)
        # Focus on the target: Qt then puts it in the first field.
        self.xdo("windowfocus", "--sync", self.target_window)

    def xdo(self, *args):
        out = x.run(self.env, self.deadline, "xdotool", *args)
        assert out.returncode == 0, "xdotool %s: %s" % (" ".join(args), out.stderr.decode(errors="replace"))

    def clipboard(self, target=None):
        args = ["-t", target] if target else []
        out = x.run(self.env, self.deadline, "xclip", "-o", "-selection", "clipboard", *args, timeout=5)
        return out.stdout.decode("utf-8", errors="replace") if out.returncode == 0 else None

    def assert_marked_private(self):
        """The clipboard offers, beside its text, the target that clipboard
        managers honour to leave a copy out of their history."""
        targets = (self.clipboard("TARGETS") or "").split()
        assert "x-kde-passwordManagerHint" in targets, "clipboard targets %r" % targets
        assert "UTF8_STRING" in targets, "clipboard targets %r" % targets
        hint = self.clipboard("x-kde-passwordManagerHint")
        assert hint == "secret", "the hint reads %r" % hint

    def focus_target(self):
        self.xdo("windowfocus", "--sync", self.target_window)

    def click(self, place):
        self.xdo("mousemove", "--window", self.window, *map(str, place), "click", "1")

    def stop(self):
        if self.target:
            self.target.stop()
        self.session.stop()


def walk_the_groups(exe, target, deadline):
    with stage(exe, target, deadline) as s:
        s.start()
        t = s.target
        name1, card1, phone1 = GROUPS[1]
        s.xdo("key", "ctrl+alt+1")
        t.wait_field(1, name1)
        s.assert_marked_private()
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
        s.assert_marked_private()
        # On 第一页, group 1's name button is greyed: a click copies nothing.
        s.click(FIRST_TAB)
        # First seen in front: its third name button is empty group 3's,
        # where 第二页's would copy group 8's name.
        s.click(THIRD_COPY)
        x.wait_for("第一页 in front", lambda: s.clipboard() == "", deadline, timeout=10)
        # With our own window in front a key copies nothing (group 6's ID
        # is marked and usable) and types nothing into our own boxes.
        s.xdo("windowfocus", "--sync", s.window)
        s.xdo("key", "ctrl+alt+2")
        s.click(FIRST_COPY)
        # The program owns the clipboard and answers xclip's request after
        # the clicks that came before it: a copy would show here.
        assert s.clipboard() == "", "a key in our own window or a used copy button copied: %r" % s.clipboard()
        assert t.fields == {1: GROUPS[2][0], 2: card1, 3: phone1}, "target fields %r" % t.fields

        # Nor with one of our message boxes in front: a save that failed
        # (a folder stands where 信息.ini was) tells it in a box.
        record_file = os.path.join(s.directory, "信息.ini")
        os.remove(record_file)
        os.mkdir(record_file)
        s.click(SAVE)
        box = x.wait_for("the save's error box",
                         lambda: x.visible_window(s.env, deadline, s.program.pid, "错误："), deadline, timeout=10)
        s.xdo("windowfocus", "--sync", box)
        s.xdo("key", "ctrl+alt+2")
        assert s.clipboard() == "", "a key with our message box in front copied: %r" % s.clipboard()
        s.xdo("windowfocus", "--sync", box, "key", "Return")
        x.wait_for("the error box to close",
                   lambda: x.visible_window(s.env, deadline, s.program.pid, "错误：") is None, deadline, timeout=10)
        assert t.fields == {1: GROUPS[2][0], 2: card1, 3: phone1}, "target fields %r" % t.fields
        # Nothing was greyed: the same key in the target pastes group 6's ID.
        s.focus_target()
        s.xdo("key", "ctrl+a", "ctrl+alt+2")
        t.wait_field(1, GROUPS[6][1])
    print("walk: group 1 pasted into three fields, group 2's name next, Ctrl+Alt+0 brought group 6's page; "
          "a key with our window or our message box in front did nothing")
    return 0


def person_without_phone(exe, target, deadline):
    people = {1: ("张三", "110105194912310021", ""), 2: ("李四", "110101199003070022", "13900139000")}
    with stage(exe, target, deadline, people) as s:
        s.start()
        t = s.target
        s.xdo("key", "ctrl+alt+1")
        t.wait_field(1, people[1][0])
        s.xdo("key", "Tab", "ctrl+alt+2")
        t.wait_field(2, people[1][1])
        changes = t.changes
        # No phone: nothing, and the next person's phone is not used up.
        s.xdo("key", "Tab", "ctrl+alt+3")
        s.xdo("key", "ctrl+alt+0", "ctrl+alt+3")
        t.wait_field(3, people[2][2])
        time.sleep(0.3)
        assert t.changes == changes + 1, "the phone field changed %d times" % (t.changes - changes)
        assert s.clipboard() == people[2][2]
    print("no phone: Ctrl+Alt+3 pasted nothing, Ctrl+Alt+0 then Ctrl+Alt+3 gave the next person's phone")
    return 0


def keys_held(exe, target, deadline):
    people = {n: ("人%d" % n, "1101011990030700%02d" % n, "139000000%02d" % n) for n in (5, 6, 7)}
    with stage(exe, target, deadline, people) as s:
        s.start()
        t = s.target
        # The digit pressed and let go while Ctrl and Alt stay down: a
        # Ctrl+V now would reach the target as Ctrl+Alt+V.
        s.xdo("keydown", "ctrl+alt")
        s.xdo("key", "1")
        time.sleep(0.3)
        assert t.fields[1] == "", "pasted before the keys were let go: %r" % t.fields[1]
        s.xdo("keyup", "ctrl+alt")
        t.wait_field(1, people[5][0])
        s.xdo("key", "Tab", "ctrl+alt+2")
        t.wait_field(2, people[5][1])
        s.xdo("key", "Tab", "ctrl+alt+3")
        t.wait_field(3, people[5][2])
        # Group 5 finished by a paste: 第二页 with group 6 comes to the front.
        x.wait_for("第二页 in front", lambda: (s.click(FIRST_COPY), s.clipboard() == people[6][0])[1],
                   deadline, timeout=10)
        # Held down, Ctrl+Alt+0 repeats; it must move one person only: 6 to 7.
        s.focus_target()
        s.xdo("keydown", "ctrl+alt+0")
        time.sleep(1.5)
        s.xdo("keyup", "ctrl+alt+0")
        s.xdo("key", "shift+Tab", "shift+Tab", "ctrl+a", "ctrl+alt+1")
        t.wait_field(1, people[7][0])
    print("held: the paste waited for Ctrl and Alt; finishing group 5 turned to 第二页; "
          "a held Ctrl+Alt+0 moved one person")
    return 0


def key_held_elsewhere(exe, target, holder, deadline):
    with stage(exe, target, deadline) as s:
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
    print("held: Ctrl+Alt+2 stayed with the client that had it, Ctrl+Alt+1 pasted")
    return 0


if __name__ == "__main__":
    sys.exit(main())
