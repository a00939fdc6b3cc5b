"""The real lanqilu.exe under Wine, on the Windows stage's X server
(LANQILU_WINE_DISPLAY): the program copied into a fresh folder beside the
files a test gives it, started through the build's Wine runner, its greeting
answered; and win32_driver.exe, a small program of our own under the same
Wine that reads and clicks the running window from another process.

A Wine test's main() is run_wine_test(tools, seconds, drive): it skips,
naming each cause, without Wine, a tool or the display."""
import contextlib
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time
import weakref

import x11_session as x

EXE_NAME = "lanqilu.exe"


class Driver:
    # The driver's own exit codes: 0, 2 when it cannot do what it is told, and
    # 3 for "no" from the commands that answer yes or no. Never 1, which is
    # what Wine's loader ends a process with when it could not run it.
    NO = 3
    ANSWERS_NO = {"wait", "visible", "above"}
    # Commands that leave things as they were, or (set, type) replace a box's
    # whole text: run twice, they do what one run does. One whose process
    # ended with a code that is none of the driver's is run again. Clicks and
    # keys never are: they might be done twice.
    REPEATABLE = ANSWERS_NO | {"windows", "front", "clipboard", "text", "tip", "shown_tip", "enabled", "where", "rect", "tab", "hit", "topmost",
                               "shown", "field", "page", "focus", "set", "type", "preview-rows", "preview-greyed",
                               "preview-passed", "preview-clear", "preview-focus", "preview-show"}

    def __init__(self, wine, exe, env, deadline):
        self.wine, self.exe, self.env, self.deadline = wine, exe, env, deadline
        self.last_error = ""
        # One driver process serves every command: a Wine process takes a
        # tenth of a second to start, a served command a few milliseconds.
        self.server = None
        self.unread = b""

    def close(self):
        if self.server is not None:
            self.server.kill()
            self.server.wait()
            self.server = None

    def _fill(self, end, timeout):
        """Adds what the server sent to unread; False once it has ended."""
        left = end - time.monotonic()
        if left <= 0 or not select.select([self.server.stdout], [], [], left)[0]:
            raise subprocess.TimeoutExpired(self.server.args, timeout)
        chunk = os.read(self.server.stdout.fileno(), 65536)
        self.unread += chunk
        return bool(chunk)

    def _read_line(self, end, timeout):
        while b"\n" not in self.unread:
            if not self._fill(end, timeout):
                return None
        line, _, self.unread = self.unread.partition(b"\n")
        return line

    def _read(self, size, end, timeout):
        while len(self.unread) < size and self._fill(end, timeout):
            pass
        got, self.unread = self.unread[:size], self.unread[size:]
        return got

    def _served(self, args, timeout):
        """(exit code, stdout, stderr) of one command in the serving driver;
        the code is the server's own exit code when it ended instead."""
        if self.server is None or self.server.poll() is not None:
            self.close()
            self.unread = b""
            # What Wine says of a server it ends, for the error of the command.
            self.server_errors = tempfile.TemporaryFile()
            self.server = subprocess.Popen([*self.wine, self.exe, "serve", "-"], env=self.env, stdin=subprocess.PIPE,
                                           stdout=subprocess.PIPE, stderr=self.server_errors)
            weakref.finalize(self, self.server.kill)
        request = b"%d\n" % len(args) + b"".join(b"%d\n%s\n" % (len(a), a) for a in (str(a).encode() for a in args))
        end = time.monotonic() + timeout
        try:
            self.server.stdin.write(request)
            self.server.stdin.flush()
            head = self._read_line(end, timeout)
        except subprocess.TimeoutExpired:
            self.close()
            raise
        except BrokenPipeError:
            head = None
        if not head:
            code = self.server.wait(timeout=10)
            self.close()
            self.server_errors.seek(0)
            return code, b"", self.server_errors.read()[-2000:]
        numbers = head.split()
        if len(numbers) != 3 or not all(n.lstrip(b"-").isdigit() for n in numbers):
            # Not a driver's answer: Wine's own words, of a program it could not start.
            code = self.server.wait(timeout=10)
            self.close()
            return code, b"", head + b"\n" + self.unread
        code, said, wrong = (int(n) for n in numbers)
        return code, self._read(said, end, timeout), self._read(wrong, end, timeout)

    def run(self, *args, timeout=30):
        expected = {0, 2} | ({self.NO} if args[0] in self.ANSWERS_NO else set())
        for attempt in range(3):
            code, out, err = self._served(args, self.deadline.left(timeout))
            self.last_error = err.decode("utf-8", errors="replace")
            if code in expected or args[0] not in self.REPEATABLE or attempt == 2:
                break
            # Not an exit of the driver's: Wine ended it before or around it.
            # Said on the test's output so a run shows how often that happens.
            print("driver %s: exit %d is none of the driver's (%s); once more" % (
                " ".join(args), code, self.last_error.strip() or "Wine said nothing"), file=sys.stderr)
        return code, out.decode("utf-8", errors="replace")

    def answer(self, *args):
        """True for the driver's "yes", False for its "no"; an error when the
        driver said neither (it failed, or Wine did not let it run)."""
        assert args[0] in self.ANSWERS_NO, "driver %s answers no yes or no" % args[0]
        code, _ = self.run(*args)
        assert code in (0, self.NO), "driver %s gave no answer: exit %d; it said: %s" % (
            " ".join(args), code, self.last_error.strip() or "nothing")
        return code == 0

    def ok(self, *args):
        code, out = self.run(*args)
        assert code == 0, "driver %s: exit %d; it said: %s" % (" ".join(args), code,
                                                              self.last_error.strip() or "nothing")
        return out


