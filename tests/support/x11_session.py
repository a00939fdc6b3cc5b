"""Helpers for end-to-end tests of the real program: an Xvfb of the test's
own, the program started from a temporary directory (so that no record file
of a developer's build is read or written), and xdotool look-ups. Everything is
bounded by a deadline, and stop() ends what was started."""
import contextlib
import os
import select
import shutil
import subprocess
import tempfile
import time

SKIP = 77


class Deadline:
    def __init__(self, seconds):
        self.end = time.monotonic() + seconds

    def left(self, at_most):
        return max(1.0, min(at_most, self.end - time.monotonic()))

    def passed(self):
        return time.monotonic() >= self.end


def missing_tools(*tools):
    return [t for t in tools if shutil.which(t) is None]


def run(env, deadline, *args, timeout=15):
    return subprocess.run(list(args), env=env, capture_output=True, timeout=deadline.left(timeout))


def wait_for(what, probe, deadline, timeout=30):
    end = min(time.monotonic() + timeout, deadline.end)
    while time.monotonic() < end:
        value = probe()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


class XStartError(AssertionError):
    """Xvfb could not give a display; the message ends with Xvfb's output."""


class XServer:
    """An Xvfb of our own: its process, the display it serves (":N") and its
    output, kept in a temporary file so that a failure can show it."""

    def __init__(self, process, log):
        self.process = process
        self.log = log
        self.display = None

    def alive(self):
        return self.process.poll() is None

    def output(self):
        try:
            self.log.flush()
            self.log.seek(0)
            text = self.log.read().decode(errors="replace").strip()
        except (OSError, ValueError):
            return "(Xvfb's output could not be read)"
        return text or "(Xvfb printed nothing)"

    def describe(self):
        state = "running" if self.alive() else "exited with %s" % self.process.returncode
        return "Xvfb %s (%s); its output:\n%s" % (self.display or "without a display", state, self.output())

    def stop(self):
        stop(self.process)
        self.log.close()


def _read_display_number(read_end, server, deadline, timeout):
    """What Xvfb writes to -displayfd, up to its newline; None when it exits
    or the time is up before that."""
    end = min(time.monotonic() + timeout, deadline.end)
    number = b""
    while not number.endswith(b"\n") and time.monotonic() < end:
        ready, _, _ = select.select([read_end], [], [], 0.1)
        if not ready:
            if not server.alive():
                break
            continue
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    number = number.strip()
    return number.decode() if number.isdigit() else None


def accepts_connection(display, deadline):
    """Whether a client can open the display: a whole X handshake, which also
    finds the server when only its abstract socket exists (no file under
    /tmp/.X11-unix)."""
    try:
        probe = run(display_env(display), deadline, "xdotool", "getdisplaygeometry", timeout=5)
    except subprocess.TimeoutExpired:
        return False
    return probe.returncode == 0


