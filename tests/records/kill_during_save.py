#!/usr/bin/env python3
"""kill -9 during saves: starts save_loop, which saves two sets of the 25
groups in turn through the real save code, kills it at a random moment, and
checks that 信息.ini is exactly one of the two sets, and that the temporary
files of killed saves do not pile up. Repeats that --kills times, then prints
the tally. With --copy, the same for the copy of unsaved changes that the
program keeps beside 信息.ini (.信息.ini.unsaved), which must also stay
readable by its owner only.

Usage: kill_during_save.py PATH_TO_save_loop [--kills N] [--seed S] [--copy]"""
import argparse
import os
import random
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile

TEMP = {False: re.compile(r"^\.信息\.ini\.lanqilu-save-[A-Za-z0-9]{6}$"),
        True: re.compile(r"^\.\.信息\.ini\.unsaved\.lanqilu-save-[A-Za-z0-9]{6}$")}
COPY = False


def temporaries(directory):
    return [n for n in os.listdir(directory) if TEMP[COPY].match(n)]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("save_loop")
    parser.add_argument("--kills", type=int, default=1000)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--copy", action="store_true")
    args = parser.parse_args()
    global COPY
    COPY = args.copy
    mode = (lambda m: "copy-" + m) if COPY else (lambda m: m)
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)

    directory = tempfile.mkdtemp(prefix="lanqilu-kill-")
    try:
        record_file = os.path.join(directory, "信息.ini")
        path = os.path.join(directory, ".信息.ini.unsaved") if COPY else record_file
        written = os.path.basename(path)
        sets = {}
        for name in ("b", "a"):  # a is left in place as the start
            subprocess.run([args.save_loop, record_file, mode(name)], check=True, timeout=30)
            sets[read(path)] = name
        tally = {"a": 0, "b": 0, "torn": 0}
        most_temporaries = 0
        for _ in range(args.kills):
            loop = subprocess.Popen([args.save_loop, record_file, mode("loop")], stdout=subprocess.PIPE)
            # Once the first save is done, kill at a random moment of the saves that follow.
            if loop.stdout.readline() != b"saving\n":
                loop.kill()
                loop.wait()
                print("FAILED: save_loop did not start saving (exit code %s)" % loop.returncode)
                return 1
            deadline = rng.uniform(0, 0.02)
            try:
                loop.wait(timeout=deadline)
            except subprocess.TimeoutExpired:
                pass
            loop.send_signal(signal.SIGKILL)
            loop.wait()
            loop.stdout.close()
            if loop.returncode != -signal.SIGKILL:
                print("FAILED: save_loop ended by itself with %s" % loop.returncode)
                return 1
            tally[sets.get(read(path), "torn")] += 1
            if stat.S_IMODE(os.stat(path).st_mode) != 0o600:
                tally["torn"] += 1
                print("%s has mode %o after a kill" % (written, os.stat(path).st_mode))
            most_temporaries = max(most_temporaries, len(temporaries(directory)))

        subprocess.run([args.save_loop, record_file, mode("a")], check=True, timeout=30)
        left = len(temporaries(directory))
        others = sorted(set(os.listdir(directory)) - {written} - set(temporaries(directory)))
        print("kills: %d (seed %d); %s was set a %d times, set b %d times, torn, lost or not owner-only %d times; "
              "at most %d temporary file(s) after a kill, %d left after one more save%s"
              % (args.kills, seed, written, tally["a"], tally["b"], tally["torn"], most_temporaries, left,
                 "; other files: %s" % others if others else ""))
        # A killed save leaves at most its own temporary; the next save removes it.
        ok = tally["torn"] == 0 and most_temporaries <= 1 and left == 0 and not others
        if not ok:
            print("FAILED")
        return 0 if ok else 1
    finally:
        shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
