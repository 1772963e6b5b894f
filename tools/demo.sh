#!/usr/bin/env bash
# The demo: builds a sample package with pkgbuild from its description file
# tools/sample-package/package.ini (the sample engine, a small Windows program of ours, as
# its setup.exe), verifies it, shows `pkgbuild inspect` of it, and runs it with pkgstub.exe
# under wine, headless (its own Xvfb, wineserver and wine prefix): the stub extracts the
# files, starts the engine, which prints what it received, and ends with the engine's exit
# code; then the stub's trace as the test trace viewer received it. Then the update
# agent's scene (tests/agent/wine/agent_demo.py): a sample product updated by its agent
# from a web server on 127.0.0.1, from update-info files `pkgbuild feed` wrote: it refuses
# a forged package and installs the one the publisher signed with a certificate made on the
# spot, with the agent log. Then bioscli, the
# client of the two Linux libraries, against the simulated drivers.
#
#   tools/demo.sh BUILD_DIR      (BUILD_DIR holds win/ and native/, as `./run` makes them)
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
BUILD=$(cd "${1:?usage: tools/demo.sh BUILD_DIR}" && pwd)
SAMPLE=$ROOT/tools/sample-package
PKGBUILD=$BUILD/native/tools/pkgbuild/pkgbuild
STUB=$BUILD/win/stub/pkgstub.exe
DEMO=$BUILD/demo

fail() { echo "demo: $*" >&2; exit 1; }
[ -x "$PKGBUILD" ] || fail "missing $PKGBUILD (build first: ./run build)"
[ -f "$STUB" ] || fail "missing $STUB (build first: ./run build)"
[ -f "$BUILD/win/tests/wine/traceviewer.exe" ] || fail "missing the trace viewer in $BUILD/win/tests/wine"
[ -d "$SAMPLE/files" ] || fail "missing the sample folder $SAMPLE/files"
command -v wine >/dev/null || fail "wine is not installed"
command -v Xvfb >/dev/null || fail "Xvfb is not installed"
command -v openssl >/dev/null || fail "openssl is not installed"
command -v osslsigncode >/dev/null || fail "osslsigncode is not installed"
unset http_proxy HTTP_PROXY https_proxy HTTPS_PROXY

mkdir -p "$DEMO"
PACKAGE=$DEMO/sample-setup.exe
rm -f "$PACKAGE"

ENGINE=$BUILD/win/tools/sample_engine.exe
[ -f "$ENGINE" ] || fail "missing the sample engine $ENGINE (build first: ./run build)"
# The sample folder with the sample engine as its setup.exe.
rm -rf "$DEMO/files"
cp -r "$SAMPLE/files" "$DEMO/files"
cp "$ENGINE" "$DEMO/files/setup.exe"

echo "== pkgbuild build"
"$PKGBUILD" build --no-progress -f "$SAMPLE/package.ini" --stub "$STUB" --out "$PACKAGE" \
    --engine "setup.exe /exit=3" "$DEMO/files"
"$PKGBUILD" verify "$PACKAGE"

echo
echo "== pkgbuild inspect"
"$PKGBUILD" inspect "$PACKAGE"

echo
echo "== running the package under wine (headless; the first run prepares a wine prefix)"
wine_status=0
PYTHONPATH=$ROOT/tests/wine PYTHONDONTWRITEBYTECODE=1 python3 - "$DEMO" "$BUILD/win" "$PACKAGE" <<'PYEOF' || wine_status=$?
import json
import sys
from pathlib import Path

import winharness as w

demo, win_build, package = Path(sys.argv[1]), sys.argv[2], Path(sys.argv[3])
state = demo / "wine-state.json"
status = 0
try:
    w.setup(state, demo / "wine-prefix", win_build)
    h = w.Harness(json.loads(state.read_text()), demo / "work")
    with h.trace_viewer("demo-trace") as viewer:
        try:
            code, output = h.run_stub(package, "/hide /demo", timeout=120, output=True)
            print("-- what the sample engine printed --")
            print(output.rstrip())
            print(f"pkgstub exit code: {code} (the engine's)")
        except Exception as error:  # time-out: the teardown below ends the stub
            print(f"demo: the stub did not finish: {error}", file=sys.stderr)
            status = 1
    print("-- trace of the stub --")
    for line in viewer.lines():
        print("  " + line)
except w.HarnessError as error:
    print(f"demo: {error}", file=sys.stderr)
    status = 1
finally:
    w.teardown(state)
sys.exit(status)
PYEOF

echo
echo "== the automatic-update agent: signed updates of a sample product from feeds on a local web server"
KEB_PKGBUILD=$PKGBUILD PYTHONPATH=$ROOT/tests/wine:$ROOT/tests/agent/wine PYTHONDONTWRITEBYTECODE=1 \
  python3 "$ROOT/tests/agent/wine/agent_demo.py" "$DEMO/agent" "$BUILD/win" || wine_status=1

echo
echo "== bioscli against the simulated BIOS drivers"
"$ROOT/tools/bioscli/demo.sh" "$BUILD/native"
exit $wine_status
