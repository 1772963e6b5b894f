// Room for the extraction: whether the temporary drive has the space the package needs,
// the question shown when it has not (or when the package always asks), and the
// alternative temporary folder on another fixed drive.
#pragma once
#include <string>
#include <vector>

#include "util/FunctionRef.h"

namespace stub {

// required < free and the folder exists.
bool TempSpaceOk(double required, double free, bool folderExists);

// The Yes/No question before extracting into folder, or empty when none is asked: the
// notice "s2" when showNotice, "s3" when required >= free, followed by "s4", "s5" and
// "s6", with <DRIVE> the folder's upper-cased first letter + ":", <SPACE_REQ> and
// <SPACE_AVAIL> the two amounts through megabytes().
std::string TempSpaceQuestion(const std::string& folder, double required, double free, bool showNotice,
                              FunctionRef<std::string(double)> megabytes);

struct DriveSpace {
  char letter = 0;
  bool fixed = false;  // a fixed disk
  double free = 0;     // bytes
};
// Of the drives C, D and E that are fixed disks, the one with the most free space (the
// first of equals); 0 when there is none.
char ChooseAlternativeDrive(const std::vector<DriveSpace>& drives);
// letter + ":\TEMP", or that + "\TEMP" when the folder letter + ":\TEMP" exists.
std::string AlternativeTempRoot(char letter, bool tempFolderExists);
// root + "_" + number, the number from 10,000 to 100,000.
std::string AlternativeExtractionFolder(const std::string& root, int number);
constexpr int kAlternativeNumberLow = 10000;
constexpr int kAlternativeNumberHigh = 100000;

// The number tried after `number` for the alternative extraction folder: the next one,
// kAlternativeNumberLow after kAlternativeNumberHigh (and for any number outside the range).
int NextAlternativeNumber(int number);

// What an exclusive folder creation did: made a new folder, found the name taken (by a
// folder, file or link of whoever made it), or failed otherwise.
enum class FolderCreation { Created, NameTaken, Failed };
// Names tried at most before the alternative extraction folder is given up.
constexpr int kAlternativeFolderAttempts = 100;
// Creates the alternative extraction folder exclusively: AlternativeExtractionFolder(root,
// n) for n = firstNumber and the numbers after it (NextAlternativeNumber), until `create`
// makes one. A taken name belongs to someone else and is skipped, never used or deleted;
// any other failure, or kAlternativeFolderAttempts taken names, gives up. Returns the
// folder this run created, or empty.
std::string CreateAlternativeFolder(const std::string& root, int firstNumber,
                                    FunctionRef<FolderCreation(const std::string& folder)> create);

}  // namespace stub
