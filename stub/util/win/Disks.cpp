// Frozen: the trace and log texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
// Free space and cluster size of a drive, and ejecting a CD.
#include <windows.h>
#include <winioctl.h>

#include "util/DebugLog.h"
#include "util/NumberText.h"
#include "util/win/SystemQueries.h"

namespace stub {

namespace {

// Assumes a drive-letter path: "C:\Temp" gives "C:\"; a shorter string is returned whole.
std::string DriveRoot(const std::string& folder) { return folder.substr(0, 3); }

using GetDiskFreeSpaceExFn = BOOL(WINAPI*)(LPCSTR, PULARGE_INTEGER, PULARGE_INTEGER, PULARGE_INTEGER);

// Looked up once: very old systems lack the function.
GetDiskFreeSpaceExFn DiskFreeSpaceEx() {
  // The function-local static is looked up on the first call only and stays null when kernel32
  // lacks the export.
  static const auto function = reinterpret_cast<GetDiskFreeSpaceExFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "GetDiskFreeSpaceExA")));
  return function;
}

// Takes the bytes available to the caller, not the disk's total free bytes; bytes is left
// untouched on failure.
bool FreeBytesEx(GetDiskFreeSpaceExFn function, const std::string& path, double& bytes) {
  ULARGE_INTEGER available{}, total{}, free{};
  if (!function(path.c_str(), &available, &total, &free)) return false;
  bytes = static_cast<double>(available.QuadPart);
  return true;
}

// The handle as a decimal number, so INVALID_HANDLE_VALUE shows as -1.
std::string HandleText(HANDLE handle) {
  return DecimalText(static_cast<long>(reinterpret_cast<std::intptr_t>(handle)));
}

}  // namespace

// Tries the folder itself, then its drive root, then the older cluster count on the root; 0 when
// all of them fail. Example: 1000 free clusters × 8 sectors × 512 bytes give 4096000; the product
// is taken in double, so it cannot overflow DWORD.
double FreeSpace(const std::string& folder) {
  double bytes = 0;
  if (GetDiskFreeSpaceExFn function = DiskFreeSpaceEx()) {
    if (FreeBytesEx(function, folder, bytes) || FreeBytesEx(function, DriveRoot(folder), bytes)) return bytes;
  }
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceA(DriveRoot(folder).c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
    return 0;
  return static_cast<double>(freeClusters) * sectorsPerCluster * bytesPerSector;
}

// Product in DWORD, e.g. 8 sectors × 512 bytes give 4096; 0 when the query fails.
std::uint32_t ClusterSize(const std::string& folder) {
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceA(DriveRoot(folder).c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
    return 0;
  return sectorsPerCluster * bytesPerSector;
}

// Only paths starting with "X:" on a CD-ROM drive are tried. The device is opened read-write first
// and read-only when that fails, and the handle is traced both before and after the eject request.
bool EjectDisk(const std::string& path) {
  if (path.size() < 2 || path[1] != ':' || GetDriveTypeA((path.substr(0, 2) + "\\").c_str()) != DRIVE_CDROM)
    return false;
  const std::string device = "\\\\.\\" + path.substr(0, 2);
  HANDLE drive = CreateFileA(device.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  if (drive == INVALID_HANDLE_VALUE)
    drive = CreateFileA(device.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                        nullptr);
  TracePid(" EjectCD-2: " + HandleText(drive));
  if (drive == INVALID_HANDLE_VALUE) return false;
  DWORD returned = 0;
  const bool ejected =
      DeviceIoControl(drive, IOCTL_STORAGE_EJECT_MEDIA, nullptr, 0, nullptr, 0, &returned, nullptr) != FALSE;
  TracePid(" EjectCD-3: " + HandleText(drive));
  // The handle is closed before the eject result is returned, whether the request succeeded or
  // not.
  CloseHandle(drive);
  return ejected;
}

}  // namespace stub
