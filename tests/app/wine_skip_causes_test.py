#!/usr/bin/env python3
"""The Wine end-to-end tests' skip names each cause that is missing: Wine, a
tool, the Windows stage's display; and none when all are there. Run with a
PATH of stand-in programs, so it needs no Wine itself."""
import os
import stat
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support"))
import wine_session as w  # noqa: E402


def causes_with(programs, display):
    with tempfile.TemporaryDirectory(prefix="lanqilu-skip-") as bin_dir:
        for name in programs:
            path = os.path.join(bin_dir, name)
            with open(path, "w") as f:
                f.write("#!/bin/sh\n")
            os.chmod(path, stat.S_IRWXU)
        saved = dict(os.environ)
        try:
            os.environ["PATH"] = bin_dir
            os.environ.pop("LANQILU_WINE_DISPLAY", None)
            if display:
                os.environ["LANQILU_WINE_DISPLAY"] = ":99"
            return w.skip_causes(["xdotool", "xclip"])
        finally:
            os.environ.clear()
            os.environ.update(saved)


def main():
    cases = [
        ("all there", ["wine", "xdotool", "xclip"], True, []),
        ("no Wine", ["xdotool", "xclip"], True, ["Wine"]),
        ("no xclip", ["wine", "xdotool"], True, ["xclip"]),
        ("no display", ["wine", "xdotool", "xclip"], False, ["LANQILU_WINE_DISPLAY"]),
        ("nothing", [], False, ["Wine", "xdotool xclip", "LANQILU_WINE_DISPLAY"]),
    ]
    failed = []
    for what, programs, display, named in cases:
        causes = causes_with(programs, display)
        if len(causes) != len(named) or any(n not in c for n, c in zip(named, causes)):
            failed.append("%s: %r" % (what, causes))
    if failed:
        print("FAILED: the skip does not name its causes:\n  " + "\n  ".join(failed))
        return 1
    print("wine skip causes: Wine, a tool and the display are each named when missing")
    return 0


if __name__ == "__main__":
    sys.exit(main())
