#include "Session.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "ArdoTrace.h"
#include "Errors.h"

namespace bioscli {

namespace {

constexpr char kBiosApiDevice[] = "/dev/kebbapi";
constexpr char kDataDevice[] = "/dev/kebdata";
constexpr char kBiosApiSoname[] = "kelbapi.so.1.4.0";

}  // namespace

std::string ErrorCodeText(uint32_t signature, uint16_t errorCode) {
  if (signature != kLibraryStatus) return BapiSpecificErrorCode2Str(signature, errorCode);
  if (errorCode == 1) return "general failure (the request failed, or the BIOS answered with an error)";
  return "driver status " + std::to_string(errorCode);
}

ServiceFailure::ServiceFailure(const std::string& function, uint16_t errorCode, uint32_t signature)
    : Failure(function + " failed with error code " + std::to_string(errorCode) + ": " +
              ErrorCodeText(signature, errorCode)),
      function_(function),
      errorCode_(errorCode),
      statusText_(ErrorCodeText(signature, errorCode)) {}

void CheckService(BOOL ok, const char* function, const USHORT& errorCode, uint32_t signature) {
  if (!ok) throw ServiceFailure(function, errorCode, signature);
}

namespace {

// Init may print the trace's "TRACE OUTPUT ENABLED" report on standard output,
// where bioscli keeps its own report alone (with --json one JSON document):
// while Init runs, standard output is standard error.
BOOL InitWithStdoutOnStderr(BOOL (*init)()) {
  std::fflush(stdout);
  const int saved = fcntl(1, F_DUPFD_CLOEXEC, 3);
  if (saved >= 0) dup2(2, 1);
  const BOOL ok = init();
  std::fflush(stdout);
  if (saved >= 0) {
    dup2(saved, 1);
    close(saved);
  }
  return ok;
}

// The trace object of a loaded library (both export g_trc), or null.
const CArdoTrace* LibraryTrace(void* handle) {
  return handle ? static_cast<const CArdoTrace*>(dlsym(handle, "g_trc")) : nullptr;
}

// Why a library's Init failed, as far as bioscli can tell: the system's reason
// when the device cannot be opened ("/dev/kebbapi: No such file or
// directory"); and the library's trace file when its trace is on.
std::string InitFailureReason(const char* device, const CArdoTrace* trace) {
  std::string reason;
  const int fd = open(device, O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    reason = std::string(device) + ": " + std::strerror(errno);
  } else {
    close(fd);
    reason = std::string(device) + " opens, but the library could not start on it";
  }
  if (trace && trace->IsEnabled()) reason += " (its trace: " + std::string(trace->FilePath()) + ")";
  return reason;
}

template <class F>
F Symbol(void* handle, const char* name) {
  void* p = dlsym(handle, name);
  if (!p) throw Failure(std::string("keldata: ") + KELDATA_SONAME + " does not export " + name);
  return reinterpret_cast<F>(p);
}

}  // namespace

bool Session::InitBiosApi() {
  if (biosApiInit_ < 0) {
    biosApiInit_ = InitWithStdoutOnStderr(Init) ? 1 : 0;
    if (!biosApiInit_) {
      // kelbapi is linked in; a handle of its own reaches its trace object.
      void* self = dlopen(kBiosApiSoname, RTLD_NOW | RTLD_NOLOAD);
      biosApiReason_ = InitFailureReason(kBiosApiDevice, LibraryTrace(self));
      if (self) dlclose(self);
    }
  }
  return biosApiInit_ == 1;
}

const DataLibrary& Session::Data() {
  if (!dataHandle_) {
    void* handle = dlopen(KELDATA_SONAME, RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw Failure(std::string("keldata: cannot load the library: ") + dlerror());
    DataLibrary d;
    d.Init = Symbol<PFN_KELDATA_INIT>(handle, "Init");
    d.LinkData = Symbol<PFN_KELDATA_LINKDATA>(handle, "LinkData");
    d.GetEFSegmentPtr = Symbol<PFN_KELDATA_GETEFSEGMENTPTR>(handle, "GetEFSegmentPtr");
    d.VersionsGet = Symbol<PFN_KELDATA_VERSIONSGET>(handle, "VersionsGet");
    data_ = d;
    dataHandle_ = handle;  // stays loaded until the process ends, as the pointers it hands out
  }
  return data_;
}

bool Session::InitData() {
  if (dataInit_ < 0) {
    dataInit_ = InitWithStdoutOnStderr(Data().Init) ? 1 : 0;
    if (!dataInit_) dataReason_ = DataDeviceReason();
  }
  return dataInit_ == 1;
}

std::string Session::DataDeviceReason() { return InitFailureReason(kDataDevice, LibraryTrace(dataHandle_)); }

std::string Session::InitNotes() const {
  std::string notes;
  if (biosApiInit_ == 0) notes = "kelbapi's Init had failed: " + biosApiReason_;
  if (dataInit_ == 0) notes += std::string(notes.empty() ? "" : "; ") + "keldata's Init had failed: " + dataReason_;
  return notes;
}

}  // namespace bioscli
