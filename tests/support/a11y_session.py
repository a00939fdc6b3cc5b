"""The real program read as a screen reader reads it: a D-Bus session bus of
the test's own on which the accessibility bus starts, the accessibility
status turned on, and look-ups in the program's accessible tree (a node by
name and role, an edit box's text, a table's rows).

A test's main() is run(tools, seconds, test): it starts the script again
under the system's Python when the AT-SPI bindings are missing from the one
running it, skips (exit 77) without the tools or the bindings, and runs
test(deadline) on the bus with accessibility on; or run_session(), for a test
that drives one session of the program given on the command line."""
import os
import signal
import subprocess
import sys

import x11_session as x

SYSTEM_PYTHON = "/usr/bin/python3"
BINDINGS = "the AT-SPI bindings (gir1.2-atspi-2.0, python3-gi)"


def atspi():
    """(Atspi, Gio, GLib) from the GObject bindings, or None without them."""
    try:
        import gi
        gi.require_version("Atspi", "2.0")
        from gi.repository import Atspi, Gio, GLib
        return Atspi, Gio, GLib
    except (ImportError, ValueError):
        return None


def run(tools, seconds, test):
    """Runs test(deadline) within that many seconds on a session bus of its
    own with accessibility on, and reports it; skips when a tool (dbus-daemon
    is added to them) or the bindings are missing."""
    if atspi() is None and os.path.exists(SYSTEM_PYTHON) and os.path.realpath(sys.executable) != SYSTEM_PYTHON:
        # The Debian bindings belong to the system's Python; a python3 of
        # another installation first on PATH does not see them.
        os.execv(SYSTEM_PYTHON, [SYSTEM_PYTHON, os.path.abspath(sys.argv[0]), *sys.argv[1:]])
    missing = x.missing_tools(*tools, "dbus-daemon")
    if atspi() is None:
        missing.append(BINDINGS)
    if missing:
        print("skipped: not installed:", ", ".join(missing))
        return x.SKIP
    deadline = x.Deadline(seconds)

    def on_the_bus():
        _, Gio, GLib = atspi()
        enable_accessibility(Gio, GLib)
        atspi()[0].init()
        return test(deadline)
    return x.report(lambda: with_session_bus(on_the_bus, deadline))


def run_session(tools, seconds, drive, prefix, **options):
    """As run(), for a test that drives one session of the program named by
    the first argument (see x11_session.program_session, which takes the
    options): drive(tree, session, deadline), with the program's accessible
    tree."""
    exe = sys.argv[1]

    def test(deadline):
        with x.program_session(exe, deadline, prefix, **options) as session:
            drive(Tree(session.program.pid), session, deadline)
        return 0
    return run(tools, seconds, test)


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


class Tree:
    """The accessible tree of the program with that process id."""

    def __init__(self, pid):
        self.Atspi, _, self.GLib = atspi()
        self.pid = pid
        self.boxes = (self.Atspi.Role.ENTRY, self.Atspi.Role.TEXT)

    def pump(self):
        """Takes in what the bus has sent so far (events, cache updates)."""
        while self.GLib.MainContext.default().iteration(False):
            pass

    def find(self, test):
        """The first node of the program's tree for which test(node) holds."""
        desktop = self.Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is None or app.get_process_id() != self.pid:
                continue
            todo = [app]
            while todo:
                node = todo.pop()
                if test(node):
                    return node
                todo.extend(c for c in (node.get_child_at_index(k) for k in range(node.get_child_count())) if c)
        return None

    def node(self, name, *roles):
        """The first node with that name and one of the roles."""
        return self.find(lambda n: n.get_name() == name and n.get_role() in roles)

    def box(self, name):
        """The edit box with that accessible name."""
        return self.node(name, *self.boxes)

    def wait_node(self, name, roles, deadline, timeout=30):
        return x.wait_for(name + " on the accessibility bus", lambda: self.node(name, *roles), deadline,
                          timeout=timeout)

    def wait_box(self, name, deadline, timeout=30):
        return self.wait_node(name, self.boxes, deadline, timeout)

    def text(self, node):
        """An edit box's whole text, as it is now."""
        self.pump()
        node.clear_cache()
        return self.Atspi.Text.get_text(node, 0, -1)

    def table(self, table):
        """The table's rows as a screen reader reads them: whether the row's
        tick (its first cell) is checked, and the other cells' names."""
        self.pump()
        table.clear_cache()
        Table = self.Atspi.Table
        rows = []
        for r in range(Table.get_n_rows(table)):
            cells = [Table.get_accessible_at(table, r, c) for c in range(Table.get_n_columns(table))]
            for c in cells:
                c.clear_cache()
            ticked = cells[0].get_state_set().contains(self.Atspi.StateType.CHECKED)
            rows.append((ticked, [c.get_name() for c in cells[1:]]))
        return rows
