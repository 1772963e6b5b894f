#!/bin/sh
# Lists every C/C++ source that clang-format would change, and fails if there is one.
# Usage: check_format.sh GIT CLANG_FORMAT   (run from the top of the source tree)
# The sources are the files git tracks; outside a git checkout (an unpacked tarball),
# every source below the top folder except the build trees.
set -u
git=$1
clang_format=$2
if ! files=$("$git" -c safe.directory='*' ls-files '*.cpp' '*.h' '*.c' 2>/dev/null); then
  files=$(find . -path ./build -prune -o -path ./.git -prune -o -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.c' \) -print)
fi
[ -n "$files" ] || { echo "no sources found"; exit 1; }
unformatted=0
for f in $files; do
  if ! "$clang_format" --dry-run --Werror "$f" >/dev/null 2>&1; then
    echo "not formatted: $f   (clang-format -i $f)"
    unformatted=$((unformatted + 1))
  fi
done
if [ "$unformatted" -ne 0 ]; then
  echo "$unformatted file(s) differ from the house style"
  exit 1
fi
echo "all sources follow the house style"
