// Reading the trace settings: the section "TRACE_SETTINGS" of a profile file
// switches the trace on, names its file and sets its level. Kept apart from
// the writer, so that the profile files (which trace through the writer) and
// the writer do not depend on each other.
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "ArdoTrace.h"
#include "CProfile.h"

namespace {
const char kSection[] = "TRACE_SETTINGS";
}  // namespace

void CArdoTrace::Enable_By_Profile(const char* profilePath, bool fForce) {
  CProfile profile(profilePath);
  if (m_fEnabled) return;
  if (profile.IntGet(kSection, "Trace", 0) != 0) {
    m_fEnabled = false;
    unsigned key = static_cast<unsigned>(profile.IntGet(kSection, "Key", 0));
    if (fForce || CheckKey(key)) {
      m_fEnabled = true;
      m_fFileClear = profile.IntGet(kSection, "TraceClear", 0) > 0;
      char file[4096];
      file[0] = '\0';
      profile.StringGet(kSection, "TraceFile", "", file, sizeof file);
      file[sizeof file - 1] = '\0';
      StrSaveCopy(m_szFilePath, file, 4096);
    }
  }
  m_uiMaxLevel = static_cast<unsigned>(profile.IntGet(kSection, "TraceLevel", 0));
  TStampFormatSelect(0);
  if (profile.IntGet(kSection, "TraceInfo", 0) != 0) {
    if (m_fEnabled)
      printf("TRACE OUTPUT ENABLED: %s, %s, level=%d\n", profilePath ? profilePath : "", m_szFilePath,
             static_cast<int>(m_uiMaxLevel));
    else
      printf("TRACE OUTPUT DISABLED: %s\n", profilePath ? profilePath : "");
  }
}

bool CArdoTrace::CheckKey(unsigned key) {
  time_t now = time(nullptr);
  struct tm local;
  char date[32];
  if (!localtime_r(&now, &local) || strftime(date, sizeof date, "%d%m%Y", &local) == 0) return false;
  unsigned sum = 0;
  for (const char* p = date; *p; ++p)
    if (*p >= '0' && *p <= '9') sum += static_cast<unsigned>(*p - '0');
  return sum == key;
}

bool CArdoTrace::CheckKey(const char* key) { return CheckKey(static_cast<unsigned>(atol(key ? key : "0"))); }
