"""Packages for the stub's end-to-end tests: real packages built with pkgbuild around the
test engine (tests/extract/win/TestEngine.cpp), and hand-made records for packages
pkgbuild refuses to write (hostile names, damaged data).

    files = engine_folder(h, work / "files", report=work / "report.txt", exit=7)
    exe = build(h, files, work / "setup.exe", "--engine", "testengine.exe /x")
    h.run_stub(exe, "/hide")
    report = Report(work / "report.txt")      # what the engine received and found

pkgbuild is found through KEB_PKGBUILD (set by the tests' CMake registration).
"""
import os
import shutil
import struct
import subprocess
import unittest
import zlib
from pathlib import Path

import winharness as w

ENGINE_EXE = "tests/extract/testengine.exe"
PKGBUILD_ENV = "KEB_PKGBUILD"


def pkgbuild_path():
    path = os.environ.get(PKGBUILD_ENV)
    if not path or not Path(path).exists():
        raise w.HarnessError(f"{PKGBUILD_ENV} does not name the pkgbuild program")
    return path


def engine_folder(h, folder, report=None, **settings):
    """A folder holding testengine.exe and its engine.cfg (report=PATH, exit=N,
    sleep_ms=N, delete_atom=1, dialog_ms=N); returns the folder."""
    folder = Path(folder)
    folder.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(h.program(ENGINE_EXE), folder / "testengine.exe")
    lines = [f"report={w.windows_path(report)}"] if report else []
    lines += [f"{key}={value}" for key, value in settings.items()]
    (folder / "engine.cfg").write_text("\r\n".join(lines) + "\r\n")
    return folder


def build(h, files, out, *options, stub=None):
    """pkgbuild build of the folder behind pkgstub.exe (or stub); returns out."""
    out = Path(out)
    out.parent.mkdir(parents=True, exist_ok=True)
    cmd = [pkgbuild_path(), "build", "--no-progress", "--stub", str(stub or h.stub_exe), "--out", str(out), *options,
           str(files)]
    result = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, timeout=300)
    if result.returncode != 0:
        raise w.HarnessError("pkgbuild failed: " + result.stdout.decode(errors="replace"))
    return out


def record(header, data=b"", compress=True):
    """One file record: "|name|date|", NUL, data; zlib-compressed (L > 0) or stored."""
    body = header.encode("latin-1") + b"\0" + data
    if compress:
        packed = zlib.compress(body)
        return struct.pack("<i", len(packed)) + packed
    return struct.pack("<i", -len(body)) + body


def set_space_required(package, size):
    """Sets every SpaceTable entry of a package's trailer (the last 74 bytes)."""
    data = bytearray(Path(package).read_bytes())
    trailer = len(data) - 74
    struct.pack_into("<9I", data, trailer + 28, *([size] * 9))
    Path(package).write_bytes(bytes(data))


def dos_date(path):
    """The file's modification time as a DOS date-time (local time), as the engine reports."""
    import time
    t = time.localtime(Path(path).stat().st_mtime)
    return ((t.tm_year - 1980) << 25 | t.tm_mon << 21 | t.tm_mday << 16 | t.tm_hour << 11 | t.tm_min << 5
            | t.tm_sec // 2)


def fnv1a(data):
    h = 2166136261
    for b in data:
        h = ((h ^ b) * 16777619) & 0xFFFFFFFF
    return f"{h:08x}"


class Report:
    """What the test engine wrote: command line, folders, show state, whether the
    completion atom existed, and its folder's files (name -> (size, dos date, hash))."""

    def __init__(self, path):
        self.values, self.files = {}, {}
        for line in Path(path).read_text(encoding="latin-1").splitlines():
            parts = line.split("\t")
            if parts[0] == "file":
                self.files[parts[1]] = (int(parts[2]), int(parts[3]), parts[4])
            else:
                self.values[parts[0]] = parts[1] if len(parts) > 1 else ""

    def __getitem__(self, key):
        return self.values[key]


class StubTest(unittest.TestCase):
    """Base of the stub's end-to-end tests: the harness, a fresh work folder per test
    (work_prefix + the test's name) with the engine's report file in it, and no program
    of the test left running after it."""

    work_prefix = "stub_"

    @classmethod
    def setUpClass(cls):
        cls.h = w.Harness.from_environment()

    def setUp(self):
        self.work = self.h.work_dir(self.work_prefix + self._testMethodName)
        self.report = self.work / "report.txt"

    def tearDown(self):
        self.h.kill_programs_in(self.work)


class DownloadStubTest(StubTest):
    """Base of the download stub's tests: a web folder (www) per test, and the wine user's
    Temp folder, where the stub downloads setup.exe, cleared of earlier downloads."""

    def setUp(self):
        super().setUp()
        self.www = self.work / "www"
        self.www.mkdir()
        self.temp = self.h.prefix / "drive_c/users/root/Temp"
        for leftover in self.temp.glob("setup.exe*"):
            leftover.unlink()
