#!/usr/bin/env python3
"""The real program under its own Xvfb and a private D-Bus session with the
accessibility bus, read as a screen reader reads it: the old 15-digit number
that the 信息.ini beside it holds for group 2 is marked as the program starts;
a mistyped ID card number typed into group 1 (xdotool) gives its box an
accessible description that says what is wrong; the marked box still copies
(read by xclip in another process); typed right, the description is gone. While the number is typed,
the description changes only when its sentence does, not at every key, since a
screen reader says each change.

Usage: marks_end_to_end.py PATH_TO_lanqilu_e2e. Exits 77 (skipped) when Xvfb,
xdotool, xclip, dbus-daemon or the AT-SPI bindings (gir1.2-atspi-2.0 with
python3-gi) are missing. Bounded in time; always ends the program, Xvfb and
the D-Bus session it started."""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import a11y_session as a11y  # noqa: E402
import x11_session as x  # noqa: E402

WRONG = "11010519491231002x"
RIGHT = "11010519491231002X"
REASON = "身份证号末位应为大写 X"
# Beside the program at its start: an old 15-digit number in group 2.
RECORDS = "[第二组]\r\n身份证=110105491231002\r\n".encode("gb18030")
OLD_REASON = "这是 15 位的旧身份证号，应换成 18 位"
# Window-relative centres, from the layout: tab control at y 2, group 1 at
# y 24 in it, the ID card box at 70, 50 (130 x 20), its copy button at 216, 50.
ID_BOX = (70 + 65, 2 + 24 + 50 + 10)
ID_COPY = (216 + 40, 2 + 24 + 50 + 10)


def main():
    return a11y.run_session(["Xvfb", "xdotool", "xclip"], 100, drive, "lanqilu-marks-", records=RECORDS)


def drive(tree, s, deadline):
    env, window = s.env, s.window
    heard = []
    listener = tree.Atspi.EventListener.new(lambda event: heard.append(event.source))
    listener.register("object:property-change:accessible-description")

    def pump(seconds=0.0):
        """Takes in what the accessibility bus has sent, for at least that long."""
        end = deadline.end if seconds == 0.0 else min(deadline.end, time.monotonic() + seconds)
        while True:
            tree.pump()
            if time.monotonic() >= end or seconds == 0.0:
                return
            time.sleep(0.05)

    def description_of(node):
        def description():
            pump()
            node.clear_cache()
            return node.get_description()
        return description

    loaded = description_of(tree.wait_box("第二组 身份证", deadline))
    x.wait_for("the loaded number's mark", lambda: loaded() == OLD_REASON, deadline, timeout=15)
    description = description_of(tree.wait_box("第一组 身份证", deadline))

    def type_into_box(text):
        x.run(env, deadline, "xdotool", "windowfocus", "--sync", window)
        x.run(env, deadline, "xdotool", "mousemove", "--window", window, *map(str, ID_BOX), "click", "1")
        x.run(env, deadline, "xdotool", "key", "ctrl+a", "BackSpace")
        x.run(env, deadline, "xdotool", "type", "--delay", "20", text)

    assert description() == "", "an empty box has the description %r" % description()
    pump(0.5)
    del heard[:]
    type_into_box(WRONG)
    x.wait_for("the mark's reason read aloud", lambda: description() == REASON, deadline, timeout=15)
    pump(1.0)
    # Four sentences while it was typed, not one for each key: too short, an
    # old 15-digit number at the 15th key, too short again, the lowercase x.
    changes = sum(1 for source in heard if source is not None and source.get_name() == "第一组 身份证")
    assert 1 <= changes <= 4, "the description changed %d times while %d keys were typed" % (changes, len(WRONG))

    # The mark never stands in the way of a copy.
    x.run(env, deadline, "xdotool", "mousemove", "--window", window, *map(str, ID_COPY), "click", "1")
    got = x.wait_for("the clipboard", s.clipboard, deadline, timeout=10)
    assert got == WRONG.encode(), "clipboard holds %r, not %r" % (got, WRONG)

    type_into_box(RIGHT)
    x.wait_for("the description to go", lambda: description() == "", deadline, timeout=15)
    s.escape_ends_with_zero()
    print("marks end to end: the loaded old number marked at start; %s read aloud as %r, copied whole, "
          "gone once typed right" % (WRONG, REASON))


if __name__ == "__main__":
    sys.exit(main())
