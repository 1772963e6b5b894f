#!/bin/sh
# check_exports.sh LIBRARY EXPORTS-LIST
# The library's soname is its file name, it exports every C name of the list,
# and nothing but those names and the documented support and frame classes.
set -u
lib=$1
list=$2
status=0

soname=$(objdump -p "$lib" | awk '$1 == "SONAME" { print $2 }')
if [ "$soname" != "$(basename "$lib")" ]; then
  echo "soname is '$soname', not '$(basename "$lib")'"
  status=1
fi

exported=$(nm -D --defined-only -C "$lib" | cut -d' ' -f3-)
for name in $(grep -E '^[A-Za-z_]' "$list"); do
  if ! printf '%s\n' "$exported" | grep -qx "$name"; then
    echo "not exported: $name"
    status=1
  fi
done

# The support classes come whole, also the parts the library itself never calls.
for name in 'CArdoTrace::OutBinary(' 'CProfile::BinarySectGet(' 'CString::Tokenize(' 'CTime::FormatGmt(' \
            'CTimeSpan::Format(' 'CTimer::togo(' 'CIpcSemaphor::pv(' 'MscTreeRemove(' 'StrTrimRight(' 'g_trc'; do
  if ! printf '%s\n' "$exported" | grep -qF "$name"; then
    echo "not exported: $name..."
    status=1
  fi
done

documented='^(CArdoTrace|CProfile|CString|CTime|CTimeSpan|CTimer|CIpcFifo|CIpcSharedMem|CIpcSemaphor)::'
documented="$documented|^Msc[A-Za-z0-9_]*\\(|^(g_trc|afxPchNil|g_szMscSpaces)\$"
documented="$documented|^(AfxGetEmptyString|strlwr|strupr|strrev|stricmp|StrSaveCopy|StrTrimRight)\\("
documented="$documented|^operator(\\+|==|!=|<|>|<=|>=)\\((CString const&|char const\\*), (CString const&|char const\\*)\\)\$"
unexpected=$(printf '%s\n' "$exported" | grep -Evx -f "$list" | grep -Ev '^#' | grep -Ev "$documented")
if [ -n "$unexpected" ]; then
  echo "exported but not documented:"
  printf '  %s\n' "$unexpected"
  status=1
fi
[ $status -eq 0 ] && echo "$(basename "$lib"): $(printf '%s\n' "$exported" | wc -l) exported names, all documented"
exit $status
