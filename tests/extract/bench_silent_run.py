"""Silent runs, whole processes, in one wine session: pkgstub.exe running a tiny package
(the test engine, which exits at once, and one small file) and the 62 MiB / 208-file
payload of benchdata.py with "/hide", against an installer of the same payload made with
Debian's NSIS (makensis, zlib, run with /S) that does what the stub does (extracts into
the temporary folder, runs the same engine, deletes the files; and once without the
engine), and against native `tar xzf` of the same files; an empty NSIS installer shows
what starting a program under wine costs. Median of several rounds after a first,
uncounted one. Goals: the payload no slower than NSIS's installer, the tiny package
under 0.3 s.

    bench_silent_run.py WIN_BUILD_DIR WORK_DIR PKGBUILD
"""
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

import benchdata
import testpackages as tp
import winharness as w

ROUNDS = 5
TINY_GOAL_S = 0.3

# The NSIS installer: every file of the payload into $TEMP\nsis_bench, then (with
# RUN_ENGINE) the engine started and waited for, then the folder removed; with EMPTY
# nothing at all.
NSIS_SCRIPT = r"""
Unicode true
SetCompressor zlib
RequestExecutionLevel user
Name "silent run bench"
OutFile "${OUT}"
Section
!ifndef EMPTY
  SetOutPath "$TEMP\nsis_bench"
  File /r /x .benchdata "${PAYLOAD}/*"
!ifdef RUN_ENGINE
  ExecWait '"$TEMP\nsis_bench\testengine.exe"'
!endif
  SetOutPath "$TEMP"
  RMDir /r "$TEMP\nsis_bench"
!endif
SectionEnd
"""


def timed_runs(run):
    """Seconds of each counted round of run() (after one uncounted round); run returns
    the exit code, which must be 0."""
    times = []
    for round_number in range(ROUNDS + 1):
        start = time.perf_counter()
        code = run()
        seconds = time.perf_counter() - start
        if code != 0:
            raise RuntimeError(f"exit code {code}")
        if round_number > 0:
            times.append(seconds)
    return statistics.median(times)


def main(argv):
    win_build, work, pkgbuild = Path(argv[1]), Path(argv[2]), argv[3]
    work.mkdir(parents=True, exist_ok=True)
    payload = benchdata.make_bench_files(work / "files")
    tiny = work / "tiny"
    shutil.rmtree(tiny, ignore_errors=True)
    tiny.mkdir()
    (tiny / "readme.txt").write_text("a tiny package\r\n")
    script = work / "bench.nsi"
    script.write_text(NSIS_SCRIPT)

    results = {}
    with w.private_environment(work / "wine", win_build) as h:
        engine = h.program(tp.ENGINE_EXE)  # no engine.cfg: it exits at once with 0
        shutil.copyfile(engine, tiny / "testengine.exe")
        shutil.copyfile(engine, payload / "testengine.exe")
        try:
            packages = {}
            for name, folder in (("tiny", tiny), ("payload", payload)):
                packages[name] = work / f"{name}-setup.exe"
                subprocess.run([pkgbuild, "build", "--no-progress", "--stub", str(h.stub_exe), "--out",
                                str(packages[name]), "--engine", "testengine.exe", str(folder)], check=True,
                               stdout=subprocess.DEVNULL)
            installers = {}
            for name, defines in (("nsis", ["-DRUN_ENGINE"]), ("nsis-no-engine", []), ("nsis-empty", ["-DEMPTY"])):
                installers[name] = work / f"{name}-setup.exe"
                subprocess.run(["makensis", "-V1", f"-DOUT={installers[name]}", f"-DPAYLOAD={payload}", *defines,
                                str(script)], check=True, stdout=subprocess.DEVNULL)
            tarball = work / "files.tar.gz"
            subprocess.run(["tar", "czf", str(tarball), "--exclude=.benchdata", "-C", str(payload), "."], check=True)
        finally:
            (payload / "testengine.exe").unlink(missing_ok=True)
        count = sum(1 for p in payload.rglob("*") if p.is_file() and p.name != ".benchdata") + 1
        size = sum(p.stat().st_size for p in payload.rglob("*") if p.is_file() and p.name != ".benchdata")

        def stub_run(package):
            return lambda: h.run_raw(f'"{w.windows_path(package)}" /hide', timeout=600)

        def nsis_run(installer):
            return lambda: h.run_raw(f'"{w.windows_path(installer)}" /S', timeout=600)

        try:
            results["tiny"] = timed_runs(stub_run(packages["tiny"]))
            results["payload"] = timed_runs(stub_run(packages["payload"]))
            results["nsis"] = timed_runs(nsis_run(installers["nsis"]))
            results["nsis-no-engine"] = timed_runs(nsis_run(installers["nsis-no-engine"]))
            results["nsis-empty"] = timed_runs(nsis_run(installers["nsis-empty"]))
        except RuntimeError as error:
            print(f"silent run bench: a run failed: {error}")
            return 1
        leftover = h.prefix / "drive_c/users/root/Temp/nsis_bench"
        if leftover.exists():
            print(f"silent run bench: the NSIS installer left {leftover} behind")
            return 1

    def tar_run():
        out = work / "tar-out"
        shutil.rmtree(out, ignore_errors=True)
        out.mkdir()
        return subprocess.run(["tar", "xzf", str(tarball), "-C", str(out)]).returncode

    results["tar"] = timed_runs(tar_run)
    shutil.rmtree(work / "tar-out", ignore_errors=True)

    r = results
    print(f"silent runs under wine, whole processes (median of {ROUNDS}): tiny package (engine + 1 file) "
          f"{r['tiny']:.2f} s (goal < {TINY_GOAL_S} s); payload of {count} files ({size / 1048576:.0f} MiB) "
          f"{r['payload']:.2f} s; an empty NSIS installer {r['nsis-empty']:.2f} s")
    print(f"  same payload: NSIS /S installer (zlib; extract, run the engine, delete) {r['nsis']:.2f} s, "
          f"without the engine {r['nsis-no-engine']:.2f} s; native tar xzf {r['tar']:.2f} s")
    print(f"  payload: {r['payload'] / r['nsis']:.2f} x NSIS's time (goal <= 1.0), "
          f"{r['payload'] / r['nsis-no-engine']:.2f} x NSIS's without the engine, {r['payload'] / r['tar']:.2f} x tar's")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
