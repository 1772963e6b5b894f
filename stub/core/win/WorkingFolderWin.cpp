/*
 * Makes the working folder on first use, in the temporary folder, named from the executable's DOS
 * date-time; a leftover folder of that name is removed first.
 */
#include "core/win/WorkingFolderWin.h"

#include <windows.h>

#include "core/WorkingFolder.h"
#include "util/win/SystemQueries.h"

namespace stub {

namespace {
// Keeps DeleteWorkingFolder from creating the folder only to delete it.
bool g_made = false;
}  // namespace

const std::string& WorkingFolder() {
  static const std::string folder = [] {
    const std::string name = WorkingFolderName(TemporaryFolder(true), FileDosDateTime(OwnExecutablePath()));
    if (FolderExists(name)) DeleteTree(name);
    CreateFolder(name);
    g_made = true;
    return name;
  }();
  return folder;
}

void DeleteWorkingFolder() {
  if (g_made) DeleteTree(WorkingFolder());
}

}  // namespace stub
