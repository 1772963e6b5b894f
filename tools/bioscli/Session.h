// The two libraries as bioscli uses them, as any management program would:
// kelbapi linked in through its public header, keldata loaded with dlopen on
// first need (both export Init and VersionsGet, so one of them has to be
// reached through dlsym). Each library's Init runs once, when a command first
// needs that library.
#pragma once

#include <cstdint>
#include <string>

#define KELDATA_NO_PROTOTYPES
#include "keldata.h"
#include "kelbapi.h"

namespace bioscli {

// keldata's exported functions, taken from the loaded library.
struct DataLibrary {
  PFN_KELDATA_INIT Init = nullptr;
  PFN_KELDATA_LINKDATA LinkData = nullptr;
  PFN_KELDATA_GETEFSEGMENTPTR GetEFSegmentPtr = nullptr;
  PFN_KELDATA_VERSIONSGET VersionsGet = nullptr;
};

class Session {
 public:
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // kelbapi's Init (called once) and its result. A command goes on after a
  // FALSE: a service that then fails reports it, one that works is not hindered.
  bool InitBiosApi();
  // Why kelbapi's Init failed ("/dev/kebbapi: No such file or directory");
  // "" when it did not.
  const std::string& BiosApiInitReason() const { return biosApiReason_; }

  // keldata, loaded on the first call; a Failure when it cannot be loaded.
  const DataLibrary& Data();
  // keldata's Init (called once) and its result.
  bool InitData();
  // What the system says about keldata's device now (it cannot be opened, or
  // it opens and the library's trace may tell more).
  std::string DataDeviceReason();

  // What went wrong in the Init calls made so far ("" when nothing did), to
  // explain a later failure.
  std::string InitNotes() const;

 private:
  int biosApiInit_ = -1;  // -1 not called, else Init's result
  int dataInit_ = -1;
  std::string biosApiReason_;  // why Init failed
  std::string dataReason_;
  void* dataHandle_ = nullptr;
  DataLibrary data_;
};

// Stands for a service's signature where the error code is not the BIOS's own
// but the library's: its general failure 1 (a refused or failed request, or
// any error of the BIOS) or the driver's status. The BIOS's texts for the
// service would name the wrong reason ("VRXNV: ENUM not found" for a token the
// BIOS did not find).
constexpr uint32_t kLibraryStatus = 0;

// The text of an error code: the BIOS's text for the service with `signature`,
// or for kLibraryStatus the library's meaning of the code.
std::string ErrorCodeText(uint32_t signature, uint16_t errorCode);

// Throws ServiceFailure (with ErrorCodeText of the error code) unless `ok`, the
// BOOL that `function` returned. The error code is taken by reference so that
// CheckService(F(..., err), "F", err, ...) reads it after F has run, whatever
// order the arguments are evaluated in.
void CheckService(BOOL ok, const char* function, const USHORT& errorCode, uint32_t signature);

}  // namespace bioscli
