"""Download speed: a 50 MB file from a local http.server through the stub's transfer
(download_bench.exe) against a bare 8 KiB WinINet read loop, both in the same wine;
best of several alternating rounds. Goal: at least 0.9 times the bare loop's speed.

    bench_download.py WIN_BUILD_DIR WORK_DIR [ROUNDS]
"""
import os
import shutil
import sys
from pathlib import Path

import httpservers
import winharness as w

SIZE = 50_000_000


def main(argv):
    win_build, work = Path(argv[1]), Path(argv[2])
    rounds = argv[3] if len(argv) > 3 else "7"
    shutil.rmtree(work / "www", ignore_errors=True)
    shutil.rmtree(work / "out", ignore_errors=True)
    (work / "www").mkdir(parents=True)
    (work / "out").mkdir()
    with open(work / "www" / "setup50.bin", "wb") as f:
        f.write(os.urandom(SIZE))  # incompressible, like a package
    results = {}
    with w.private_environment(work / "wine", win_build) as h:
        bench = h.program("tests/download/download_bench.exe")
        with httpservers.StaticServer(work / "www") as server:
            for mode in ("hidden", "visible"):
                args = [server.url("setup50.bin"), w.windows_path(work / "out"), rounds]
                code, output = h.run_capture(bench, args + (["visible"] if mode == "visible" else []), timeout=900)
                values = dict(part.split("=", 1) for line in output.splitlines() if line.startswith("bytes=")
                              for part in line.split())
                if code != 0 or "stub_ms" not in values:
                    print(f"download bench ({mode}) failed:\n{output}")
                    return 1
                results[mode] = (float(values["stub_ms"]), float(values["bare_ms"]))
    shutil.rmtree(work / "www", ignore_errors=True)
    shutil.rmtree(work / "out", ignore_errors=True)
    mb = SIZE / 1e6
    for mode, (stub_ms, bare_ms) in results.items():
        print(f"download 50 MB from http.server under wine, window {mode}: stub {stub_ms:.0f} ms "
              f"({mb / stub_ms * 1000:.0f} MB/s), bare 8 KiB WinINet loop {bare_ms:.0f} ms "
              f"({mb / bare_ms * 1000:.0f} MB/s): {bare_ms / stub_ms:.2f} x the bare loop's speed "
              f"(goal >= 0.9; best of {rounds} rounds)")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
