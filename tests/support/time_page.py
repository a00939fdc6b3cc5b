"""A time page for end-to-end tests: an HTTP server on 127.0.0.1 with a port
of its own choosing that answers every HEAD and GET with a Date header, and
records the requests. The date is fixed, or (serve_clock) the wall clock plus
an offset, read as the request comes in and cut to whole seconds as a web
server does, the answer going out a delay later. program_env() gives the
environment that points the end-to-end build of the program at it."""
import email.utils
import http.server
import threading
import time

URL_VARIABLE = "LANQILU_E2E_TIME_PAGE_URL"


class TimePageServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, date, offset=None, delay=0.0):
        self.date = date
        self.offset = offset  # set: the page's clock is the wall clock plus this many seconds
        self.delay = delay
        self.lock = threading.Lock()
        self.connections = 0
        self.requests = []  # (monotonic time, method, headers)
        super().__init__(("127.0.0.1", 0), _Handler)
        self.thread = threading.Thread(target=self.serve_forever, daemon=True)
        self.thread.start()

    @property
    def port(self):
        return self.server_address[1]

    def stop(self):
        self.shutdown()
        self.server_close()


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # keep-alive, as a real web server

    def setup(self):
        super().setup()
        with self.server.lock:
            self.server.connections += 1

    def date_time_string(self, timestamp=None):
        if self.server.offset is None:
            return self.server.date
        return email.utils.formatdate(self.read_at + self.server.offset, usegmt=True)

    def do_HEAD(self):
        self.read_at = time.time()
        with self.server.lock:
            self.server.requests.append((time.monotonic(), self.command, dict(self.headers)))
        if self.server.delay:
            time.sleep(self.server.delay)
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    do_GET = do_HEAD

    def log_message(self, *args):
        pass


def serve(date):
    return TimePageServer(date)


def serve_clock(offset, delay=0.0):
    return TimePageServer(None, offset, delay)


def program_env(server):
    return {URL_VARIABLE: "http://127.0.0.1:%d/" % server.port}
