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

// A junction or a symbolic link in place of a folder: only the link goes, what it points
// to is not ours. True when it is gone.
bool RemoveLinkOnly(const std::string& link) {
  if (!RemoveDirectoryA(link.c_str())) DeleteFileA(link.c_str());
  return GetFileAttributesA(link.c_str()) == INVALID_FILE_ATTRIBUTES;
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
                   WriteProgress progress) {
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
                FunctionRef<void(const std::string& file)> onFileDeleted) {
  std::string base = folder;
  while (!base.empty() && base.back() == '\\') base.pop_back();
  // A drive root ("C:" or less) is never deleted as a whole.
  if (base.size() <= 2) return false;
  const DWORD attributes = GetFileAttributesA(base.c_str());  // of a link itself, not of what it points to
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) return RemoveLinkOnly(base);
  // The folder itself is opened, never what a link at its place points to, and held open
  // without delete sharing while its contents go: it cannot be renamed and replaced by a
  // link meanwhile (one put there since the look above is found here). Listing access,
  // as an open for attributes only would not count against other opens' sharing.
  HANDLE held =
      CreateFileA(base.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (held == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(held, &info) || !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    CloseHandle(held);
    return false;
  }
  if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
    CloseHandle(held);
    return RemoveLinkOnly(base);
  }
  WIN32_FIND_DATAA found;
  HANDLE search = FindFirstFileA((base + "\\*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      const std::string full = base + "\\" + name;
      const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      const bool isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
      // Through a link this would change what the link points to.
      if (clearAttributes && !isLink) SetFileAttributesA(full.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (isFolder) {
        DeleteTree(full, clearAttributes, onFileDeleted);  // unlinks a linked folder, never enters it
      } else if (DeleteFileA(full.c_str()) && onFileDeleted) {
        onFileDeleted(full);  // a linked file: the link itself
      }
    } while (FindNextFileA(search, &found));
    FindClose(search);
  }
  CloseHandle(held);
  RemoveDirectoryA(base.c_str());
  return GetFileAttributesA(base.c_str()) == INVALID_FILE_ATTRIBUTES;
}

}  // namespace stub
