// The eight transient overrides of the update agent's flags. They travel on the command
// line ("/TRANSIENT=", "/TRANSIENTx=") and through the agent's control messages and, while
// set, replace the matching flag of the update-info file.
#pragma once
#include <array>
#include <cstdint>
#include <string>

namespace stub {

// Positions of the overrides.
enum TransientOverride : int {
  kOverrideAskBeforeCheck = 0,        // no file key: only the override exists
  kOverrideConfirmDownload = 1,       // RequestConfirmationBeforeDownload
  kOverrideConfirmInstall = 2,        // RequestConfirmationBeforeInstall
  kOverrideBackgroundUpdate = 3,      // BackgroundUpdate
  kOverrideInformFinish = 4,          // InformFinish
  kOverrideRestartProcess = 5,        // RestartProcess
  kOverrideConfirmDownloadForce = 6,  // RequestConfirmationBeforeDownloadForce
  kOverrideConfirmInstallForce = 7,   // RequestConfirmationBeforeInstallForce
};
constexpr int kTransientOverrideCount = 8;
constexpr std::uint8_t kOverrideNotSet = 255;

class TransientOverrides {
 public:
  TransientOverrides() { values_.fill(kOverrideNotSet); }

  // The stored byte (255 = not set); 255 for a position outside 0-7.
  std::uint8_t Get(int position) const;
  // Stores value (0 false, 1 true, 255 not set; any other byte also counts as not set).
  // A position outside 0-7 or a value outside 0-255 changes nothing; false then.
  bool Set(int position, std::int64_t value);
  // The override when it is 0 or 1, otherwise fileValue.
  bool Apply(int position, bool fileValue) const;

  // "|" + the eight decimal values, each followed by "|".
  std::string Text() const;
  // Takes the items of a "|"-style list by position; an item that is missing, not a
  // number or outside 0-255 keeps its current value.
  void Parse(const std::string& text);

 private:
  std::array<std::uint8_t, kTransientOverrideCount> values_{};
};

}  // namespace stub
