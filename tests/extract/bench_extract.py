"""Extraction speed: a 62 MiB package of 208 mixed files (text, binaries, data that is
compressed already, one 20 MiB file; benchdata.py) run silently by pkgstub.exe under
wine with a test engine that exits at once, against `tar xzf` of the same files natively,
in the same run. Prints the stub's own "UnCompressTime" (its extraction, from its trace)
next to tar's time, as a ratio; best of three runs each. Goal: at most 1.0 times tar.

    bench_extract.py WIN_BUILD_DIR WORK_DIR PKGBUILD
"""
import re
import shutil
import subprocess
import sys
import time
from pathlib import Path

import benchdata
import testpackages as tp
import winharness as w

ROUNDS = 3


def main(argv):
    win_build, work, pkgbuild = Path(argv[1]), Path(argv[2]), argv[3]
    files = work / "files"
    benchdata.make_bench_files(files)
    work.mkdir(parents=True, exist_ok=True)
    tarball = work / "files.tar.gz"
    if not tarball.exists() or tarball.stat().st_mtime < (files / ".benchdata").stat().st_mtime:
        subprocess.run(["tar", "czf", str(tarball), "--exclude=.benchdata", "-C", str(files), "."], check=True)

    tar_ms = []
    for _ in range(ROUNDS):
        out = work / "tar-out"
        shutil.rmtree(out, ignore_errors=True)
        out.mkdir()
        start = time.perf_counter()
        subprocess.run(["tar", "xzf", str(tarball), "-C", str(out)], check=True)
        tar_ms.append((time.perf_counter() - start) * 1000)
        shutil.rmtree(out, ignore_errors=True)

    stub_ms = []
    with w.private_environment(work / "wine", win_build) as h:
        shutil.copyfile(h.program(tp.ENGINE_EXE), files / "testengine.exe")  # no engine.cfg: ends at once
        package = work / "bench-setup.exe"
        subprocess.run([pkgbuild, "build", "--no-progress", "--stub", str(h.stub_exe), "--out", str(package),
                        "--engine", "testengine.exe", str(files)], check=True, stdout=subprocess.DEVNULL)
        (files / "testengine.exe").unlink()
        count = sum(1 for p in files.rglob("*") if p.is_file() and p.name != ".benchdata") + 1
        size = sum(p.stat().st_size for p in files.rglob("*") if p.is_file() and p.name != ".benchdata")
        for _ in range(ROUNDS):
            with h.trace_viewer("bench-trace") as viewer:
                code = h.run_stub(package, "/hide", timeout=600)
            times = [int(m.group(1)) for m in (re.match(r"^UnCompressTime: (\d+) MS$", l) for l in viewer.lines()) if m]
            if code != 0 or not times:
                print(f"extraction bench: the stub failed (exit code {code}): {viewer.lines()}")
                return 1
            stub_ms.append(times[0])
    print(f"extraction of {count} files ({size / 1048576:.0f} MiB + engine) from {package.stat().st_size / 1048576:.0f} MiB"
          f" package under wine: UnCompressTime {min(stub_ms)} ms, native tar xzf {min(tar_ms):.0f} ms:"
          f" {min(stub_ms) / min(tar_ms):.2f} x tar's time (goal <= 1.0; best of {ROUNDS})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
