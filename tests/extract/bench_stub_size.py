"""Footprint of the setup stub: pkgstub.exe travels with every package.

    bench_stub_size.py WIN_BUILD_DIR WORK_DIR
"""
import sys
from pathlib import Path

GOAL = 200 * 1024  # bytes


def main(argv):
    stub = Path(argv[1]) / "stub" / "pkgstub.exe"
    if not stub.exists():
        print(f"pkgstub size: {stub} is missing")
        return 1
    size = stub.stat().st_size
    verdict = "within" if size <= GOAL else "OVER"
    print(f"pkgstub.exe: {size:,} bytes ({size / 1024:.1f} KiB; goal <= {GOAL:,} bytes = {GOAL // 1024} KiB: {verdict})")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
