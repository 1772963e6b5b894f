/*
 * Builds the working folder name: the temporary folder without trailing separators, plus "\SETUP_"
 * and the low 16 bits of the DOS date-time.
 */
#include "core/WorkingFolder.h"

#include "util/PathText.h"

namespace stub {

std::string WorkingFolderName(const std::string& tempFolder, std::uint32_t dosDateTime) {
  return WithoutTrailingSeparators(tempFolder) + "\\SETUP_" + std::to_string(dosDateTime & 0xFFFFu);
}

}  // namespace stub
