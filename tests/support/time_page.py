"""A time page for end-to-end tests: an HTTP server on 127.0.0.1 with a port
of its own choosing that answers every HEAD and GET with a fixed Date header,
and records the requests. program_env() gives the environment that points the
end-to-end build of the program at it."""
import http.server
import threading
import time

URL_VARIABLE = "LANQILU_E2E_TIME_PAGE_URL"


class TimePageServer(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, date):
        self.date = date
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
        return self.server.date

    def do_HEAD(self):
        with self.server.lock:
            self.server.requests.append((time.monotonic(), self.command, dict(self.headers)))
        self.send_response(200)
        self.send_header("Content-Length", "0")
        self.end_headers()

    do_GET = do_HEAD

    def log_message(self, *args):
        pass


def serve(date):
    return TimePageServer(date)


def program_env(server):
    return {URL_VARIABLE: "http://127.0.0.1:%d/" % server.port}
