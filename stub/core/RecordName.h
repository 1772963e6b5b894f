// Where a file record goes inside the extraction folder. A record name is relative to
// the folder and may name sub-folders; a name that could lead anywhere else is refused.
#pragma once
#include <string>
#include <vector>

namespace stub {

// Refused: an empty name; a name that is absolute ("\x", "/x", "\\server\x"), names a
// drive or a stream (any ":"), or has a ".." part; a part that is a device name (CON,
// NUL, COM1, ...; with or without extension), since opening it reaches the device.
bool IsSafeRecordName(const std::string& name);

// Windows ignores a name's trailing blanks and dots: ".. " is "..", "NUL " is "NUL".
std::string WithoutTrailingBlanksAndDots(std::string part);
// Whether a path part opens a device (CON, PRN, AUX, NUL, CONIN$, CONOUT$, COM0-9, LPT0-9),
// which it does whatever its extension and trailing blanks or dots.
bool IsDeviceName(const std::string& part);

// folder + "\" + name with every "/" written as "\" and no doubled separators.
std::string RecordTargetPath(const std::string& folder, const std::string& name);

// The sub-folders of name that must exist before its file is written, outermost first,
// as full paths under folder ("a\b\c.txt" gives folder\a and folder\a\b).
std::vector<std::string> RecordSubFolders(const std::string& folder, const std::string& name);

}  // namespace stub
