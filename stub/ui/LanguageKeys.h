// Keys of the package's language block. The keys are stored in packages that exist
// already: never rename their texts.
#pragma once

namespace stub::lang {

constexpr const char* kMainWindowTitle = "s0";
constexpr const char* kExtractingLabel = "s1";
constexpr const char* kTempSpaceNotice = "s2";    // temp-space question, first line
constexpr const char* kTempSpaceShort = "s3";     // first line when space is short
constexpr const char* kTempSpaceRequired = "s4";  // with <SPACE_REQ>
constexpr const char* kTempSpaceFree = "s5";      // with <SPACE_AVAIL>
constexpr const char* kTempSpaceContinue = "s6";  // last line
constexpr const char* kBadChecksum = "s7";
constexpr const char* kInsertDisk = "s8";  // with <DISK_NUM>
constexpr const char* kDownloadingLabel = "s10";
constexpr const char* kDownloadQuestion = "s11";  // with <SIZE>
constexpr const char* kNoConnection = "s12";
constexpr const char* kBadSignature = "s13";  // with <PUBLISHER>
constexpr const char* kButtonLabels = "BtnText";
constexpr const char* kAttentionCaption = "Attention";
constexpr const char* kConfirmCaption = "Confirm";
constexpr const char* kErrorCaption = "Error";

}  // namespace stub::lang
