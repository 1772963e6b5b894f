#!/bin/sh
# valgrind_bioscli.sh BIOSCLI KEBSIM_LIBRARY
# Runs every bioscli command once under valgrind's memcheck against the
# simulator's built-in machine (a build without sanitizers; in a private /tmp,
# see keb_private_tmp): any memory error or leak fails the run.
set -u
bioscli=$1 sim=$2
# Without a folder of its own the run stops here, before anything is written or removed.
work=$(mktemp -d) || { echo "valgrind_bioscli: cannot make a temporary folder" >&2; exit 1; }
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
printf 'fault = VRXAC bios_status=1 error_code=0\n' >faulty.conf
printf 'missing = kebbapi\n' >nodevice.conf
printf 'fault = VRXBS.0 data=2:FFFFFFFF\n' >hugeflash.conf
printf 'fault = VRXQD.3 errno=5\n' >interval.conf
status=0

# check EXPECTED-EXIT [CONFIG] -- ARG...
check() {
  want=$1 config=$2
  shift 3
  env -u KEBSIM_LOG KEBSIM_STATE="$work/state.txt" ${config:+KEBSIM_CONFIG="$work/$config"} LD_PRELOAD="$sim" \
    valgrind --quiet --error-exitcode=99 --leak-check=full --show-leak-kinds=definite,indirect,possible \
    --errors-for-leak-kinds=definite,indirect,possible --track-origins=yes "$bioscli" "$@" >"$work/out" 2>"$work/err"
  got=$?
  if [ "$got" != "$want" ]; then
    echo "FAIL: bioscli $* exited $got (expected $want)"
    cat "$work/err"
    status=1
  else
    echo "ok: bioscli $*"
  fi
}

check 0 "" -- versions
check 0 "" -- functions
check 0 "" -- flash-size
check 0 "" -- flash-dump flash.bin
check 0 "" -- flash-info
check 0 "" -- nvram-size
check 0 "" -- nvram-dump nvram.bin --media 1 --size 256
check 0 "" -- token-info 0x10
check 0 "" -- token-read 0x10
check 0 "" -- --json token-read 0x20
check 0 "" -- token-write 0x10 7
check 0 "" -- load-defaults
check 0 "" -- nve-table
check 0 "" -- boot-order
check 0 "" -- boot-order-set 0 3:1 2:0 1:0
check 0 "" -- --json oem-data
check 0 "" -- txt-status
check 0 "" -- power-device
check 0 "" -- power-interval
check 0 "" -- objects
check 0 "" -- object 1
check 0 "" -- --json object mp --length 64
check 0 "" -- area-dump area.bin
check 0 "" -- --help
check 1 "" -- flash-dump flash.bin
check 1 faulty.conf -- --json txt-status
check 2 "" -- token-read 0x10000
check 1 nodevice.conf -- functions
check 1 nodevice.conf -- flash-size
check 1 hugeflash.conf -- flash-dump huge.bin
check 1 interval.conf -- power-interval
check 2 "" -- token-read -- --json
[ $status -eq 0 ] && echo "valgrind_bioscli: every command clean"
exit $status
