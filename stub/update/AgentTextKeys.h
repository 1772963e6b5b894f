// Keys of the agent's message texts in section [AutoUpdate] of the original-setup file.
// Publishers' files hold them already: never rename their texts.
#pragma once

namespace stub::agent_text {

constexpr const char* kNoConnection = "s2";  // check asked for by the user, no connection
constexpr const char* kDownloadAborted = "s3";
constexpr const char* kFileNotFound = "s4";       // local or network folder
constexpr const char* kDownloadFailed = "s5";     // web transfer
constexpr const char* kDownloadPrompt = "s11";    // first part of the download prompt
constexpr const char* kPromptEndInstall = "s12";  // ending when installing needs no confirmation
constexpr const char* kPromptEndConfirm = "s13";  // ending when installing will be confirmed
constexpr const char* kInstallPrompt = "s14";
constexpr const char* kCloseProgram = "s15";  // repeated while the program runs
constexpr const char* kFinished = "s16";
constexpr const char* kRestartQuestion = "s17";   // ending of the finish question
constexpr const char* kForcedEndInstall = "s18";  // forced-download notice, no install confirmation
constexpr const char* kForcedEndConfirm = "s19";  // forced-download notice, install confirmation follows
constexpr const char* kForcedInstall = "s20";
constexpr const char* kNoNewerVersion = "s21";  // check asked for by the user
constexpr const char* kCheckNowStart = "s22";   // the prompt that asks whether to check now
constexpr const char* kCheckNowSource = "s23";  // left out for a local update source
constexpr const char* kCheckNowEnd = "s24";
constexpr const char* kInfoFileLabel = "s31";  // progress labels
constexpr const char* kUpdateFileLabel = "s32";
constexpr const char* kInformFileLabel = "s33";
constexpr const char* kNoticeCaption = "s34";
constexpr const char* kNoticeButton = "s35";

}  // namespace stub::agent_text
