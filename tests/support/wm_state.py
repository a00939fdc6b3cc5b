"""The one duty of a window manager that Wine waits for: WM_STATE.

On a desktop the window manager writes a top-level window's WM_STATE when the
window is mapped and takes it away when it is unmapped (ICCCM 4.1.3.1). Wine
waits for that answer before it hides a window it has just shown, and gives
up only after two seconds: without a window manager every closed message box,
and every program's end, costs two seconds. The Windows stage's X server has
no window manager (one would move and frame the windows the tests measure),
so this keeper gives that one answer and nothing else: it never redirects,
moves, frames or focuses a window.

    with keep_wm_state(display): ...

runs the keeper in a process of its own, ended before the block's end (Xlib
ends any process whose X server goes away under it)."""
import contextlib
import ctypes
import ctypes.util
import subprocess
import sys

_MAP_NOTIFY, _UNMAP_NOTIFY = 19, 18
_SUBSTRUCTURE_NOTIFY_MASK = 1 << 19
_PROP_MODE_REPLACE = 0
_NORMAL_STATE = 1


class _MapEvent(ctypes.Structure):
    # XMapEvent and XUnmapEvent share these first fields; the last is
    # override_redirect in the one, from_configure in the other.
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("flag", ctypes.c_int)]


class _Event(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("map", _MapEvent), ("pad", ctypes.c_long * 24)]


def _xlib():
    lib = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    lib.XOpenDisplay.restype = ctypes.c_void_p
    lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
    lib.XDefaultRootWindow.restype = ctypes.c_ulong
    lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    lib.XInternAtom.restype = ctypes.c_ulong
    lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    lib.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    lib.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
    lib.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong,
                                    ctypes.c_int, ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    lib.XDeleteProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong]
    lib.XFlush.argtypes = [ctypes.c_void_p]
    # A window gone before its state is written is no reason to end the
    # thread (Xlib's default handler exits the process).
    handler = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
    lib.XSetErrorHandler(handler)
    lib._lanqilu_error_handler = handler  # kept alive with the library
    return lib


def _serve(lib, dpy):
    root = lib.XDefaultRootWindow(dpy)
    wm_state = lib.XInternAtom(dpy, b"WM_STATE", 0)
    lib.XSelectInput(dpy, root, _SUBSTRUCTURE_NOTIFY_MASK)
    lib.XFlush(dpy)
    normal = (ctypes.c_long * 2)(_NORMAL_STATE, 0)  # state, icon window
    event = _Event()
    while True:
        lib.XNextEvent(dpy, ctypes.byref(event))
        if event.map.event != root:
            continue
        if event.type == _MAP_NOTIFY and not event.map.flag:  # not override-redirect
            lib.XChangeProperty(dpy, event.map.window, wm_state, wm_state, 32, _PROP_MODE_REPLACE,
                                normal, 2)
        elif event.type == _UNMAP_NOTIFY:
            lib.XDeleteProperty(dpy, event.map.window, wm_state)
        else:
            continue
        lib.XFlush(dpy)


def main():
    lib = _xlib()
    dpy = lib.XOpenDisplay(sys.argv[1].encode())
    if not dpy:
        print("wm_state: cannot open display %s" % sys.argv[1], file=sys.stderr)
        return 1
    print("ready", flush=True)
    _serve(lib, dpy)


@contextlib.contextmanager
def keep_wm_state(display):
    keeper = subprocess.Popen([sys.executable, __file__, display], stdout=subprocess.PIPE)
    try:
        # Windows mapped before the keeper listens would never get a state.
        if keeper.stdout.readline() != b"ready\n":
            raise RuntimeError("the WM_STATE keeper did not start on %s" % display)
        yield
    finally:
        keeper.kill()
        keeper.wait()


if __name__ == "__main__":
    sys.exit(main())
