#!/bin/sh
# install_test.sh BUILD SOURCE WORK PRELOAD PRIVATE_TMP
# Installs the build with `cmake --install` into a private prefix and into a
# DESTDIR staging folder, checks what lands where, then builds C and C++
# programs with `pkg-config --cflags --libs kelbapi` (and a C program with
# `... keldata`) against the installed files, and the same C programs from a CMake
# project with find_package, and runs them under the simulator, in a private /tmp
# (root; private_tmp is keb_private_tmp).
set -eu
build=$1 src=$2 work=$3 preload=$4 private_tmp=$5
fail() { echo "install_test: $*" >&2; exit 1; }

# WORK is this test's own folder in the build tree: emptied first, removed at the end.
case $work in /*/tests/install/work) ;; *) fail "WORK must be the build tree's tests/install/work, not '$work'" ;; esac
rm -rf "$work"
mkdir -p "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >"$work/install.log" || { cat "$work/install.log"; fail "cmake --install"; }

for f in lib/kelbapi.so.1.4.0 lib/pkgconfig/kelbapi.pc include/kelbapi/kelbapi.h include/kelbapi/kelbapi_types.h \
         include/kelbapi/KebTypes.h; do
  [ -f "$prefix/$f" ] || fail "missing $f"
done
[ "$(readlink "$prefix/lib/libkelbapi.so")" = kelbapi.so.1.4.0 ] || fail "lib/libkelbapi.so is no link to kelbapi.so.1.4.0"

export PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
unset PKG_CONFIG_LIBDIR PKG_CONFIG_SYSROOT_DIR
[ "$(pkg-config --modversion kelbapi)" = 1.4.0 ] || fail "pkg-config --modversion kelbapi"
flags=$(pkg-config --cflags --libs kelbapi)
echo "pkg-config --cflags --libs kelbapi: $flags"
# shellcheck disable=SC2086
cc -std=c99 -Wall -Wextra -Werror -o "$work/use_kelbapi" "$src/use_kelbapi.c" $flags || fail "building the C program"
# shellcheck disable=SC2086
c++ -std=c++17 -Wall -Wextra -Werror -o "$work/use_kelbapi_cpp" "$src/use_kelbapi.cpp" $flags ||
  fail "building the C++ program"
objdump -p "$work/use_kelbapi" | grep -q 'NEEDED *kelbapi.so.1.4.0' || fail "the program does not record kelbapi.so.1.4.0"

# The programs find the library through the loader path, and the simulated
# device through the preloaded simulator; the start-up pipe goes to a /tmp of their own.
run() {
  env -u KEBSIM_CONFIG -u KEBSIM_LOG -u KEBSIM_STATE LD_LIBRARY_PATH="$prefix/lib" LD_PRELOAD="$preload" \
    "$private_tmp" "$1"
}
run "$work/use_kelbapi" || fail "the C program failed"
run "$work/use_kelbapi_cpp" || fail "the C++ program failed"

# keldata: the same for its C interface.
for f in lib/keldata.so. lib/pkgconfig/keldata.pc include/keldata/keldata.h include/keldata/KebTypes.h; do
  [ -f "$prefix/$f" ] || fail "missing $f"
done
[ "$(readlink "$prefix/lib/libkeldata.so")" = keldata.so. ] || fail "lib/libkeldata.so is no link to keldata.so."
[ "$(pkg-config --modversion keldata)" = 1.2.0 ] || fail "pkg-config --modversion keldata"
flags=$(pkg-config --cflags --libs keldata)
echo "pkg-config --cflags --libs keldata: $flags"
# shellcheck disable=SC2086
cc -std=c99 -Wall -Wextra -Werror -o "$work/use_keldata" "$src/use_keldata.c" $flags || fail "building the keldata program"
objdump -p "$work/use_keldata" | grep -q 'NEEDED *keldata\.so\.$' || fail "the program does not record keldata.so."
run "$work/use_keldata" || fail "the keldata program failed"

# A CMake project finds both through their packages: imported targets with their
# include folders, and version files that refuse another major version.
for f in lib/cmake/kelbapi/kelbapiConfig.cmake lib/cmake/kelbapi/kelbapiConfigVersion.cmake \
         lib/cmake/keldata/keldataConfig.cmake lib/cmake/keldata/keldataConfigVersion.cmake; do
  [ -f "$prefix/$f" ] || fail "missing $f"
done
cmake -S "$src/cmake-client" -B "$work/cmake-client" -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake.log" 2>&1 &&
  cmake --build "$work/cmake-client" >>"$work/cmake.log" 2>&1 || { cat "$work/cmake.log"; fail "building the CMake client"; }
grep -q "kelbapi 1.4.0, keldata 1.2.0" "$work/cmake.log" || fail "find_package reported other versions: $(cat "$work/cmake.log")"
objdump -p "$work/cmake-client/use_kelbapi_cmake" | grep -q 'NEEDED *kelbapi.so.1.4.0' ||
  fail "the CMake program does not record kelbapi.so.1.4.0"
objdump -p "$work/cmake-client/use_keldata_cmake" | grep -q 'NEEDED *keldata\.so\.$' ||
  fail "the CMake program does not record keldata.so."
run "$work/cmake-client/use_kelbapi_cmake" || fail "the CMake kelbapi program failed"
run "$work/cmake-client/use_keldata_cmake" || fail "the CMake keldata program failed"
if cmake -S "$src/cmake-client" -B "$work/cmake-client-2" -DCMAKE_PREFIX_PATH="$prefix" -DKELBAPI_WANTED=2 \
     >"$work/cmake-2.log" 2>&1; then
  fail "find_package(kelbapi 2) accepted kelbapi 1.4.0"
fi
grep -q "kelbapiConfig.cmake, version: 1.4.0" "$work/cmake-2.log" ||
  fail "find_package(kelbapi 2) failed for another reason: $(cat "$work/cmake-2.log")"
# A package whose library is missing says so instead of giving a broken target.
mv "$prefix/lib/keldata.so." "$work/keldata.so.away"
if cmake -S "$src/cmake-client" -B "$work/cmake-client-3" -DCMAKE_PREFIX_PATH="$prefix" >"$work/cmake-3.log" 2>&1; then
  fail "find_package(keldata) accepted a tree without the library"
fi
tr -s ' \n' ' ' <"$work/cmake-3.log" | grep -q "keldata\.so\. or [^ ]*/keldata\.h is missing" ||
  fail "no reason given: $(cat "$work/cmake-3.log")"