def display_env(**extra):
    """The environment of a program on the Windows stage's X server."""
    return dict(os.environ, DISPLAY=os.environ["LANQILU_WINE_DISPLAY"], **extra)


@contextlib.contextmanager
def scratch(prefix):
    """Yields a fresh folder and a list for the programs started from it;
    afterwards ends those programs and removes the folder."""
    folder = tempfile.mkdtemp(prefix=prefix)
    started = []
    try:
        yield folder, started
    finally:
        for p in started:
            x.stop(p)
        shutil.rmtree(folder, ignore_errors=True)


def start_past_greeting(d, command, env, cwd, started, then=None, stderr=None):
    """Starts the program (appended to started, for the caller to stop), waits
    for its greeting, checks that the main window waits for it, answers it
    with Return and waits for the main window. then: the title of a box that
    must follow the greeting at this start, answered with Return before the
    main window is awaited. stderr: a file for the program's error output,
    shown when no greeting comes."""
    program = subprocess.Popen(command, env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                               stderr=stderr or subprocess.DEVNULL)
    started.append(program)
    if d.run("wait", "信息：", "60000", timeout=70)[0] != 0:
        state = "still runs" if program.poll() is None else "ended with %d" % program.returncode
        said = ""
        if stderr is not None:
            stderr.flush()
            stderr.seek(0)
            said = "; its stderr: %r" % stderr.read().decode("utf-8", errors="replace")[-2000:]
        raise AssertionError("no greeting within 60 s; the program %s%s; the windows:\n%s" % (
            state, said, d.run("windows", "-")[1]))
    assert not d.answer("visible", "岚栖录"), "main window shown before the greeting was answered"
    d.ok("answer", "信息：")
    if then is not None:
        assert d.answer("wait", then, "20000"), "no %s box at start; the windows:\n%s" % (
            then, d.run("windows", "-")[1])
        d.ok("answer", then)
    assert d.run("wait", "岚栖录", "20000")[0] == 0, "no main window after the greeting"
    return program


class Session:
    """A program under Wine past its greeting: its environment, the driver,
    the scratch folder, the folder it runs in (home), its record file, its
    process, and the list of processes to end afterwards."""
    env = d = folder = home = record_file = program = started = None


@contextlib.contextmanager
def program_session(exe, driver_exe, wine, deadline, prefix, records=None, home=None, env=None):
    """Copies the program, as lanqilu.exe, into a fresh folder (or into home,
    a folder of that name inside it) beside a 信息.ini of those bytes when
    given, starts it under Wine past its greeting and yields a Session;
    afterwards ends what was started and removes the folder."""
    with scratch(prefix) as (folder, started):
        s = Session()
        s.env = env or display_env()
        s.folder, s.started = folder, started
        s.home = os.path.join(folder, home) if home else folder
        program_exe, s.record_file = x.program_beside(s.home, exe, EXE_NAME, records)
        s.d = Driver(wine, driver_exe, s.env, deadline)
        s.program = start_past_greeting(s.d, [*wine, program_exe], s.env, s.home, started)
        yield s


def centre(rect):
    """The screen point in the middle of the driver's "left top right bottom"."""
    left, top, right, bottom = map(int, rect.split())
    return (left + right) // 2, (top + bottom) // 2


def escape_ends_with_zero(d, program, deadline, what="exit code"):
    """Esc in the window ends the program, with code 0."""
    d.ok("escape", "编辑框1_姓名")
    code = program.wait(timeout=deadline.left(20))
    assert code == 0, "%s %d" % (what, code)


def skip_causes(tools):
    """Why a Wine end-to-end test cannot run here, one cause a line: Wine, a
    tool, or the display; empty when nothing is missing."""
    missing = x.missing_tools("wine", *tools)
    causes = []
    if "wine" in missing:
        causes.append("Wine is not installed (no wine on PATH)")
    if [t for t in missing if t != "wine"]:
        causes.append("not installed: %s" % " ".join(t for t in missing if t != "wine"))
    if not os.environ.get("LANQILU_WINE_DISPLAY"):
        causes.append("no display: LANQILU_WINE_DISPLAY (the Windows stage's X server) is not set")
    return causes


def run_wine_test(tools, seconds, drive):
    """Runs drive(deadline) and reports it; skips, naming each cause, without
    wine, the tools named, or the Windows stage's X server."""
    causes = skip_causes(tools)
    if causes:
        print("skipped: " + "; ".join(causes))
        return x.SKIP
    deadline = x.Deadline(seconds)
    return x.report(lambda: drive(deadline))
