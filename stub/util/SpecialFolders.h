// The user's and all users' special folders behind the "<UserDir>" ... "<AllUsersDesktopDir>"
// variables: a shell look-up first, then fixed fallbacks below the profile root, the
// Windows folder or the user and all-users folders.
#pragma once
#include <string>
#include <vector>

#include "util/HostSystem.h"

namespace stub {

// The folder of a special-folder variable, given with or without its angle brackets
// ("<UserDir>" or "UserDir", any case), without a trailing backslash. A candidate counts
// only when it is an existing directory; the last fallback is taken whether it exists or
// not. "" for a name that is not a special-folder variable.
std::string SpecialFolder(HostSystem& host, const std::string& variableName);

// The fourteen special-folder variables ("<UserDir>", ...) in the order in which they are
// expanded.
std::vector<std::string> SpecialFolderVariables();

// Windows folder + "\Profiles\" + logged user name, or the Windows folder when that
// directory does not exist.
std::string ProfileRoot(HostSystem& host);

// One trailing backslash removed, unless it is the second byte of a double-byte character.
std::string WithoutTrailingBackslash(HostSystem& host, const std::string& path);

}  // namespace stub
