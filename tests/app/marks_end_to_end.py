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
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import x11_session as x  # noqa: E402

SYSTEM_PYTHON = "/usr/bin/python3"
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


def atspi():
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, Gio, GLib
        return Atspi, Gio, GLib
    except (ImportError, ValueError):
        return None


def main():
    exe = sys.argv[1]
    if atspi() is None and os.path.exists(SYSTEM_PYTHON) and os.path.realpath(sys.executable) != SYSTEM_PYTHON:
        # The Debian bindings belong to the system's Python; a python3 of
        # another installation first on PATH does not see them.
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, os.path.abspath(__file__), *sys.argv[1:]])
    missing = x.missing_tools("Xvfb", "xdotool", "xclip", "dbus-daemon")
    if atspi() is None:
        missing.append("the AT-SPI bindings (gir1.2-atspi-2.0, python3-gi)")
    if missing:
        print("skipped: not installed:", ", ".join(missing))
        return x.SKIP
    deadline = x.Deadline(100)
    return x.report(lambda: with_session_bus(lambda: mark_read_aloud(exe, deadline), deadline))


def with_session_bus(test, deadline):
    """Runs test() with a D-Bus session bus of its own, on which the
    accessibility bus starts when asked; afterwards ends that bus and all it
    started (one process group)."""
    # Settings in memory: the accessibility bus reads none from the
    # developer's own store, and writes none into it.
    env = dict(os.environ, GSETTINGS_BACKEND="memory")
    bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"], env=env,
                           stdout=subprocess.PIPE, stdin=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           start_new_session=True)
    try:
        address = bus.stdout.readline().decode().strip()
        assert address, "dbus-daemon gave no address"
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = address
        os.environ.pop("AT_SPI_BUS_ADDRESS", None)
        return test()
    finally:
        try:
            os.killpg(bus.pid, signal.SIGTERM)
        except ProcessLookupError:
            pass
        bus.wait(timeout=deadline.left(10))


def enable_accessibility(Gio, GLib):
    """What a screen reader does as it starts: turn on the accessibility
    status, which toolkits read to decide whether to serve the bus."""
    session = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    session.call_sync("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
                      GLib.Variant("(ssv)", ("org.a11y.Status", "IsEnabled", GLib.Variant("b", True))),
                      None, Gio.DBusCallFlags.NONE, 10000, None)


def find_box(Atspi, pid, name):
    """The edit box with that accessible name in the program's tree."""
    desktop = Atspi.get_desktop(0)
    for i in range(desktop.get_child_count()):
        app = desktop.get_child_at_index(i)
        if app is None or app.get_process_id() != pid:
            continue
        todo = [app]
        while todo:
            node = todo.pop()
            if node.get_name() == name and node.get_role() in (Atspi.Role.ENTRY, Atspi.Role.TEXT):
                return node
            todo.extend(c for c in (node.get_child_at_index(k) for k in range(node.get_child_count())) if c)
    return None


def mark_read_aloud(exe, deadline):
    Atspi, Gio, GLib = atspi()
    enable_accessibility(Gio, GLib)
    Atspi.init()
    directory = tempfile.mkdtemp(prefix="lanqilu-marks-")
    try:
        copy, _ = x.program_beside(directory, exe, records=RECORDS)
        with x.live_display(deadline) as server:
            env = x.display_env(server.display)
            program = subprocess.Popen([copy], env=env, cwd=directory, stdout=subprocess.DEVNULL)
            try:
                window = x.answer_greeting(env, deadline, program.pid, program)
                drive(Atspi, env, window, program, deadline)
            finally:
                x.stop(program)
    finally:
        shutil.rmtree(directory, ignore_errors=True)
    print("marks end to end: the loaded old number marked at start; %s read aloud as %r, copied whole, "
          "gone once typed right" % (WRONG, REASON))
    return 0


def drive(Atspi, env, window, program, deadline):
    from gi.repository import GLib
    heard = []
    listener = Atspi.EventListener.new(lambda event: heard.append(event.source))
    listener.register("object:property-change:accessible-description")

    def pump(seconds=0.0):
        """Takes in what the accessibility bus has sent, for at least that long."""
        end = deadline.end if seconds == 0.0 else min(deadline.end, time.monotonic() + seconds)
        while True:
            while GLib.MainContext.default().iteration(False):
                pass
            if time.monotonic() >= end or seconds == 0.0:
                return
            time.sleep(0.05)

    def box(name):
        return x.wait_for(name + " on the accessibility bus", lambda: find_box(Atspi, program.pid, name),
                          deadline, timeout=30)

    def description_of(node):
        def description():
            pump()
            node.clear_cache()
            return node.get_description()
        return description

    loaded = description_of(box("第二组 身份证"))
    x.wait_for("the loaded number's mark", lambda: loaded() == OLD_REASON, deadline, timeout=15)
    description = description_of(box("第一组 身份证"))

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

    def clipboard():
        out = x.run(env, deadline, "xclip", "-o", "-selection", "clipboard", timeout=5)
        return out.stdout if out.returncode == 0 and out.stdout else None
    got = x.wait_for("the clipboard", clipboard, deadline, timeout=10)
    assert got == WRONG.encode(), "clipboard holds %r, not %r" % (got, WRONG)

    type_into_box(RIGHT)
    x.wait_for("the description to go", lambda: description() == "", deadline, timeout=15)
    x.run(env, deadline, "xdotool", "windowfocus", "--sync", window, "key", "Escape")
    code = program.wait(timeout=deadline.left(20))
    assert code == 0, "exit code %d" % code


if __name__ == "__main__":
    sys.exit(main())
