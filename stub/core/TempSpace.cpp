/*
 * Pure helpers for extraction space. They check the space, build the question text, pick a fixed
 * drive among C, D and E, and name and create numbered alternative folders. Folder creation is
 * left to a callback from the caller. The numbers wrap inside a fixed range, so every retry after
 * the first stays in it.
 */
#include "core/TempSpace.h"

#include "ui/LanguageStrings.h"
#include "util/AsciiText.h"
#include "ui/LanguageKeys.h"

namespace stub {

bool TempSpaceOk(double required, double free, bool folderExists) { return required < free && folderExists; }

std::string TempSpaceQuestion(const std::string& folder, double required, double free, bool showNotice,
                              FunctionRef<std::string(double)> megabytes) {
  std::string message;
  if (showNotice) message = LangText(lang::kTempSpaceNotice);
  // A shortage replaces the notice rather than adding to it, so only one opening text appears.
  if (required >= free) message = LangText(lang::kTempSpaceShort);
  if (message.empty()) return message;
  message += LangText(lang::kTempSpaceRequired) + LangText(lang::kTempSpaceFree) + LangText(lang::kTempSpaceContinue);
  // An empty folder still gives a bare ":" for <DRIVE>; for example "d:\tmp" gives "D:".
  const std::string drive = folder.empty() ? std::string(":") : AsciiUpper(folder.substr(0, 1)) + ":";
  message = ReplaceAll(message, "<DRIVE>", drive);
  message = ReplaceAll(message, "<SPACE_REQ>", megabytes(required));
  return ReplaceAll(message, "<SPACE_AVAIL>", megabytes(free));
}

char ChooseAlternativeDrive(const std::vector<DriveSpace>& drives) {
  char best = 0;
  double bestFree = 0;
  for (char letter : {'C', 'D', 'E'}) {
    for (const DriveSpace& d : drives) {
      // Letters are compared upper-cased, so 'd' counts as D. Because the test is strictly
      // greater, the first drive seen wins a tie, and C is looked at first.
      if (AsciiUpper(std::string(1, d.letter))[0] != letter || !d.fixed) continue;
      if (best == 0 || d.free > bestFree) {
        best = letter;
        bestFree = d.free;
      }
    }
  }
  return best;
}

std::string AlternativeTempRoot(char letter, bool tempFolderExists) {
  const std::string root = std::string(1, letter) + ":\\TEMP";
  return tempFolderExists ? root + "\\TEMP" : root;
}

std::string AlternativeExtractionFolder(const std::string& root, int number) {
  return root + "_" + std::to_string(number);
}

int NextAlternativeNumber(int number) {
  // For example, 99999 gives 100000, and 100000 itself wraps to 10000.
  return number >= kAlternativeNumberLow && number < kAlternativeNumberHigh ? number + 1 : kAlternativeNumberLow;
}

std::string CreateAlternativeFolder(const std::string& root, int firstNumber,
                                    FunctionRef<FolderCreation(const std::string& folder)> create) {
  int number = firstNumber;
  // NameTaken only moves on to the next number; Created and Failed end the loop at once.
  for (int attempt = 0; attempt < kAlternativeFolderAttempts; ++attempt) {
    const std::string folder = AlternativeExtractionFolder(root, number);
    switch (create(folder)) {
      case FolderCreation::Created:
        return folder;
      case FolderCreation::NameTaken:
        number = NextAlternativeNumber(number);
        break;
      case FolderCreation::Failed:
        return std::string();
    }
  }
  return std::string();
}

}  // namespace stub