def start_xvfb(deadline, timeout=30, screen="1024x768x24"):
    """Starts one Xvfb on a display number it picks itself and waits until the
    display accepts a connection; returns the XServer, or raises XStartError
    with Xvfb's output."""
    log = tempfile.TemporaryFile(prefix="lanqilu-xvfb-")
    read_end, write_end = os.pipe()
    try:
        process = subprocess.Popen(
            # -noreset: by default the server resets when its last client
            # leaves, which is exactly when a readiness probe has just left and
            # the program is about to connect.
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
    except OSError:
        os.close(read_end)
        log.close()
        raise
    finally:
        os.close(write_end)
    server = XServer(process, log)
    try:
        number = _read_display_number(read_end, server, deadline, timeout)
    finally:
        os.close(read_end)
    try:
        if number is None:
            raise XStartError("Xvfb reported no display. " + server.describe())
        server.display = ":" + number
        end = min(time.monotonic() + timeout, deadline.end)
        while not accepts_connection(server.display, deadline):
            if not server.alive():
                raise XStartError("Xvfb ended before its display took a connection. " + server.describe())
            if time.monotonic() >= end:
                raise XStartError("display %s took no connection. %s" % (server.display, server.describe()))
            time.sleep(0.1)
    except BaseException:
        server.stop()
        raise
    return server


@contextlib.contextmanager
def live_display(deadline, screen="1024x768x24"):
    """Yields an XServer whose display accepts connections, for any program
    run on it (the Qt build, or a Windows build under Wine). An Xvfb that dies
    or never takes a connection is replaced once. When the body fails, Xvfb's
    output is printed with the failure; afterwards Xvfb is ended."""
    try:
        server = start_xvfb(deadline, screen=screen)
    except XStartError as first:
        print("first Xvfb failed, starting another:", first)
        server = start_xvfb(deadline, screen=screen)
    try:
        yield server
    except BaseException:
        print(server.describe())
        raise
    finally:
        server.stop()


def display_env(display):
    env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
    env["DISPLAY"] = display
    return env


def visible_window(env, deadline, pid, title):
    """The id of the program's visible window with that title, or None."""
    found = run(env, deadline, "xdotool", "search", "--onlyvisible", "--pid", str(pid))
    for wid in found.stdout.decode().split():
        name = run(env, deadline, "xdotool", "getwindowname", wid).stdout.decode().strip()
        if name == title:
            return wid
    return None


def answer_greeting(env, deadline, pid, process=None):
    """Waits for the greeting box, answers it with Return, and returns the id
    of the main window that follows it. Given the program's process, stops
    waiting as soon as the program has ended."""
    def greeting_shown():
        if process is not None and process.poll() is not None:
            raise AssertionError("the program exited with %d before its greeting" % process.returncode)
        return visible_window(env, deadline, pid, "信息：")
    greeting = wait_for("the greeting", greeting_shown, deadline)
    assert visible_window(env, deadline, pid, "岚栖录") is None, "main window shown before the greeting"
    run(env, deadline, "xdotool", "windowfocus", "--sync", greeting, "key", "Return")
    return wait_for("the main window", lambda: visible_window(env, deadline, pid, "岚栖录"), deadline)


def program_beside(folder, exe, name=None, records=None):
    """Copies the program into folder (made when missing), with a 信息.ini of
    those bytes beside it when given; returns the copy's path and the file's."""
    os.makedirs(folder, exist_ok=True)
    copy = os.path.join(folder, name or os.path.basename(exe))
    shutil.copy2(exe, copy)
    record_file = os.path.join(folder, "信息.ini")
    if records is not None:
        with open(record_file, "wb") as f:
            f.write(records)
    return copy, record_file


def serve_clipboard(env, text):
    """xclip owning the clipboard of env's display with text (or bytes,
    UTF-8), as another program that copied it; in the foreground (no fork),
    so that stopping the process returned ends it."""
    data = text if isinstance(text, bytes) else text.encode("utf-8")
    clip = subprocess.Popen(["xclip", "-quiet", "-selection", "clipboard", "-i"], env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    clip.stdin.write(data)
    clip.stdin.close()
    # Pasted before xclip has taken the clipboard, the paste would find it empty.
    end = time.monotonic() + 10
    while time.monotonic() < end:
        out = subprocess.run(["xclip", "-o", "-selection", "clipboard"], env=env, capture_output=True, timeout=5)
        if out.stdout == data:
            break
        time.sleep(0.1)
    return clip


def stop(process):
    if isinstance(process, XServer):
        process.stop()
        return
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Session:
    """The real program under an Xvfb of the test's own: the display's
    environment, the scratch folder, the folder the program lies in (home,
    also "directory") with its record file, the folder it is started from
    (cwd), its process and, once the greeting is answered, its main window."""

    def __init__(self, source, deadline, folder, env):
        self.source, self.deadline, self.folder, self.env = source, deadline, folder, env
        self.home = self.cwd = self.exe = self.record_file = self.program = self.window = None

    @property
    def directory(self):
        return self.home

    def place(self, home, records=None):
        """Copies the program into home (made when missing), with a 信息.ini
        of those bytes beside it when given; the next start starts that copy."""
        self.home = home
        self.exe, self.record_file = program_beside(home, self.source, records=records)

    def start(self, answer=True):
        """Starts the program and answers its greeting unless told not to;
        returns the main window."""
        self.window = None
        self.program = subprocess.Popen([self.exe], env=self.env, cwd=self.cwd, stdout=subprocess.DEVNULL)
        return self.answer() if answer else None

    def answer(self):
        """Answers the greeting (see answer_greeting); returns the main window."""
        self.window = answer_greeting(self.env, self.deadline, self.program.pid, self.program)
        return self.window

    def xdo(self, *args):
        return run(self.env, self.deadline, "xdotool", *args)

    def click(self, place, window=None):
        """A click at a place relative to the window, brought to the front."""
        window = window or self.window
        self.xdo("windowfocus", "--sync", window)
        self.xdo("mousemove", "--window", window, *map(str, place), "click", "1")

    def clipboard(self):
        """The clipboard's bytes as another program reads them, or None."""
        out = run(self.env, self.deadline, "xclip", "-o", "-selection", "clipboard", timeout=5)
        return out.stdout if out.returncode == 0 else None

    def escape_ends_with_zero(self, what="exit code"):
        """Esc in the main window ends the program, with code 0."""
        self.xdo("windowfocus", "--sync", self.window, "key", "Escape")
        code = self.program.wait(timeout=self.deadline.left(20))
        assert code == 0, "%s %d" % (what, code)

    def stop(self):
        stop(self.program)


@contextlib.contextmanager
def program_session(exe, deadline, prefix="lanqilu-e2e-", records=None, home=None, cwd=None,
                    private_home=False, env=None, screen="1024x768x24", answer=True, start=True):
    """Copies the program into a fresh folder (or into home, a folder of that
    name inside it) beside a 信息.ini of those bytes when given, starts Xvfb
    (see live_display) and the program from that folder (or from cwd, another
    one inside it), answers the greeting unless told not to, and yields a
    Session; start=False leaves the start to the test. private_home points
    HOME and the data folder into the scratch folder, away from the
    developer's own; env holds further changes to the program's environment
    (a name given None is removed). Afterwards ends the program and Xvfb and removes the
    folder. When Xvfb dies before the greeting is answered, both start once
    more on a new display."""
    for attempt in (1, 2):
        folder = tempfile.mkdtemp(prefix=prefix)
        try:
            with live_display(deadline, screen=screen) as server:
                program_env = display_env(server.display)
                if private_home:
                    program_env["HOME"] = os.path.join(folder, "home")
                    program_env["XDG_DATA_HOME"] = os.path.join(folder, "data")
                for name, value in (env or {}).items():
                    program_env.pop(name, None)
                    if value is not None:
                        program_env[name] = value
                session = Session(exe, deadline, folder, program_env)
                session.place(os.path.join(folder, home) if home else folder, records)
                session.cwd = os.path.join(folder, cwd) if cwd else session.home
                os.makedirs(session.cwd, exist_ok=True)
                try:
                    if start:
                        session.start(answer)
                except AssertionError:
                    session.stop()
                    if attempt == 1 and not server.alive():
                        print("Xvfb died before the greeting; starting again.", server.describe())
                        continue
                    raise
                try:
                    yield session
                finally:
                    session.stop()
                return
        finally:
            shutil.rmtree(folder, ignore_errors=True)


def report(test):
    """Runs test() and turns its failure into exit code 1 with the reason."""
    try:
        return test()
    except (AssertionError, OSError, subprocess.TimeoutExpired) as e:
        print("FAILED:", e)
        return 1


def run_test(tools, seconds, test):
    """Runs test(deadline) within that many seconds and reports it; skips
    (exit 77) when a tool it needs is not installed."""
    missing = missing_tools(*tools)
    if missing:
        print("skipped: not installed:", " ".join(missing))
        return SKIP
    return report(lambda: test(Deadline(seconds)))
