// Testing, writing and deleting files and folders.
#include <windows.h>

#include "util/win/SystemQueries.h"

namespace stub {

namespace {

// Sets the file's last-write time from a DOS date-time in local time.
bool SetDosDateTime(HANDLE file, std::uint32_t dosDateTime) {
  FILETIME local, utc;
  if (!DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime & 0xFFFFu), &local) ||
      !LocalFileTimeToFileTime(&local, &utc))
    return false;
  return SetFileTime(file, nullptr, nullptr, &utc) != FALSE;
}

bool WriteAll(HANDLE file, const char* data, std::size_t size) {
  DWORD written = 0;
  return WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr) && written == size;
}

}  // namespace

bool FileExists(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(const std::string& path) {
  const DWORD a = GetFileAttributesA(path.c_str());
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateFolder(const std::string& folder) {
  // Parents first; "C:\" and "\\server\share\" exist or not, they are never made.
  std::size_t from = folder.compare(0, 2, "\\\\") == 0 ? folder.find('\\', folder.find('\\', 2) + 1) : 2;
  for (std::size_t pos = folder.find('\\', from + 1); pos != std::string::npos; pos = folder.find('\\', pos + 1))
    CreateDirectoryA(folder.substr(0, pos).c_str(), nullptr);
  CreateDirectoryA(folder.c_str(), nullptr);
  return FolderExists(folder);
}

std::uint64_t FileSize(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

std::uint32_t FileDosDateTime(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA attributes;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &attributes)) return 0;
  FILETIME local;
  WORD date = 0, time = 0;
  if (!FileTimeToLocalFileTime(&attributes.ftLastWriteTime, &local) || !FileTimeToDosDateTime(&local, &date, &time))
    return 0;
  return (static_cast<std::uint32_t>(date) << 16) | time;
}

bool WriteFileData(const std::string& path, const void* data, std::size_t size, std::uint32_t dosDateTime, bool append,
                   const WriteProgress& progress) {
  HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, append ? OPEN_ALWAYS : CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  if (append && SetFilePointer(file, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER && GetLastError() != NO_ERROR) {
    CloseHandle(file);
    return false;
  }
  const char* bytes = static_cast<const char*>(data);
  std::size_t written = 0;
  bool ok = true;
  if (progress || size > kWriteChunkLimit) {
    bool cancel = false;
    while (ok && written < size && !cancel) {
      const std::size_t chunk = size - written < kWriteChunkSize ? size - written : kWriteChunkSize;
      ok = WriteAll(file, bytes + written, chunk);
      if (ok) written += chunk;
      if (ok && progress) progress(0, 0, size, cancel, 1, written);
    }
  } else {
    ok = size == 0 || WriteAll(file, bytes, size);
    if (ok) written = size;
  }
  const bool complete = ok && written == size;
  if (complete && dosDateTime != 0) SetDosDateTime(file, dosDateTime);
  CloseHandle(file);
  return complete;
}

bool AppendText(const std::string& path, const std::string& text, std::uint32_t dosDateTime) {
  return WriteFileData(path, text.data(), text.size(), dosDateTime, true);
}

bool DeleteTree(const std::string& folder, bool clearAttributes,
                const std::function<void(const std::string& file)>& onFileDeleted) {
  std::string base = folder;
  while (!base.empty() && base.back() == '\\') base.pop_back();
  // A drive root ("C:" or less) is never deleted as a whole.
  if (base.size() <= 2 || !FolderExists(base)) return false;
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((base + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string full = base + "\\" + name;
      const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      if (clearAttributes) SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (isFolder && isLink) {
        // Only the link goes: what it points to is not ours.
        if (!RemoveDirectoryA(full.c_str())) DeleteFileA(full.c_str());
      } else if (isFolder) {
        DeleteTree(full, clearAttributes, onFileDeleted);
      } else if (DeleteFileA(full.c_str()) && onFileDeleted) {
        onFileDeleted(full);
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  RemoveDirectoryA(base.c_str());
  return !FolderExists(base);
}

}  // namespace stub
