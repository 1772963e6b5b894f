// The update agent's decisions that need no system: when a check is due, and whether the
// update-info file offers an update that may be installed here.
#pragma once
#include <cstdint>
#include <string>

#include "util/FunctionRef.h"

namespace stub {

// Result of the update check, numbered by the step that stopped it.
enum UpdateCheckCode : int {
  kCheckInfoNotFetched = 0,
  kCheckNoOriginal = 1,
  kCheckTooEarly = 2,
  kCheckNotNewer = 3,
  kCheckVersionMismatch = 4,
  kCheckSizeError = 5,
  kCheckOk = 6,
};

// "Error downloading .INFO file", ..., "OK"; empty for a code outside 0-6.
std::string UpdateCheckText(int code);

struct UpdateCheckInputs {
  bool fetched = false;  // the update-info file came
  std::int32_t versionOriginal = 0, versionNew = 0;
  std::int32_t originalStamp = 0, newStamp = 0;
  std::int64_t reAskInterval = 0, reAskLast = 0;
  std::int64_t now = 0;
  bool interactive = false;  // the user asked for this check
  std::string validVersions;
};

// The code of the first step that fails. sizeTestPasses is asked only when every earlier
// step passed.
int DecideUpdateCheck(const UpdateCheckInputs& in, FunctionRef<bool()> sizeTestPasses);

// Empty, or "," + list + "," holds "," + version + ",".
bool ValidForVersion(const std::string& validVersions, std::int32_t version);
// |actual - expected| < 100 (without overflow for any pair).
bool SizeMatches(std::int64_t expected, std::int64_t actual);
// last + interval < now, or <= now, without overflow (a sum beyond the 64-bit range never comes).
bool TimeReached(std::int64_t last, std::int64_t interval, std::int64_t now, bool orEqual);

struct ShotTimeInputs {
  bool armed = true;
  bool checkNow = false;
  bool testMode = false;           // the probe interval is then 5 seconds
  std::int64_t probeInterval = 0;  // 0: once per run; -1: only when asked
  std::int64_t probeLast = 0;
  std::int64_t now = 0;
};
constexpr std::int64_t kTestModeProbeSeconds = 5;

// 0: no check; 1: check; 2: check, and this was the one check of the run.
int ShotTimeStatusOf(const ShotTimeInputs& in);

}  // namespace stub
