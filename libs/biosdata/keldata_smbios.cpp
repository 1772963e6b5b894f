// Frozen: the trace texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
// The facade's loading of the SMBIOS structure files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "ArdoTrace.h"
#include "keldata.h"
#include "keldata_object.h"

namespace {

const char kSmBiosPathFormat[] = "/proc/smbios/raw/%d.%d";

// The SMBIOS types that are indexed, in the order they are loaded.
struct SmBiosType {
  int type;
  int id;
};
const SmBiosType kSmBiosTypes[] = {
    {0, KELDATA_ID_SMBIOS_BIOS},      {1, KELDATA_ID_SMBIOS_SYSTEM},    {2, KELDATA_ID_SMBIOS_BASEBOARD},
    {3, KELDATA_ID_SMBIOS_ENCLOSURE}, {130, KELDATA_ID_SMBIOS_OEM_130}, {131, KELDATA_ID_SMBIOS_OEM_131},
    {176, KELDATA_ID_SMBIOS_OEM_176}, {177, KELDATA_ID_SMBIOS_OEM_177}, {185, KELDATA_ID_SMBIOS_OEM_185},
    {188, KELDATA_ID_SMBIOS_OEM_188},
};

// A structure header: type, formatted length (header included), handle.
constexpr long kHeaderSize = 4;
// Largest file taken as one structure: a whole structure table is addressed
// with 16 bits, so no single structure is longer.
constexpr long kMaxFileSize = 0xFFFF;
// Zero bytes kept behind every loaded file, so that walking a structure's
// string set (which ends with two zeros) always stops inside the buffer.
constexpr long kZeroTail = 2;

// Reads up to `size` bytes; the number read.
long ReadFully(int fd, uint8_t* buffer, long size) {
  long done = 0;
  while (done < size) {
    ssize_t n = read(fd, buffer + done, static_cast<size_t>(size - done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += n;
  }
  return done;
}

}  // namespace

void* CSharedObject::SmBiosDataLoad(const char* path) {
  KEB_TRACE(TRC_INFO, TRC_ENTER, "", "path='%s'", path);
  // Non-blocking, so that a pipe at the path cannot stall the caller.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    KEB_TRACE(TRC_ERROR, TRC_INTERNAL, "", "could not open '%s' for reading", path);
    KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "ret=0x%p", static_cast<void*>(nullptr));
    return nullptr;
  }
  uint8_t* ret = nullptr;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    KEB_TRACE(TRC_ERROR, TRC_INTERNAL, "", "'%s' is not a regular file", path);
  } else if (st.st_size > kMaxFileSize) {
    KEB_TRACE(TRC_ERROR, TRC_INTERNAL, "", "'%s' is too large for an SMBIOS structure (%ld bytes)", path,
              static_cast<long>(st.st_size));
  } else {
    long size = static_cast<long>(st.st_size);
    std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[static_cast<size_t>(size + kZeroTail)]());
    long got = buffer ? ReadFully(fd, buffer.get(), size) : 0;
    if (got < size || !buffer) {
      KEB_TRACE(TRC_ERROR, TRC_INTERNAL, "", "could only read %ld bytes of %ld from '%s'", got, size, path);
    } else if (size < kHeaderSize || buffer[1] < kHeaderSize || buffer[1] > size) {
      KEB_TRACE(TRC_ERROR, TRC_INTERNAL, "", "'%s' holds no complete SMBIOS structure (%ld bytes)", path, size);
    } else {
      ret = buffer.get();
      m_SmBiosBuffers.push_back(std::move(buffer));
    }
  }
  close(fd);
  KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "ret=0x%p", static_cast<void*>(ret));
  return ret;
}

void CSharedObject::SmBiosGetObjects() {
  KEB_TRACE(TRC_INFO, TRC_ENTER, "", "%s", "");
  for (const SmBiosType& t : kSmBiosTypes) {
    char path[64];
    std::snprintf(path, sizeof path, kSmBiosPathFormat, t.type, 0);  // only instance 0
    if (void* data = SmBiosDataLoad(path)) IndexItemAdd(static_cast<unsigned>(t.id), 1, data);
  }
  KEB_TRACE(TRC_INFO, TRC_LEAVE, "", "%s", "");
}
