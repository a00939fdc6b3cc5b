#!/usr/bin/env python3
"""Builds the .deb from a build tree with CPack, unpacks it into a scratch
folder and checks what a user installs: the real program alone in bin/, its
dependencies read from the binary, a menu entry, icons and AppStream metadata
that the desktop's own validators accept, the licence, and lintian without
errors (its warnings are printed).

Usage: check_package.py BUILD_DIR VERSION. The .deb is left in
BUILD_DIR/package/. Exits 77 (skipped) when a tool is missing."""
import gzip
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

SKIP = 77
TOOLS = ("cpack", "readelf", "dpkg-deb", "dpkg-shlibdeps", "desktop-file-validate", "appstreamcli", "lintian")
ICON_SIZES = (16, 32, 48, 256)


def run(*args, timeout=300):
    return subprocess.run(list(args), capture_output=True, text=True, timeout=timeout)


def main():
    build, version = sys.argv[1:3]
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print("skipped: not installed:", " ".join(missing))
        return SKIP
    out = os.path.join(build, "package")
    shutil.rmtree(out, ignore_errors=True)
    made = run("cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-G", "DEB", "-B", out)
    assert made.returncode == 0, "cpack failed:\n" + made.stdout + made.stderr
    deb = os.path.join(out, "lanqilu_%s_amd64.deb" % version)
    assert os.path.isfile(deb), "no %s; cpack said:\n%s" % (os.path.basename(deb), made.stdout)
    with tempfile.TemporaryDirectory(prefix="lanqilu-deb-") as root:
        unpacked = run("dpkg", "-x", deb, root)
        assert unpacked.returncode == 0, unpacked.stderr
        check_control(deb, version)
        check_files(root, build)
        check_desktop_entry(root)
        check_metainfo(root, version)
        check_docs(root, version)
    check_lintian(deb)
    print("package: %s, %d bytes, checked" % (os.path.basename(deb), os.path.getsize(deb)))
    return 0


def check_control(deb, version):
    field = lambda name: run("dpkg-deb", "-f", deb, name).stdout.strip()
    assert field("Package") == "lanqilu" and field("Version") == version, field("Package") + " " + field("Version")
    # Computed from the binary's needs, not written by hand.
    depends = field("Depends")
    for library in ("libqt6widgets6", "libcurl4", "libc6"):
        assert re.search(r"\b%s\b" % library, depends), "Depends lacks %s: %s" % (library, depends)
    # Qt's buttons in Chinese; a font for every character of a name.
    assert re.search(r"\bqt6-translations-l10n\b", depends), "Depends lacks Qt's translations: " + depends
    assert field("Recommends") == "fonts-noto-cjk", "Recommends: " + field("Recommends")


