#!/usr/bin/env bash
# The bioscli scene of the demo: the administrators' client against the
# simulated BIOS drivers, its writes kept in a state file so that each command,
# a process of its own, sees what the one before changed.
#
#   tools/bioscli/demo.sh NATIVE_BUILD_DIR
set -euo pipefail
NATIVE=$(cd "${1:?usage: tools/bioscli/demo.sh NATIVE_BUILD_DIR}" && pwd)
BIOSCLI=$NATIVE/tools/bioscli/bioscli
[ -x "$BIOSCLI" ] || { echo "demo: missing $BIOSCLI (build first: ./run build)" >&2; exit 1; }
# The simulator's LD_PRELOAD value for this build (the sanitizer runtime first when there is one).
PRELOAD=$(sed -n 's/^KEBSIM_PRELOAD:INTERNAL=//p' "$NATIVE/CMakeCache.txt")
WORK=$NATIVE/../demo/bioscli
rm -rf "$WORK"
mkdir -p "$WORK"

bioscli() {
  echo "\$ bioscli $*"
  (cd "$WORK" && env -u KEBSIM_CONFIG -u KEBSIM_LOG KEBSIM_STATE="$WORK/state.txt" LD_PRELOAD="$PRELOAD" \
     "$BIOSCLI" "$@" 2>&1) || echo "(exit code $?)"
  echo
}

bioscli versions
bioscli token-read 0x10
bioscli token-write 0x10 7
bioscli token-read 0x10
bioscli boot-order
bioscli boot-order-set 0 3:1 1:0 2:0
bioscli --json boot-order
bioscli object smbios-1
bioscli object 10001
bioscli token-read 0x99
