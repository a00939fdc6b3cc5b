#!/usr/bin/env python3
"""Builds the Windows zip with CPack and checks what a user gets from it: one
folder holding lanqilu.exe (stripped, the real program and not its loopback
twin), a read-me in Chinese and the licence, and nothing else.

Usage: check_zip.py BUILD_DIR VERSION"""
import os
import subprocess
import sys
import tempfile
import zipfile


def main():
    build, version = sys.argv[1], sys.argv[2]
    name = "lanqilu-%s-win64" % version
    program = os.path.join(build, "bin", "lanqilu.exe")
    # strip stamps the current time into a PE header; both strips below get
    # the program's link time instead, so they agree whatever the clock says.
    env = dict(os.environ, SOURCE_DATE_EPOCH=str(int(os.stat(program).st_mtime)))
    with tempfile.TemporaryDirectory(prefix="lanqilu-zip-") as out:
        made = subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-G", "ZIP",
                               "-B", out], capture_output=True, text=True, timeout=300, env=env)
        assert made.returncode == 0, "cpack failed:\n" + made.stdout + made.stderr
        path = os.path.join(out, name + ".zip")
        assert os.path.isfile(path), "no %s.zip; cpack said:\n%s" % (name, made.stdout)
        package_dir = os.path.join(build, "package")
        os.makedirs(package_dir, exist_ok=True)
        kept = os.path.join(package_dir, name + ".zip")
        os.replace(path, kept)
    with zipfile.ZipFile(kept) as z:
        files = sorted(i.filename for i in z.infolist() if not i.is_dir())
        assert files == sorted(name + "/" + f for f in ("lanqilu.exe", "readme.txt", "LICENSE.txt")), files
        exe = z.read(name + "/lanqilu.exe")
        readme = z.read(name + "/readme.txt").decode("utf-8-sig")
    # The program proper, stripped: byte for byte what strip makes of it.
    with tempfile.TemporaryDirectory(prefix="lanqilu-strip-") as scratch:
        stripped = os.path.join(scratch, "lanqilu.exe")
        subprocess.run(["x86_64-w64-mingw32-strip", "-o", stripped, program], check=True, timeout=60, env=env)
        with open(stripped, "rb") as f:
            assert exe == f.read(), "the zip's program is not the stripped lanqilu.exe"
    assert "lanqilu.exe" in readme and "信息.ini" in readme, "the read-me says nothing of the program"
    print("%s.zip: lanqilu.exe (%d bytes), readme.txt, LICENSE.txt" % (name, len(exe)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
