"""What the X server shows in a rectangle of its screen, read again and again:
the pixels as a user sees them, whatever the program says its text is. Run
as a program of its own (so that its readings do not wait on the test's
other threads), it reads the rectangle of the root window every millisecond
or so with GetImage, through libxcb by ctypes (nothing to build, and no
window of its own on the display), and prints a line "BEGAN ENDED" for each
change: the reading before the change began at BEGAN, the one that saw it
ended at ENDED (the wall clock, seconds since 1970); last a line
"readings N MEDIAN_MS P95_MS" of how long each reading took.

    python3 screen_pixels.py X Y WIDTH HEIGHT MS     (the display from $DISPLAY)

start() runs it from a test and changes() reads its output."""
import ctypes
import ctypes.util
import os
import subprocess
import sys
import time

ZPIXMAP = 2


class _Cookie(ctypes.Structure):
    _fields_ = [("sequence", ctypes.c_uint)]


class _ScreenIterator(ctypes.Structure):
    _fields_ = [("data", ctypes.POINTER(ctypes.c_uint32)), ("rem", ctypes.c_int), ("index", ctypes.c_int)]


def _xcb():
    xcb = ctypes.CDLL(ctypes.util.find_library("xcb") or "libxcb.so.1")
    xcb.xcb_connect.restype = ctypes.c_void_p
    xcb.xcb_connect.argtypes = [ctypes.c_char_p, ctypes.POINTER(ctypes.c_int)]
    xcb.xcb_connection_has_error.argtypes = [ctypes.c_void_p]
    xcb.xcb_get_setup.restype = ctypes.c_void_p
    xcb.xcb_get_setup.argtypes = [ctypes.c_void_p]
    xcb.xcb_setup_roots_iterator.restype = _ScreenIterator
    xcb.xcb_setup_roots_iterator.argtypes = [ctypes.c_void_p]
    xcb.xcb_get_image.restype = _Cookie
    xcb.xcb_get_image.argtypes = [ctypes.c_void_p, ctypes.c_uint8, ctypes.c_uint32, ctypes.c_int16, ctypes.c_int16,
                                  ctypes.c_uint16, ctypes.c_uint16, ctypes.c_uint32]
    xcb.xcb_get_image_reply.restype = ctypes.c_void_p
    xcb.xcb_get_image_reply.argtypes = [ctypes.c_void_p, _Cookie, ctypes.c_void_p]
    xcb.xcb_get_image_data.restype = ctypes.c_void_p
    xcb.xcb_get_image_data.argtypes = [ctypes.c_void_p]
    xcb.xcb_get_image_data_length.argtypes = [ctypes.c_void_p]
    xcb.xcb_disconnect.argtypes = [ctypes.c_void_p]
    return xcb


def watch(x, y, width, height, ms, out=sys.stdout):
    xcb = _xcb()
    libc = ctypes.CDLL(None)
    libc.free.argtypes = [ctypes.c_void_p]
    connection = xcb.xcb_connect(None, None)
    if not connection or xcb.xcb_connection_has_error(connection):
        raise SystemExit("no X display")
    root = xcb.xcb_setup_roots_iterator(xcb.xcb_get_setup(connection)).data[0]  # the screen's first field
    took = []
    last, last_began = None, 0.0
    end = time.time() + ms / 1000
    try:
        while True:
            began = time.time()
            if began >= end:
                break
            reply = xcb.xcb_get_image_reply(
                connection, xcb.xcb_get_image(connection, ZPIXMAP, root, x, y, width, height, 0xFFFFFFFF), None)
            if not reply:
                raise SystemExit("GetImage failed: is the rectangle on the screen?")
            pixels = ctypes.string_at(xcb.xcb_get_image_data(reply), xcb.xcb_get_image_data_length(reply))
            libc.free(reply)
            ended = time.time()
            took.append(ended - began)
            if last is not None and pixels != last:
                out.write("%.6f %.6f\n" % (last_began, ended))
                out.flush()
            last, last_began = pixels, began
            time.sleep(0.001)
    finally:
        xcb.xcb_disconnect(connection)
    took.sort()
    out.write("readings %d %.3f %.3f\n" % (len(took), took[len(took) // 2] * 1000, took[len(took) * 95 // 100] * 1000))
    out.flush()


def start(env, rect, ms):
    """Starts watching rect (x, y, width, height) of env's display for ms
    milliseconds; read the result with changes()."""
    return subprocess.Popen([sys.executable, os.path.abspath(__file__), *(str(int(v)) for v in rect), str(int(ms))],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)


def changes(process, timeout):
    """([(began, ended)] of each change, "how the readings went") once the
    watch has ended."""
    out, err = process.communicate(timeout=timeout)
    lines = out.splitlines()
    assert process.returncode == 0 and lines and lines[-1].startswith("readings "), \
        "the screen watch failed (exit %s): %s" % (process.returncode, (err or out)[-500:])
    _, count, median, p95 = lines[-1].split()
    found = [tuple(float(v) for v in line.split()) for line in lines[:-1]]
    return found, "GetImage answered in %s ms at the median (%s ms at the 95th percentile), %s readings" % (
        median, p95, count)


if __name__ == "__main__":
    watch(*(int(v) for v in sys.argv[1:6]))
