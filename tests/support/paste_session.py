"""The global paste keys' stage: a record file of chosen groups for the real
program to start beside (see x11_session.program_session), and a target
program with three text fields whose every change is read from its output.
Used by the end-to-end test and the latency bench."""
import subprocess
import threading
import time

import x11_session as x

NUMERALS = "零一二三四五六七八九十"


def numeral(n):
    if n <= 10:
        return NUMERALS[n]
    tens, ones = divmod(n, 10)
    return (NUMERALS[tens] if tens > 1 else "") + "十" + (NUMERALS[ones] if ones else "")


def records(groups):
    """The bytes of a 信息.ini with groups {n: (name, id, phone)}, in the
    program's own encoding (GB18030: GBK, and four bytes for what GBK lacks)."""
    lines = []
    for n, (name, card, phone) in sorted(groups.items()):
        lines += ["[第%s组]" % numeral(n), "姓名=" + name, "身份证=" + card, "手机号=" + phone]
    return ("\r\n".join(lines) + "\r\n").encode("gb18030")


class Target:
    """The target program; fields[i] is field i's text (1..3) as it last
    printed it, and changes counts every line it printed."""

    def __init__(self, args, env):
        self.fields = {1: "", 2: "", 3: ""}
        self.changes = 0
        self.changed = threading.Condition()
        self.process = subprocess.Popen(args, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for raw in self.process.stdout:
            line = raw.decode("utf-8", errors="replace").rstrip("\r\n")
            number, _, text = line.partition("\t")
            if number.strip() in ("1", "2", "3"):
                with self.changed:
                    self.fields[int(number.strip())] = text
                    self.changes += 1
                    self.changed.notify_all()

    def wait_field(self, number, text, timeout=10):
        """Waits until field number reads text; returns the moment it did."""
        end = time.monotonic() + timeout
        with self.changed:
            while self.fields[number] != text:
                left = end - time.monotonic()
                if left <= 0:
                    raise AssertionError("field %d reads %r, not %r" % (number, self.fields[number], text))
                self.changed.wait(left)
        return time.monotonic()

    def stop(self):
        x.stop(self.process)