mv "$work/keldata.so.away" "$prefix/lib/keldata.so."

# The tools with their manual pages, and the setup stub pkgbuild packs behind.
for f in bin/pkgbuild share/man/man1/pkgbuild.1.gz share/man/man8/bioscli.8.gz share/pkgbuild/pkgstub.exe; do
  [ -f "$prefix/$f" ] || fail "missing $f"
done

# bioscli, installed beside them, finds both libraries through its own run path.
[ -x "$prefix/bin/bioscli" ] || fail "missing bin/bioscli"
env -u KEBSIM_CONFIG -u KEBSIM_LOG -u KEBSIM_STATE -u LD_LIBRARY_PATH LD_PRELOAD="$preload" \
  "$private_tmp" "$prefix/bin/bioscli" --json versions >"$work/bioscli.json" || fail "the installed bioscli failed"
grep -q '"keldata":{"library":"1.2.0","driver":"1.2.0","init":true}' "$work/bioscli.json" ||
  fail "the installed bioscli did not reach keldata: $(cat "$work/bioscli.json")"

# A staged install keeps the final prefix in the .pc file.
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr/local >/dev/null || fail "staged install"
[ -f "$work/stage/usr/local/lib/kelbapi.so.1.4.0" ] || fail "staged library missing"
grep -qx 'prefix=/usr/local' "$work/stage/usr/local/lib/pkgconfig/kelbapi.pc" || fail "staged .pc names its prefix wrongly"
[ "$(PKG_CONFIG_PATH="$work/stage/usr/local/lib/pkgconfig" pkg-config --variable=includedir kelbapi)" = \
  /usr/local/include ] || fail "staged .pc includedir"

rm -rf "$work"
echo "install_test: ok"
