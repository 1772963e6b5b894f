#!/bin/sh
# Lists every tracked C/C++ file that clang-format would change, and fails if there is one.
# Usage: check_format.sh GIT CLANG_FORMAT   (run from the top of the source tree)
set -u
git=$1
clang_format=$2
files=$("$git" ls-files '*.cpp' '*.h' '*.c') || { echo "not a git checkout: cannot list the sources"; exit 1; }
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
echo "all tracked sources follow the house style"
