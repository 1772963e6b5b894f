// The stub's system queries on Win32: the Windows version, the registry, file versions,
// folders, disk space, file writing and deletion, the self-delete batch, CD ejection and
// the wait that keeps windows responsive. Every query returns an empty text, 0 or false on
// failure and never raises an error to its caller.
//
// The message-box front ends of this set (error, warning, question, OK/Cancel) are
// `MsgBoxError`, `MsgBoxAttention`, `MsgBoxConfirm` and `MsgBoxOkCancel` of ui/win/MsgBox.h.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "util/FunctionRef.h"
#include "util/WindowsVersion.h"

namespace stub {

// ---- Windows version
WindowsVersionFacts QueryWindowsVersionFacts();
WindowsVersionName QueryWindowsVersion();  // name, bit, "major.minor", service pack, build
bool IsNtPlatform();
bool IsWindows64Bit();  // the stub runs as a 32-bit program on a 64-bit Windows

// ---- registry (read only)
// The view used by the stub's own registry reads (the settings' test-mode values and the
// variables): false (default) reads what a 32-bit program sees, true the 64-bit view.
void SetRegistry64BitView(bool view64);
bool Registry64BitView();
// keyPath = root + "\" + sub-key; roots "HKEY_CLASSES_ROOT"/"HKCR", "HKEY_CURRENT_USER"/
// "HKCU", "HKEY_LOCAL_MACHINE"/"HKLM", "HKEY_USERS"/"HKU", "HKEY_CURRENT_CONFIG"/"HKCC",
// "HKEY_DYN_DATA"/"HKDD" (any case); a path without one of them is read below
// HKEY_CURRENT_USER. At most 10,241 bytes are read: REG_DWORD gives its decimal text,
// REG_MULTI_SZ its strings joined by "<0>" (trailing NULs dropped), other types the text up
// to the first NUL. Any failure (also a longer value) gives def.
std::string ReadRegistryString(const std::string& keyPath, const std::string& valueName, const std::string& def,
                               bool view64);
// The same with the stub's view setting.
std::string ReadRegistryString(const std::string& keyPath, const std::string& valueName, const std::string& def = "");

// ---- file version
// The fixed file version of path (the stub itself when empty) as "%d.%d.%d.%d", or its
// leading parts only; empty on failure (logged as "Utils.GetExeVersion()").
std::string FileVersionText(const std::string& path, int parts = 4);

// ---- folders (trailingBackslash: exactly one trailing backslash, else none)
std::string OwnExecutablePath();  // full path of the running stub
std::string OwnFolder(bool trailingBackslash);
std::string TemporaryFolder(bool trailingBackslash);  // GetTempPath
std::string WindowsFolder(bool trailingBackslash);    // GetWindowsDirectory
std::string SystemFolder(bool trailingBackslash);     // GetSystemDirectory
// Run-time folder n (1-8) of the installed product: the value "RunTimeDir_0n" of the App
// Paths key of the stub's file name (an "X_" prefix of a running agent left out). When it
// is missing the user is told ("RunTimeDir (n)<P><P>Not Found!") and the result is empty.
std::string RunTimeFolder(int n);
// The special folder behind a variable such as "<UserDesktopDir>" (util/SpecialFolders.h).
std::string SpecialFolder(const std::string& variableName);

// ---- disks
// Free bytes available to the caller on the folder's drive; 0 when every query fails.
double FreeSpace(const std::string& folder);
// Sectors per cluster x bytes per sector of the drive named by the folder's first three
// characters; 0 on failure.
std::uint32_t ClusterSize(const std::string& folder);
// When the path's drive is a CD-ROM drive, ejects its disk; true when the drive took the
// request.
bool EjectDisk(const std::string& path);

// ---- files
bool FileExists(const std::string& path);
bool FolderExists(const std::string& path);
// Creates the folder and its missing parents; true when it exists afterwards.
bool CreateFolder(const std::string& folder);
// Size of the file in bytes; 0 when it does not exist.
std::uint64_t FileSize(const std::string& path);
// The file's last-write time as a DOS date-time (date high, time low, local time); 0 on
// failure.
std::uint32_t FileDosDateTime(const std::string& path);

// Progress of WriteFileData after each chunk: (0, 0, total, cancel, 1, written). Setting
// cancel stops the writing.
using WriteProgress =
    FunctionRef<void(int kind, int low, std::uint64_t total, bool& cancel, int step, std::uint64_t written)>;
// Chunks of a chunked write (a write is chunked when it reports progress or is larger
// than kWriteChunkLimit).
constexpr std::size_t kWriteChunkSize = 256 * 1024;
constexpr std::size_t kWriteChunkLimit = 1024 * 1024;
// Writes size bytes: append opens an existing file at its end (or creates it), otherwise
// the file is created or truncated. The modification time becomes dosDateTime (local
// time; 0 leaves it) once everything is written. True when everything was written.
bool WriteFileData(const std::string& path, const void* data, std::size_t size, std::uint32_t dosDateTime, bool append,
                   WriteProgress progress = nullptr);
bool AppendText(const std::string& path, const std::string& text, std::uint32_t dosDateTime = 0);

// Deletes every file (attributes set to normal first when asked), every sub-folder and the
// folder itself. Junctions and symbolic links, the folder itself included, are unlinked,
// never entered: nothing they point to is changed. onFileDeleted is called after each
// deleted file. True when the folder existed and is gone; a drive root is refused.
bool DeleteTree(const std::string& folder, bool clearAttributes = true,
                FunctionRef<void(const std::string& file)> onFileDeleted = nullptr);

// Writes "_DEL_ME_.BAT" in the temporary folder and starts it hidden; the batch deletes
// the stub's file once the stub has ended (and its folder when asked). With short names
// the paths are written as 8.3 names without quotes.
bool StartSelfDelete(bool removeFolder, bool shortNames = false);

// ---- waiting and errors
// Waits ms milliseconds and dispatches the thread's pending window messages every slice
// milliseconds (0: ms / 10, at least 1 and at most 25). A quit message that arrives meanwhile
// is posted again when the wait ends, for the main loop.
void WaitPumping(unsigned ms, unsigned slice = 0);
// Waits until the object (a process handle) is signalled, dispatching the thread's window
// messages as they arrive, without polling. Also returns when the handle cannot be waited
// on. A quit message is handled as in WaitPumping.
void WaitForObjectPumping(void* handle);
// The system's text for GetLastError(), or "Error Reading "SysUtils.SysErrorMessage(GetLastError)"".
std::string SystemErrorText();

}  // namespace stub
