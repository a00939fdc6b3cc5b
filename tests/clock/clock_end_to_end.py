#!/usr/bin/env python3
"""The clock of the real program (its loopback build) under its own Xvfb,
against time pages served on free ports of 127.0.0.1, whose address the
program reads from LANQILU_E2E_TIME_PAGE_URL:
- a page that answers receives a HEAD request about every 900 ms, all over
  one connection, once the greeting has been answered;
- while a query hangs on a page that never answers, a field copied meanwhile
  is pasted by another process at once, and closing the window ends the
  program at once with exit code 0;
- so it does while the time page's host name hangs in a name server that
  never answers (a getaddrinfo preloaded into the program, see
  support/hanging_resolver.cpp).

Usage: clock_end_to_end.py PATH_TO_lanqilu_e2e [SECONDS_TO_CLOSE, default 1]
[PATH_TO_PRELOADED_RESOLVER; without it the last case is left out].
Exits 77 (skipped) when
Xvfb, xdotool or xclip is missing. Bounded in time; always ends the program,
the servers and Xvfb."""
import os
import socket
import statistics
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import time_page  # noqa: E402
import x11_session as x  # noqa: E402

SERVER_DATE = "Tue, 05 Mar 2024 01:07:00 GMT"


class SilentPage:
    """Accepts connections on a free port and reads requests, never answering."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.listener.settimeout(0.1)
        self.url = "http://127.0.0.1:%d/" % self.listener.getsockname()[1]
        self.first_request = None
        self.done = threading.Event()
        self.thread = threading.Thread(target=self.serve, daemon=True)
        self.thread.start()

    def serve(self):
        connections = []
        while not self.done.is_set():
            try:
                conn, _ = self.listener.accept()
                conn.settimeout(0.1)
                connections.append(conn)
            except socket.timeout:
                pass
            for conn in connections:
                try:
                    if conn.recv(4096) and self.first_request is None:
                        self.first_request = time.monotonic()
                except socket.timeout:
                    pass
                except OSError:
                    pass
        for conn in connections:
            conn.close()
        self.listener.close()

    def stop(self):
        self.done.set()
        self.thread.join(5)


# Window-relative centres, from the layout: group 1's name box and its copy button.
NAME_BOX = (70 + 40, 2 + 24 + 18 + 10)
NAME_COPY = (216 + 40, 2 + 24 + 18 + 10)
NAME = "Li Lei"


def main():
    exe = sys.argv[1]
    close_limit = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
    preload = sys.argv[3] if len(sys.argv) > 3 else None
    return x.run_test(["Xvfb", "xdotool", "xclip"], 130, lambda deadline: (
        watch_ticks(exe, deadline) or hung_query(exe, deadline, close_limit)
        or (preload and hung_lookup(exe, deadline, close_limit, preload)) or 0))


def watch_ticks(exe, deadline):
    server = time_page.serve(SERVER_DATE)
    os.environ.update(time_page.program_env(server))
    try:
        with x.program_session(exe, deadline):
            answered = time.monotonic()
            time.sleep(6)
            with server.lock:
                ticks = [r for r in server.requests if r[0] >= answered]
                connections = server.connections
                all_requests = len(server.requests)
    finally:
        server.stop()
    assert len(ticks) >= 4, "only %d requests in 6 s" % len(ticks)
    assert all(method == "HEAD" for _, method, _ in ticks), "not every request was HEAD"
    assert connections == 1, "%d connections for %d requests" % (connections, all_requests)
    gaps = [b[0] - a[0] for a, b in zip(ticks, ticks[1:])]
    median = statistics.median(gaps)
    assert 0.7 <= median <= 1.3, "median gap %.3f s" % median
    headers = ticks[-1][2]
    assert headers.get("User-Agent") == "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)", headers
    assert headers.get("Accept-Language") == "zh-cn", headers
    print("clock end to end: %d HEAD requests in 6 s over one connection, median gap %.0f ms"
          % (len(ticks), median * 1000))
    return 0


def hung_query(exe, deadline, close_limit):
    page = SilentPage()
    os.environ["LANQILU_E2E_TIME_PAGE_URL"] = page.url
    try:
        with x.program_session(exe, deadline) as s:
            env, window = s.env, s.window
            x.wait_for("the first query", lambda: page.first_request, deadline, timeout=10)
            # The query now hangs for its 15-second time-out.
            x.run(env, deadline, "xdotool", "windowfocus", "--sync", window)
            x.run(env, deadline, "xdotool", "mousemove", "--window", window, *map(str, NAME_BOX), "click", "1")
            x.run(env, deadline, "xdotool", "type", "--delay", "50", NAME)
            x.run(env, deadline, "xdotool", "mousemove", "--window", window, *map(str, NAME_COPY), "click", "1")
            copied = time.monotonic()
            while True:
                # Each paste must be served at once: a blocked event loop would not answer.
                out = x.run(env, deadline, "xclip", "-o", "-selection", "clipboard", timeout=1)
                if out.returncode == 0 and out.stdout == NAME.encode():
                    break
                assert time.monotonic() - copied < 1.0, "nothing pasted within 1 s of the copy"
                time.sleep(0.05)
            pasted = time.monotonic() - copied

            hung_for = time.monotonic() - page.first_request
            assert hung_for < 14, "the query no longer hangs (%.1f s)" % hung_for
            closing = time.monotonic()
            x.run(env, deadline, "xdotool", "windowfocus", "--sync", window, "key", "Escape")
            code = s.program.wait(timeout=5)
            closed_in = time.monotonic() - closing
            assert code == 0, "exit code %d" % code
            assert closed_in < close_limit, "the program took %.1f s to end" % closed_in
    finally:
        page.stop()
    print("clock end to end: during a hung query, pasted %.0f ms after the copy; closed in %.0f ms with 0"
          % (pasted * 1000, closed_in * 1000))
    return 0


def hung_lookup(exe, deadline, close_limit, preload):
    saved = dict(os.environ)
    mark_dir = tempfile.mkdtemp(prefix="lanqilu-lookup-")
    mark = os.path.join(mark_dir, "started")
    # The preloaded resolver has no sanitizer of its own, so it comes before
    # the sanitizer build's runtime.
    asan = os.environ.get("ASAN_OPTIONS")
    os.environ.update({
        "LD_PRELOAD": preload,
        "LANQILU_HANG_MARK": mark,
        "LANQILU_E2E_TIME_PAGE_URL": "http://time.hang.test/",
        "ASAN_OPTIONS": (asan + ":" if asan else "") + "verify_asan_link_order=0",
    })
    try:
        with x.program_session(exe, deadline) as s:
            x.wait_for("the name lookup", lambda: os.path.exists(mark), deadline, timeout=10)
            closing = time.monotonic()
            x.run(s.env, deadline, "xdotool", "windowfocus", "--sync", s.window, "key", "Escape")
            code = s.program.wait(timeout=5)
            closed_in = time.monotonic() - closing
            assert code == 0, "exit code %d" % code
            assert closed_in < close_limit, "the program took %.1f s to end during a name lookup" % closed_in
    finally:
        os.environ.clear()
        os.environ.update(saved)
        if os.path.exists(mark):
            os.remove(mark)
        os.rmdir(mark_dir)
    print("clock end to end: during a name lookup that hangs, closed in %.0f ms with 0" % (closed_in * 1000))
    return 0


if __name__ == "__main__":
    sys.exit(main())
