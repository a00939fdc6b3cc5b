#!/usr/bin/env python3
"""The clock of the real program (its loopback build) under its own Xvfb: a
time page served on 127.0.0.1 must receive a HEAD request about every 900 ms,
all over one connection, once the greeting has been answered.

Usage: clock_end_to_end.py PATH_TO_lanqilu_e2e PORT. Exits 77 (skipped) when
Xvfb or xdotool is missing. Bounded in time; always ends the program, the
server and Xvfb."""
import http.server
import os
import statistics
import sys
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import x11_session as x  # noqa: E402

SERVER_DATE = "Tue, 05 Mar 2024 01:07:00 GMT"


class TimePage(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keep-alive, as a real web server
    lock = threading.Lock()
    connections = 0
    requests = []  # (time, method, headers)

    def setup(self):
        super().setup()
        with TimePage.lock:
            TimePage.connections += 1

    def date_time_string(self, timestamp=None):
        return SERVER_DATE

    def do_HEAD(self):
        with TimePage.lock:
            TimePage.requests.append((time.monotonic(), self.command, dict(self.headers)))
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    do_GET = do_HEAD

    def log_message(self, *args):
        pass


def main():
    exe, port = sys.argv[1], int(sys.argv[2])
    missing = x.missing_tools("Xvfb", "xdotool")
    if missing:
        print("skipped: not installed:", " ".join(missing))
        return x.SKIP
    deadline = x.Deadline(90)
    return x.report(lambda: watch_ticks(exe, port, deadline))


def watch_ticks(exe, port, deadline):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), TimePage)
    server.daemon_threads = True
    threading.Thread(target=server.serve_forever, daemon=True).start()
    try:
        with x.program_session(exe, deadline):
            answered = time.monotonic()
            time.sleep(6)
            with TimePage.lock:
                ticks = [r for r in TimePage.requests if r[0] >= answered]
                connections = TimePage.connections
    finally:
        server.shutdown()
        server.server_close()
    assert len(ticks) >= 4, "only %d requests in 6 s" % len(ticks)
    assert all(method == "HEAD" for _, method, _ in ticks), "not every request was HEAD"
    assert connections == 1, "%d connections for %d requests" % (connections, len(TimePage.requests))
    gaps = [b[0] - a[0] for a, b in zip(ticks, ticks[1:])]
    median = statistics.median(gaps)
    assert 0.7 <= median <= 1.3, "median gap %.3f s" % median
    headers = ticks[-1][2]
    assert headers.get("User-Agent") == "Mozilla/4.0 (compatible; MSIE 9.0; Windows NT 6.1)", headers
    assert headers.get("Accept-Language") == "zh-cn", headers
    print("clock end to end: %d HEAD requests in 6 s over one connection, median gap %.0f ms"
          % (len(ticks), median * 1000))
    return 0


if __name__ == "__main__":
    sys.exit(main())
