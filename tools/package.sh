#!/usr/bin/env bash
# The Debian packages: configures BUILD_DIR for the prefix /usr with Debian's build flags
# (no tests), builds it, and packs each install component with CPack into
# BUILD_DIR/debs (cmake/KebPackaging.cmake names them). WIN_BUILD_DIR holds the Windows
# cross build, whose pkgstub.exe goes into the pkgbuild package.
#
#   tools/package.sh BUILD_DIR WIN_BUILD_DIR
set -euo pipefail
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
fail() { echo "package: $*" >&2; exit 1; }
[ $# -eq 2 ] || fail "usage: tools/package.sh BUILD_DIR WIN_BUILD_DIR"
build=$1
win=$(cd "$2" 2>/dev/null && pwd) || fail "no Windows build folder $2"
[ -f "$win/stub/pkgstub.exe" ] || fail "missing $win/stub/pkgstub.exe (build the Windows tree first: ./run build)"
for tool in cpack dpkg-buildflags dpkg-shlibdeps; do
  command -v "$tool" >/dev/null || fail "$tool is not installed"
done

# Debian's flags, hardening included; the preprocessor's go with the compilers'. The
# libraries' trace reports their build date: SOURCE_DATE_EPOCH (the last commit's time
# unless given) fixes it, and the changelogs' dates, so -Wdate-time is left out.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
eval "$(cd "$ROOT" && dpkg-buildflags --export=sh)"
CPPFLAGS=${CPPFLAGS//-Wdate-time/}
export CFLAGS="$CFLAGS $CPPFLAGS" CXXFLAGS="$CXXFLAGS $CPPFLAGS"
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(git -C "$ROOT" log -1 --format=%ct 2>/dev/null || date +%s)}
export SOURCE_DATE_EPOCH
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  export CCACHE_BASEDIR=$ROOT CCACHE_NOHASHDIR=1
fi
cmake -S "$ROOT" -B "$build" -DCMAKE_BUILD_TYPE= -DCMAKE_INSTALL_PREFIX=/usr -DKEB_TESTS=OFF -DKEB_PACKAGING=ON \
      -DKEB_WIN_BUILD_DIR="$win" "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)"

rm -rf "$build/debs"
while read -r component; do
  (cd "$build" && cpack -G DEB -D CPACK_COMPONENTS_ALL="$component" >/dev/null) || fail "cpack failed for $component"
done <"$build/debian-components"
ls "$build"/debs/*.deb
