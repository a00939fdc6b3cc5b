"""Helpers for end-to-end tests of the real program: an Xvfb of the test's
own, the program started from a temporary directory (so that no record file
of a developer's build is read or written), and xdotool look-ups. Everything is
bounded by a deadline, and stop() ends what was started."""
import contextlib
import os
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


def start_xvfb(deadline):
    """Xvfb on a display number it picks itself; returns (process, ':N')."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n") and not deadline.passed():
        chunk = os.read(read_end, 16)
        if not chunk:
            break
        number += chunk
    os.close(read_end)
    if not number.strip():
        xvfb.kill()
        raise AssertionError("Xvfb did not start")
    return xvfb, ":" + number.decode().strip()


def display_env(display):
    env = {k: v for k, v in os.environ.items() if k not in ("QT_QPA_PLATFORM", "WAYLAND_DISPLAY")}
    env["DISPLAY"] = display
    return env


def start_program(exe, env):
    """Copies the program into a fresh directory and starts it there; returns
    (process, directory). The directory holds the program's record file."""
    directory = tempfile.mkdtemp(prefix="lanqilu-e2e-")
    copy = os.path.join(directory, os.path.basename(exe))
    shutil.copy2(exe, copy)
    return subprocess.Popen([copy], env=env, cwd=directory, stdout=subprocess.DEVNULL), directory


def visible_window(env, deadline, pid, title):
    """The id of the program's visible window with that title, or None."""
    found = run(env, deadline, "xdotool", "search", "--onlyvisible", "--pid", str(pid))
    for wid in found.stdout.decode().split():
        name = run(env, deadline, "xdotool", "getwindowname", wid).stdout.decode().strip()
        if name == title:
            return wid
    return None


def answer_greeting(env, deadline, pid):
    """Waits for the greeting box, answers it with Return, and returns the id
    of the main window that follows it."""
    greeting = wait_for("the greeting", lambda: visible_window(env, deadline, pid, "信息："), deadline)
    assert visible_window(env, deadline, pid, "岚栖录") is None, "main window shown before the greeting"
    run(env, deadline, "xdotool", "windowfocus", "--sync", greeting, "key", "Return")
    return wait_for("the main window", lambda: visible_window(env, deadline, pid, "岚栖录"), deadline)


def stop(process):
    if process is not None and process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=5)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


class Session:
    """What a test drives: the display's environment, the program, the
    directory it runs in, and its main window once the greeting is answered."""
    env = program = directory = window = None


@contextlib.contextmanager
def program_session(exe, deadline):
    """Starts Xvfb and the program, answers the greeting, and yields a Session;
    afterwards ends the program and Xvfb and removes the directory."""
    session = Session()
    xvfb = None
    try:
        xvfb, display = start_xvfb(deadline)
        session.env = display_env(display)
        session.program, session.directory = start_program(exe, session.env)
        session.window = answer_greeting(session.env, deadline, session.program.pid)
        yield session
    finally:
        stop(session.program)
        stop(xvfb)
        if session.directory:
            shutil.rmtree(session.directory, ignore_errors=True)


def report(test):
    """Runs test() and turns its failure into exit code 1 with the reason."""
    try:
        return test()
    except (AssertionError, OSError, subprocess.TimeoutExpired) as e:
        print("FAILED:", e)
        return 1
