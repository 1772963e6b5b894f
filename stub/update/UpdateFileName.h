// The file names that an update-info file gives (NameOfUpdateFile, NameOfInformFile)
// decide which file in the agent's folder is written and deleted. The update-info file
// comes from a server nobody has authenticated, so only a plain file name is accepted:
// one that stays in the folder and cannot be one of the agent's own files.
#pragma once
#include <string>
#include <vector>

namespace stub {

// Why name is refused, or empty when it is a plain file name. Refused: an empty name,
// "." or "..", any folder separator, a drive or stream (":"), a character Windows does
// not allow in a name (wildcards, quotes, "<", ">", "|", control characters), a device
// name (CON, NUL, COM1, ... with any extension), and any of ownFiles (compared without
// case and without the trailing blanks and dots that Windows ignores). Refused as well: a
// name whose transfer would reach one of ownFiles, because that file is the name's
// temporary name or a side file of the name or of its temporary name.
std::string UpdateFileNameProblem(const std::string& name, const std::vector<std::string>& ownFiles);

// The private name in the same folder under which a file named by the update-info file is
// fetched and checked before it is moved to its own name: name + ".download".
std::string UpdateTemporaryName(const std::string& name);

// Whether name (a file name in the folder, any case) is a side file of a transfer to
// target: target + "." + one or more decimal digits, nothing else.
bool IsTransferSideFile(const std::string& name, const std::string& target);

}  // namespace stub
