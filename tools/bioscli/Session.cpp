#include "Session.h"

#include <dlfcn.h>

#include "Errors.h"

ServiceFailure::ServiceFailure(const std::string& function, uint16_t errorCode, uint32_t signature)
    : Failure(function + " failed with error code " + std::to_string(errorCode) +
              (signature ? std::string(": ") + BapiSpecificErrorCode2Str(signature, errorCode) : std::string())),
      function_(function),
      errorCode_(errorCode),
      statusText_(signature ? BapiSpecificErrorCode2Str(signature, errorCode) : "") {}

void CheckService(BOOL ok, const char* function, const USHORT& errorCode, uint32_t signature) {
  if (!ok) throw ServiceFailure(function, errorCode, signature);
}

bool Session::InitBiosApi() {
  if (biosApiInit_ < 0) biosApiInit_ = Init() ? 1 : 0;
  return biosApiInit_ == 1;
}

namespace {

template <class F>
F Symbol(void* handle, const char* name) {
  void* p = dlsym(handle, name);
  if (!p) throw Failure(std::string("keldata: ") + KELDATA_SONAME + " does not export " + name);
  return reinterpret_cast<F>(p);
}

}  // namespace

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
  if (dataInit_ < 0) dataInit_ = Data().Init() ? 1 : 0;
  return dataInit_ == 1;
}

std::string Session::InitNotes() const {
  std::string notes;
  if (biosApiInit_ == 0)
    notes = "kelbapi's Init had failed: \"/dev/kebbapi\" could not be used; the reason is in its trace (kelbapi.ini)";
  if (dataInit_ == 0) notes += std::string(notes.empty() ? "" : "; ") + "keldata's Init had failed";
  return notes;
}
