/*
 * Decides, without touching the system, whether an update check is due and whether a fetched
 * update-info file offers an update to install. DecideUpdateCheck runs its tests in a fixed order
 * and returns the code of the first that fails, and UpdateCheckText turns that code into its
 * message. The re-ask step and ShotTimeStatusOf both use TimeReached, which compares last +
 * interval with now without overflowing. ValidForVersion and SizeMatches are standalone tests on a
 * version list and on two sizes.
 */
#include "update/UpdateCheck.h"

#include "util/SelfDelimitedList.h"

namespace stub {

namespace {

// The leading '|' delimits the fields, and field n is the text of code n, so the order of the
// texts must follow UpdateCheckCode from 0 to 6.
const char* const kCheckTexts =
    "|Error downloading .INFO file|Error reading .ORIGINAL file|Too early for retesting|"
    "New version is not higher then old version|\"Valid for version\" mismatch|Download file size error|OK|";

// Sizes that differ by 99 bytes or less either way match; a difference of exactly 100 does not.
constexpr std::int64_t kSizeTolerance = 100;

}  // namespace

std::string UpdateCheckText(int code) {
  // A code outside 0..6 has no field in the list and gives an empty string.
  if (code < kCheckInfoNotFetched || code > kCheckOk) return std::string();
  return SelfDelimitedList::Field(kCheckTexts, code);
}

bool ValidForVersion(const std::string& validVersions, std::int32_t version) {
  if (validVersions.empty()) return true;
  // Commas around both sides keep version 5 from matching "15": for the list "3,15" the text
  // ",3,15," holds no ",5,". Blanks are not trimmed, so in "3, 5" the entry " 5" does not match 5.
  return ("," + validVersions + ",").find("," + std::to_string(version) + ",") != std::string::npos;
}

bool SizeMatches(std::int64_t expected, std::int64_t actual) {
  std::int64_t difference = 0;
  // The subtraction overflows only for sizes near opposite ends of the 64-bit range, and such
  // sizes are far more than 100 apart, so the result is false.
  if (__builtin_sub_overflow(actual, expected, &difference)) return false;
  // Example: expected 1000 and actual 1099 give 99, which passes; an actual of 1100 gives 100,
  // which fails.
  return difference > -kSizeTolerance && difference < kSizeTolerance;
}

bool TimeReached(std::int64_t last, std::int64_t interval, std::int64_t now, bool orEqual) {
  std::int64_t due = 0;
  // The sum overflows downwards only for a negative interval, so the due time lies before any now
  // and counts as reached; an overflow upwards lies past every now.
  if (__builtin_add_overflow(last, interval, &due)) return interval < 0;  // below the range: long past
  return orEqual ? now >= due : now > due;
}

int DecideUpdateCheck(const UpdateCheckInputs& in, FunctionRef<bool()> sizeTestPasses) {
  if (!in.fetched) return kCheckInfoNotFetched;
  if (in.versionOriginal <= 0) return kCheckNoOriginal;
  // Only a positive interval can make re-asking due, and the strict comparison needs now to be
  // past last + interval, not equal to it.
  const bool reAskDue = in.reAskInterval > 0 && TimeReached(in.reAskLast, in.reAskInterval, in.now, false);
  // An unchanged stamp means nothing new is announced, yet the check goes on when re-asking is due
  // or the user asked for it.
  if (in.newStamp == in.originalStamp && !reAskDue && !in.interactive) return kCheckTooEarly;
  // Equal versions stop here too, not only older ones.
  if (in.versionOriginal >= in.versionNew) return kCheckNotNewer;
  if (!ValidForVersion(in.validVersions, in.versionOriginal)) return kCheckVersionMismatch;
  if (!sizeTestPasses()) return kCheckSizeError;
  return kCheckOk;
}

int ShotTimeStatusOf(const ShotTimeInputs& in) {
  if (!in.armed && !in.checkNow) return 0;
  // Test mode swaps only the interval used for timing; the tests below still look at the stored
  // probeInterval.
  const std::int64_t interval = in.testMode ? kTestModeProbeSeconds : in.probeInterval;
  int status = TimeReached(in.probeLast, interval, in.now, true) ? 1 : 0;
  // Example: interval 0, probeLast 100, now 200 gives a due time of 100, which is reached, so the
  // status becomes 2.
  if (status == 1 && in.probeInterval == 0) status = 2;
  // -1 cancels even a due time, test mode included.
  if (in.probeInterval == -1) status = 0;
  // Applied last so it beats -1, but it gives 1, never 2.
  if (in.checkNow) status = 1;
  return status;
}

}  // namespace stub
