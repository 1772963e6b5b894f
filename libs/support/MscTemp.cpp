// The temporary folder and free temporary names: path candidates tested
// with the file queries of MscFiles.cpp.
#include <cstdlib>

#include "Msc.h"

BOOL MscTempDirGet(CString& dir) {
  dir.Empty();
  const char* candidates[] = {getenv("TEMP"), getenv("TMP"), getenv("TMPDIR"), "/usr/tmp", "/tmp", "/var/tmp"};
  for (const char* candidate : candidates) {
    if (candidate && *candidate && MscDirectoryExists(candidate, TRUE)) {
      dir = candidate;
      return TRUE;
    }
  }
  return FALSE;
}

BOOL MscTemporaryNameMake(const char* dir, CString& name) {
  CString prefix = name;
  CString candidate;
  for (unsigned long i = 0; i <= 0xFFFFFE; ++i) {
    candidate.Format("%s/%s%6.6lx", dir ? dir : "", static_cast<const char*>(prefix), i);
    if (!MscFileExists(candidate)) {
      name = candidate;
      return TRUE;
    }
  }
  return FALSE;
}
