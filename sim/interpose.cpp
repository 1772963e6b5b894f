// libc entry points that the simulator takes over when it is preloaded.
// Paths other than the two device nodes and the SMBIOS raw folder, and file
// descriptors other than the simulated devices, go straight to libc.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "sim_wire.h"
#include "simulator.h"

using kebsim::Device;
using kebsim::Simulator;

namespace {

template <typename F>
F Real(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// True, with errno ENOSYS, when the C library lacks a function taken over here.
template <typename F>
bool Missing(F real) {
  if (real) return false;
  errno = ENOSYS;
  return true;
}

using open_t = int (*)(const char*, int, ...);
using openat_t = int (*)(int, const char*, int, ...);
using stat_t = int (*)(const char*, struct stat*);
using fopen_t = FILE* (*)(const char*, const char*);

// The C library's open, or its large-file variant when there is one.
open_t RealOpen(bool large) {
  static open_t real = Real<open_t>("open");
  static open_t real64 = Real<open_t>("open64");
  return large && real64 ? real64 : real;
}

// The mode argument of an open-like call, present only when it may create a file.
mode_t ModeArg(int flags, va_list ap) {
  bool hasMode = (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE;
  return hasMode ? va_arg(ap, mode_t) : 0;
}

bool IsDevicePath(const char* p, Device* d) {
  if (!p) return false;
  if (strcmp(p, kebsim::kBapiDevice) == 0) return *d = Device::kBapi, true;
  if (strcmp(p, kebsim::kDataDevice) == 0) return *d = Device::kData, true;
  return false;
}

// Name behind "/proc/smbios/raw/", or null for other paths.
const char* SmbiosName(const char* p) {
  size_t n = strlen(kebsim::kSmbiosPrefix);
  if (!p || strncmp(p, kebsim::kSmbiosPrefix, n) != 0) return nullptr;
  return p + n;
}

// A simulated device is a real descriptor on /dev/null, so that every libc call
// on it stays valid; only ioctl and close are recognised by number.
int OpenDevice(Device d, int flags) {
  if (!Simulator::Get().OnOpen(d)) return -1;
  open_t real = RealOpen(false);
  if (Missing(real)) return -1;
  int fd = real("/dev/null", O_RDWR | (flags & O_CLOEXEC));
  if (fd >= 0) Simulator::Get().Track(fd, d);
  return fd;
}

// What a path stands for. Paths outside the SMBIOS raw folder are handed to
// libc as they are; a file inside it is a real file of the configured folder
// or built-in bytes.
struct Target {
  const char* original = nullptr;  // the path as the caller gave it (null stays null)
  bool smbios = false;             // it lies under the SMBIOS raw folder
  bool builtin = false;            // its content is `content`, not a file
  std::string realPath;            // the file of the configured folder standing for it
  kebsim::Bytes content;
  // What libc gets: the caller's path, or the real file standing for it.
  const char* Path() const { return smbios ? realPath.c_str() : original; }
};

// False, with errno ENOENT, for a name under the SMBIOS folder that has no file.
bool LookUp(const char* path, Target& t) {
  t.original = path;
  const char* name = SmbiosName(path);
  if (!name) return true;
  t.smbios = true;
  if (Simulator::Get().SmbiosSource(name, &t.realPath, &t.content, &t.builtin)) return true;
  errno = ENOENT;
  return false;
}

// A memory file holding built-in content, positioned at its start.
int MemoryFile(const kebsim::Bytes& content) {
  int fd = memfd_create("kebsim-smbios", MFD_CLOEXEC);
  if (fd < 0) return -1;
  size_t done = 0;
  while (done < content.size()) {
    ssize_t n = write(fd, content.data() + done, content.size() - done);
    if (n <= 0) {
      close(fd);
      errno = EIO;
      return -1;
    }
    done += size_t(n);
  }
  lseek(fd, 0, SEEK_SET);
  return fd;
}

bool ReadOnly(int flags) { return (flags & O_ACCMODE) == O_RDONLY && !(flags & (O_CREAT | O_TRUNC)); }

int OpenCommon(const char* path, int flags, mode_t mode, bool large) {
  open_t real = RealOpen(large);
  if (Missing(real)) return -1;
  Device d;
  if (IsDevicePath(path, &d)) return OpenDevice(d, flags);
  Target t;
  if (!LookUp(path, t)) return -1;
  if (t.smbios && !ReadOnly(flags)) {
    errno = EACCES;
    return -1;
  }
  return t.builtin ? MemoryFile(t.content) : real(t.Path(), flags, mode);
}

int StatCommon(const char* path, struct stat* buf, bool follow) {
  static stat_t real_stat = Real<stat_t>("stat");
  static stat_t real_lstat = Real<stat_t>("lstat");
  stat_t real = follow ? real_stat : real_lstat;
  if (Missing(real)) return -1;
  Target t;
  if (!LookUp(path, t)) return -1;
  if (!t.builtin) return real(t.Path(), buf);
  int fd = MemoryFile(t.content);
  if (fd < 0) return -1;
  int r = fstat(fd, buf);
  if (r == 0) buf->st_mode = S_IFREG | 0444;
  close(fd);
  return r;
}

FILE* FopenCommon(const char* path, const char* mode, bool large) {
  static fopen_t real_fopen = Real<fopen_t>("fopen");
  static fopen_t real_fopen64 = Real<fopen_t>("fopen64");
  fopen_t real = large && real_fopen64 ? real_fopen64 : real_fopen;
  if (Missing(real)) return nullptr;
  Target t;
  if (!LookUp(path, t)) return nullptr;
  if (t.smbios && (!mode || mode[0] != 'r' || strchr(mode, '+'))) {
    errno = EACCES;
    return nullptr;
  }
  if (!t.builtin) return real(t.Path(), mode);
  int fd = MemoryFile(t.content);
  if (fd < 0) return nullptr;
  FILE* f = fdopen(fd, mode);
  if (!f) close(fd);
  return f;
}

}  // namespace

extern "C" {

#define KEBSIM_EXPORT __attribute__((visibility("default")))

// Reads the optional mode argument behind `flags`; va_start has to stand in
// the variadic entry point itself.
#define KEBSIM_MODE_ARG(flags, mode) \
  va_list ap;                        \
  va_start(ap, flags);               \
  mode_t mode = ModeArg(flags, ap);  \
  va_end(ap)

KEBSIM_EXPORT int open(const char* path, int flags, ...) {
  KEBSIM_MODE_ARG(flags, mode);
  return OpenCommon(path, flags, mode, false);
}

KEBSIM_EXPORT int open64(const char* path, int flags, ...) {
  KEBSIM_MODE_ARG(flags, mode);
  return OpenCommon(path, flags, mode, true);
}

KEBSIM_EXPORT int __open_2(const char* path, int flags) { return OpenCommon(path, flags, 0, false); }
KEBSIM_EXPORT int __open64_2(const char* path, int flags) { return OpenCommon(path, flags, 0, true); }

static int OpenAtCommon(int dirfd, const char* path, int flags, mode_t mode, bool large) {
  static openat_t real_openat = Real<openat_t>("openat");
  static openat_t real_openat64 = Real<openat_t>("openat64");
  openat_t real = large && real_openat64 ? real_openat64 : real_openat;
  if (Missing(real)) return -1;
  // Only absolute paths can name the simulated files.
  if (path && path[0] == '/') {
    Device d;
    if (IsDevicePath(path, &d)) return OpenDevice(d, flags);
    if (SmbiosName(path)) return OpenCommon(path, flags, mode, false);
  }
  return real(dirfd, path, flags, mode);
}

KEBSIM_EXPORT int openat(int dirfd, const char* path, int flags, ...) {
  KEBSIM_MODE_ARG(flags, mode);
  return OpenAtCommon(dirfd, path, flags, mode, false);
}

KEBSIM_EXPORT int openat64(int dirfd, const char* path, int flags, ...) {
  KEBSIM_MODE_ARG(flags, mode);
  return OpenAtCommon(dirfd, path, flags, mode, true);
}

KEBSIM_EXPORT int ioctl(int fd, unsigned long request, ...) {
  va_list ap;
  va_start(ap, request);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  Device d;
  if (Simulator::Get().IsDevice(fd, &d)) return Simulator::Get().Ioctl(fd, d, request, arg);
  typedef int (*ioctl_t)(int, unsigned long, ...);
  static ioctl_t real_ioctl = Real<ioctl_t>("ioctl");
  if (Missing(real_ioctl)) return -1;
  return real_ioctl(fd, request, arg);
}

KEBSIM_EXPORT int close(int fd) {
  typedef int (*close_t)(int);
  static close_t real_close = Real<close_t>("close");
  if (Missing(real_close)) return -1;
  Simulator::Get().Forget(fd);
  return real_close(fd);
}

KEBSIM_EXPORT FILE* fopen(const char* path, const char* mode) { return FopenCommon(path, mode, false); }

KEBSIM_EXPORT FILE* fopen64(const char* path, const char* mode) { return FopenCommon(path, mode, true); }

KEBSIM_EXPORT int stat(const char* path, struct stat* buf) { return StatCommon(path, buf, true); }

KEBSIM_EXPORT int lstat(const char* path, struct stat* buf) { return StatCommon(path, buf, false); }

KEBSIM_EXPORT int stat64(const char* path, struct stat64* buf) {
  return StatCommon(path, reinterpret_cast<struct stat*>(buf), true);
}

KEBSIM_EXPORT int lstat64(const char* path, struct stat64* buf) {
  return StatCommon(path, reinterpret_cast<struct stat*>(buf), false);
}

KEBSIM_EXPORT int access(const char* path, int mode) {
  typedef int (*access_t)(const char*, int);
  static access_t real_access = Real<access_t>("access");
  if (Missing(real_access)) return -1;
  Target t;
  if (!LookUp(path, t)) return -1;
  if (!t.builtin) return real_access(t.Path(), mode);
  if (mode & (W_OK | X_OK)) {
    errno = EACCES;
    return -1;
  }
  return 0;
}

// Entry points of programs built against older C libraries.
KEBSIM_EXPORT int __xstat(int, const char* path, struct stat* buf) { return StatCommon(path, buf, true); }
KEBSIM_EXPORT int __lxstat(int, const char* path, struct stat* buf) { return StatCommon(path, buf, false); }
KEBSIM_EXPORT int __xstat64(int, const char* path, struct stat64* buf) {
  return StatCommon(path, reinterpret_cast<struct stat*>(buf), true);
}
KEBSIM_EXPORT int __lxstat64(int, const char* path, struct stat64* buf) {
  return StatCommon(path, reinterpret_cast<struct stat*>(buf), false);
}

#undef KEBSIM_MODE_ARG
#undef KEBSIM_EXPORT

}  // extern "C"
