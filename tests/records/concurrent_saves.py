#!/usr/bin/env python3
"""Two programs saving the same 信息.ini at once: two save_loop processes
save their own set of the 25 groups N times each through the real save code
while this script reads the file as fast as it can. No save may be told as
failed, every read must find one whole set, and no temporary is left.

Usage: concurrent_saves.py PATH_TO_save_loop [--saves N]"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time


def read(path):
    with open(path, "rb") as f:
        return f.read()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("save_loop")
    parser.add_argument("--saves", type=int, default=500)
    args = parser.parse_args()
    directory = tempfile.mkdtemp(prefix="lanqilu-concurrent-")
    savers = []
    try:
        path = os.path.join(directory, "信息.ini")
        sets = {}
        for name in ("b", "a"):
            subprocess.run([args.save_loop, path, name], check=True, timeout=30)
            sets[read(path)] = name
        savers = [subprocess.Popen([args.save_loop, path, name, str(args.saves)], stderr=subprocess.PIPE)
                  for name in ("a", "b")]
        reads, torn = 0, 0
        deadline = time.monotonic() + 240
        while any(s.poll() is None for s in savers) and time.monotonic() < deadline:
            if read(path) not in sets:
                torn += 1
            reads += 1
        failures = []
        for s in savers:
            try:
                code = s.wait(timeout=max(1, deadline - time.monotonic()))
            except subprocess.TimeoutExpired:
                s.kill()
                s.wait()
                code = "killed after the time limit"
            if code != 0:
                failures.append("%s: %s" % (code, s.stderr.read().decode(errors="replace").strip()))
        left = sorted(set(os.listdir(directory)) - {"信息.ini"})
        print("two savers, %d saves each: %d reads, %d torn; failures told: %s; files left: %s"
              % (args.saves, reads, torn, failures or "none", left or "none"))
        ok = not failures and torn == 0 and read(path) in sets and not left
        if not ok:
            print("FAILED")
        return 0 if ok else 1
    finally:
        for s in savers:
            if s.poll() is None:
                s.kill()
                s.wait()
        shutil.rmtree(directory, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