def check_files(root, build):
    everything = sorted(os.path.relpath(os.path.join(d, f), root) for d, _, fs in os.walk(root) for f in fs)
    bins = [p for p in everything if p.startswith("usr/bin/")]
    assert bins == ["usr/bin/lanqilu"], "usr/bin holds %s" % bins
    strays = [p for p in everything if re.search(r"e2e|test|bench", p)]
    assert not strays, "not the program's files: %s" % strays
    program = os.path.join(root, "usr/bin/lanqilu")
    assert os.access(program, os.X_OK), "the program is not executable"
    # The program proper, not its twin for the tests that asks the loopback address.
    packed = build_id(program)
    assert packed and packed == build_id(os.path.join(build, "bin", "lanqilu")), "the packed program is not bin/lanqilu"
    for size in ICON_SIZES:
        path = os.path.join(root, "usr/share/icons/hicolor/%dx%d/apps/lanqilu.png" % (size, size))
        assert os.path.isfile(path), "no %d px icon" % size
        with open(path, "rb") as f:
            header = f.read(24)
        assert header[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack(">II", header[16:24]) == (size, size), \
            "%s is not a %d px PNG" % (path, size)
    svg = os.path.join(root, "usr/share/icons/hicolor/scalable/apps/lanqilu.svg")
    assert ET.parse(svg).getroot().tag.endswith("svg"), "the scalable icon is not SVG"


def build_id(path):
    """The GNU build id of an ELF file, which stripping keeps."""
    notes = run("readelf", "-n", path).stdout
    found = re.search(r"Build ID: ([0-9a-f]+)", notes)
    return found.group(1) if found else None


def desktop_entry(root):
    entry = {}
    with open(os.path.join(root, "usr/share/applications/lanqilu.desktop"), encoding="utf-8") as f:
        for line in f:
            if "=" in line and not line.startswith("#"):
                key, value = line.rstrip("\n").split("=", 1)
                entry[key] = value
    return entry


def check_desktop_entry(root):
    path = os.path.join(root, "usr/share/applications/lanqilu.desktop")
    checked = run("desktop-file-validate", path)
    assert checked.returncode == 0 and not checked.stdout.strip(), "desktop-file-validate: " + checked.stdout
    entry = desktop_entry(root)
    assert entry.get("Name") == "岚栖录", entry.get("Name")
    assert entry.get("GenericName", "").isascii() and entry.get("GenericName"), "no English generic name"
    assert entry.get("Comment", "").isascii() and entry.get("Comment[zh_CN]"), "comment not in English and Chinese"
    assert "Utility" in entry.get("Categories", "").split(";"), entry.get("Categories")
    assert entry.get("Exec", "").split()[0] == "lanqilu", "Exec=%s is not the installed program" % entry.get("Exec")
    assert entry.get("Icon") == "lanqilu", "Icon=%s is not the installed icon" % entry.get("Icon")


def appstream_errors(*args):
    done = run("appstreamcli", *args, "--no-net")
    # Exit code 3 stands for warnings as well; only errors fail.
    errors = [line.strip() for line in done.stdout.splitlines() if re.match(r"\s*E: ", line)]
    assert done.returncode in (0, 3) and not errors, "appstreamcli %s:\n%s%s" % (args[0], done.stdout, done.stderr)
    warnings = [line.strip() for line in done.stdout.splitlines() if re.match(r"\s*W: ", line)]
    for w in warnings:
        print("appstreamcli %s warning: %s" % (args[0], w))


def check_metainfo(root, version):
    path = os.path.join(root, "usr/share/metainfo/lanqilu.metainfo.xml")
    appstream_errors("validate", path)
    appstream_errors("validate-tree", root)
    component = ET.parse(path).getroot()
    lang = "{http://www.w3.org/XML/1998/namespace}lang"
    assert component.findtext("launchable") == "lanqilu.desktop", component.findtext("launchable")
    assert component.findtext("project_license") == "MIT", component.findtext("project_license")
    for tag in ("name", "summary", "description/p"):
        langs = {e.get(lang) for e in component.findall(tag)}
        assert None in langs and "zh-CN" in langs, "%s not in English and Chinese: %s" % (tag, langs)
    newest = component.find("releases/release")
    assert newest is not None and newest.get("version") == version, \
        "the newest release in the metainfo is not %s" % version


def check_docs(root, version):
    doc = os.path.join(root, "usr/share/doc/lanqilu")
    with open(os.path.join(doc, "copyright"), encoding="utf-8") as f:
        licence = f.read()
    assert "MIT License" in licence and "岚栖录 contributors" in licence, "the copyright file is not the MIT licence"
    with gzip.open(os.path.join(doc, "changelog.gz"), "rt", encoding="utf-8") as f:
        first = f.readline()
    assert first.startswith("lanqilu (%s) " % version), "the changelog starts with %r" % first
    assert os.path.isfile(os.path.join(root, "usr/share/man/man1/lanqilu.1.gz")), "no manual page"


def check_lintian(deb):
    done = run("lintian", "--fail-on", "error", deb)
    tags = [line for line in done.stdout.splitlines() if re.match(r"[EWI]: ", line)]
    for tag in tags:
        print("lintian:", tag)
    errors = [t for t in tags if t.startswith("E: ")]
    assert done.returncode == 0 and not errors, "lintian found errors:\n" + done.stdout + done.stderr


if __name__ == "__main__":
    try:
        sys.exit(main())
    except (AssertionError, OSError, subprocess.TimeoutExpired) as e:
        print("FAILED:", e)
        sys.exit(1)
