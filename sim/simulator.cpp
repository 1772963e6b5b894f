/*
 * Serves the two simulated driver devices of one process through a single Simulator. Its machine
 * comes from the built-in default, the settings file named by KEBSIM_CONFIG and an optional state
 * file. It is rebuilt when the environment-derived settings key changes or, with a state file, on
 * each device open. Ioctl routes each request to Version, DataRead or BapiCall, which read the
 * client's record, apply the first matching configured fault, write answers back and end in
 * Finish. Finish appends the log line and sets errno. Every public method except Get locks the
 * recursive mutex mu_.
 */
#include "simulator.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "bios.h"
#include "contract.h"
#include "request_log.h"
#include "settings.h"
#include "sim_wire.h"
#include "state_file.h"

namespace kebsim {
namespace {

const char* Env(const char* name) {
  const char* v = std::getenv(name);
  return (v && *v) ? v : nullptr;
}

void Warn(const std::string& text) { std::fprintf(stderr, "kebsim: %s\n", text.c_str()); }

const char* DeviceName(Device d) { return d == Device::kBapi ? kBapiDevice : kDataDevice; }
// These device names are the ones used by the settings' missing list and by version fault targets.
const char* DeviceKey(Device d) { return d == Device::kBapi ? "kebbapi" : "kebdata"; }

// Length bounds that BapiCall enforces: control buffers from 16 bytes to 64 KiB, data buffers up
// to 64 MiB.
constexpr uint32_t kMaxCtrl = 0x10000;
constexpr uint32_t kMaxData = 64u << 20;
constexpr uint32_t kMinCtrl = 16;

}  // namespace

// Joins the settings path and full content with the state and log variables, each after a newline,
// so editing the file or changing any variable makes Reload rebuild; an unreadable file adds only
// its path.
std::string SettingsKey() {
  std::string key;
  const char* cfg = Env("KEBSIM_CONFIG");
  if (cfg) {
    std::ifstream in(cfg, std::ios::binary);
    std::stringstream ss;
    if (in) ss << in.rdbuf();
    key = std::string(cfg) + "\n" + ss.str();
  }
  for (const char* v : {"KEBSIM_STATE", "KEBSIM_LOG"}) {
    key += "\n";
    if (Env(v)) key += Env(v);
  }
  return key;
}

Simulator& Simulator::Get() {
  // Never destroyed: interposed calls may still arrive while the process exits.
  static Simulator* s = new Simulator;
  return *s;
}

bool Simulator::Reload(bool forDevice) {
  std::string key = SettingsKey();
  // Same settings, no state file: keep the machine of this process as it is.
  // With a state file every device open re-reads what other processes wrote.
  if (loaded_ && key == key_ && (!forDevice || m_.stateFile.empty())) return !bad_;
  // Reached on a first load, on a changed key, or on a device open with a state file; a bad result
  // is kept in bad_, so both devices keep failing until the key changes.
  key_ = key;
  loaded_ = true;
  bad_ = false;
  // Built in a local and moved in only at the end; a failing settings file leaves m_ as the plain
  // default instead.
  Machine m = DefaultMachine();
  std::string error;
  if (const char* cfg = Env("KEBSIM_CONFIG")) {
    if (!ApplySettingsFile(cfg, m, error)) {
      Warn(error + " (both devices fail to open)");
      bad_ = true;
      m_ = DefaultMachine();
      return false;
    }
  }
  // These variables override the file's state_file and log_file lines.
  if (const char* st = Env("KEBSIM_STATE")) m.stateFile = st;
  if (const char* lg = Env("KEBSIM_LOG")) m.logFile = lg;
  if (!m.stateFile.empty()) {
    std::string warning;
    LoadState(m.stateFile, m, warning);
    if (!warning.empty()) Warn(warning);
  }
  m_ = std::move(m);
  return true;
}

bool Simulator::OnOpen(Device d) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  // Reloads first so that the missing list checked next is current.
  if (!Reload(true)) {
    errno = EINVAL;
    return false;
  }
  if (m_.missing.count(DeviceKey(d))) {
    errno = ENOENT;
    return false;
  }
  return true;
}

void Simulator::Track(int fd, Device d) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  fds_[fd] = d;
}

bool Simulator::IsDevice(int fd, Device* d) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  auto it = fds_.find(fd);
  if (it == fds_.end()) return false;
  *d = it->second;
  return true;
}

void Simulator::Forget(int fd) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  fds_.erase(fd);
}

// Takes the first fault, in settings order, whose target equals either name and whose count is not
// spent; a positive count drops by one, a negative one never runs out. The pointer lasts only
// until Reload replaces m_.
const Fault* Simulator::TakeFault(const std::string& a, const std::string& b) {
  if (m_.faults.empty()) return nullptr;
  for (Fault& f : m_.faults) {
    if (f.remaining == 0 || (f.target != a && f.target != b)) continue;
    if (f.remaining > 0) --f.remaining;
    return &f;
  }
  return nullptr;
}

void Simulator::Save() {
  if (m_.stateFile.empty()) return;
  std::string error;
  if (!SaveState(m_.stateFile, m_, error)) Warn(error);
}

int Simulator::Ioctl(int fd, Device d, unsigned long request, void* arg) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  (void)fd;
  // The version request works on both devices, each other request only on its own; anything else
  // is logged and fails with ENOTTY.
  if (request == kIoctlGetVersion) return Version(d, arg);
  if (d == Device::kBapi && request == kIoctlBapiCall) return BapiCall(arg);
  if (d == Device::kData && request == kIoctlBiosDataRead) return DataRead(arg);
  JsonLine log(!m_.logFile.empty());
  log.Str("device", DeviceName(d)).Num("request", static_cast<long long>(request));
  return Finish(log, -1, ENOTTY);
}

int Simulator::Finish(JsonLine& log, int result, int err) {
  AppendLog(m_.logFile, log.Num("result", result).Num("errno", err).Done());
  // Set after the log write, since file I/O may change errno.
  errno = err;
  return result;
}

int Simulator::Version(Device d, void* arg) {
  JsonLine log(!m_.logFile.empty());
  log.Str("device", DeviceName(d)).Num("request", kIoctlGetVersion);
  // The target looks like "kebdata.version"; the fault's count is used up even when arg is null.
  const Fault* f = TakeFault(std::string(DeviceKey(d)) + ".version", "");
  // The record starts with a 16-bit status, which must be zero on entry, followed by the 32-bit
  // version at offset 2.
  if (!arg) return Finish(log, -1, EFAULT);
  if (f && f->errnoValue >= 0) return Finish(log, -1, f->errnoValue);
  // The record is cleared by the client; the request has no status to refuse with.
  if (Load<uint16_t>(static_cast<uint8_t*>(arg)) != 0) {
    log.Str("refused", "usStatus not zero on entry");
    return Finish(log, -1, EINVAL);
  }
  uint32_t v = d == Device::kBapi ? m_.driverVersion : m_.dataDriverVersion;
  Store<uint32_t>(static_cast<uint8_t*>(arg) + 2, v);
  log.Num("version", v);
  return Finish(log, 0, 0);
}

int Simulator::DataRead(void* arg) {
  JsonLine log(!m_.logFile.empty());
  log.Str("device", kDataDevice).Num("request", kIoctlBiosDataRead);
  if (!arg) return Finish(log, -1, EFAULT);
  uint8_t* r = static_cast<uint8_t*>(arg);
  // Record: 64-bit destination address at 0, BIOS address at 8, size at 12, 16-bit status at 16.
  uint64_t data = Load<uint64_t>(r);
  uint32_t addr = Load<uint32_t>(r + 8), size = Load<uint32_t>(r + 12);
  uint16_t entryStatus = Load<uint16_t>(r + 16);
  log.Num("address", addr).Num("size", size).Num("status_sent", entryStatus);
  const Fault* f = TakeFault("kebdata.read", "");
  uint16_t status = 0;
  // Checked in this order: errno fault, driver-status fault, null destination with a nonzero size,
  // nonzero entry status, range; the second, fourth and fifth cases still return 0 with the status
  // in the record.
  if (f && f->errnoValue >= 0) return Finish(log, -1, f->errnoValue);
  if (f && f->drvStatus >= 0) {
    status = static_cast<uint16_t>(f->drvStatus);
  } else if (data == 0 && size != 0) {
    return Finish(log, -1, EFAULT);
  } else if (entryStatus != 0) {
    // The record is cleared by the client before the request.
    status = static_cast<uint16_t>(kDrvStatusBadParam);
    log.Str("refused", "usStatus not zero on entry");
  } else if (addr < kAreaBase || uint64_t(addr) + size > uint64_t(kAreaBase) + kAreaSize) {
    status = static_cast<uint16_t>(kDrvStatusBadParam);
  } else if (size) {
    std::memcpy(reinterpret_cast<void*>(static_cast<uintptr_t>(data)), &m_.biosArea[addr - kAreaBase], size);
  }
  Store<uint16_t>(r + 16, status);
  log.Num("status", status);
  return Finish(log, 0, 0);
}

namespace {

// A buffer address of the 56-byte record: the client's own, writable memory.
uint8_t* Pointer(const uint8_t* r, size_t at) {
  return reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(Load<uint64_t>(r + at)));
}

// The request as the client sent it.
WireRequest ReadRecord(const uint8_t* r) {
  auto buffer = [&](size_t ptr, size_t len) {
    WireBuffer b;
    b.p = Pointer(r, ptr);
    b.length = Load<uint32_t>(r + len);
    return b;
  };
  WireRequest rq;
  rq.ctrlIn = buffer(rec::kCtrlIn, rec::kCtrlInLen);
  rq.ctrlOut = buffer(rec::kCtrlOut, rec::kCtrlOutLen);
  rq.dataIn = buffer(rec::kDataIn, rec::kDataInLen);
  rq.dataOut = buffer(rec::kDataOut, rec::kDataOutLen);
  rq.useMap = Load<uint32_t>(r + rec::kUseMap);
  return rq;
}

// Everything the client sent, before the driver or the BIOS touch anything.
void LogRequest(JsonLine& log, const WireRequest& rq) {
  const uint8_t* in = rq.ctrlIn.p;
  const uint8_t* out = rq.ctrlOut.p;
  uint32_t sig = Load<uint32_t>(in + ctl::kSignature);
  log.Num("alloc_in", Load<uint16_t>(in + ctl::kAllocLen))
      .Num("alloc_out", Load<uint16_t>(out + ctl::kAllocLen))
      .Num("signature", sig)
      .Str("service", log.Enabled() ? ServiceName(sig) : std::string())
      .Num("code", Load<uint32_t>(in + ctl::kServiceCode))
      .Num("ctrl_out_signature", Load<uint32_t>(out + ctl::kSignature))
      .Hex("ctrl_in", in, rq.ctrlIn.length)
      .Hex("ctrl_out_header", out, ctl::kHeaderSize);
  if (rq.dataIn.p && rq.dataIn.length) log.Hex("data_in", rq.dataIn.p, rq.dataIn.length);
  if (rq.dataOut.p && rq.dataOut.length) {
    if (rq.dataOut.length >= 2) log.Num("data_out_word", Load<uint16_t>(rq.dataOut.p));
    log.Hex("data_out_sent", rq.dataOut.p, rq.dataOut.length);
  }
}

}  // namespace

int Simulator::BapiCall(void* arg) {
  JsonLine log(!m_.logFile.empty());
  log.Str("device", kBapiDevice).Num("request", kIoctlBapiCall);
  auto finish = [&](int result, int err) { return Finish(log, result, err); };
  if (!arg) return finish(-1, EFAULT);
  uint8_t* r = static_cast<uint8_t*>(arg);
  WireRequest rq = ReadRecord(r);
  log.Num("ctrl_in_length", rq.ctrlIn.length)
      .Num("ctrl_out_length", rq.ctrlOut.length)
      .Num("data_in_length", rq.dataIn.length)
      .Num("data_out_length", rq.dataOut.length)
      .Num("use_map", rq.useMap);
  // Structural checks the driver makes before it copies anything.
  if (!rq.ctrlIn.p || !rq.ctrlOut.p) return finish(-1, EFAULT);
  // Lengths outside kMinCtrl..kMaxCtrl, or data above kMaxData, give EINVAL before anything is
  // logged from the buffers.
  if (rq.ctrlIn.length < kMinCtrl || rq.ctrlOut.length < kMinCtrl || rq.ctrlIn.length > kMaxCtrl ||
      rq.ctrlOut.length > kMaxCtrl || rq.dataIn.length > kMaxData || rq.dataOut.length > kMaxData)
    return finish(-1, EINVAL);
  LogRequest(log, rq);

  uint32_t sig = Load<uint32_t>(rq.ctrlIn.p + ctl::kSignature);
  uint32_t code = Load<uint32_t>(rq.ctrlIn.p + ctl::kServiceCode);
  const Fault* f = nullptr;
  // Tries "<service>.<code>" and the bare service name together, for example "S.3" and "S";
  // whichever fault comes first in the settings wins, not the more specific one.
  if (!m_.faults.empty()) {
    std::string name = ServiceName(sig);
    f = TakeFault(name + "." + std::to_string(code), name);
  }
  if (f && f->errnoValue >= 0) return finish(-1, f->errnoValue);
  // A request that breaks its service's contract never reaches the BIOS.
  std::string refusal = RequestRefusal(rq);
  // From here the ioctl returns 0; the outcome is the driver status in the record and, where
  // written, the control output.
  uint32_t drvStatus = 0;
  if (!refusal.empty()) {
    drvStatus = kDrvStatusBadParam;
    log.Str("refused", refusal);
  } else if (f && f->drvStatus >= 0) {
    // Writes only the control output fields that the fault sets; the BIOS is not called.
    drvStatus = static_cast<uint32_t>(f->drvStatus);
    // A failing driver may still leave something in the control output.
    uint8_t* ctrlOut = Pointer(r, rec::kCtrlOut);
    if (f->signature >= 0) Store<uint32_t>(ctrlOut + ctl::kSignature, static_cast<uint32_t>(f->signature));
    if (f->biosStatus >= 0) ctrlOut[ctl::kStatus] = static_cast<uint8_t>(f->biosStatus);
    if (f->errorCode >= 0) Store<uint16_t>(ctrlOut + ctl::kErrorCode, static_cast<uint16_t>(f->errorCode));
  } else {
    uint8_t* ctrlOut = Pointer(r, rec::kCtrlOut);
    uint8_t* dataOut = Pointer(r, rec::kDataOut);
    BiosCall call;
    call.ctrlIn.assign(rq.ctrlIn.p, rq.ctrlIn.p + rq.ctrlIn.length);
    if (rq.dataIn.p) call.dataIn.assign(rq.dataIn.p, rq.dataIn.p + rq.dataIn.length);
    if (dataOut) call.dataOut.assign(dataOut, dataOut + rq.dataOut.length);
    // Answers without ServeBios, echoing the request's signature; the data output stays as the
    // client sent it.
    if (f && f->biosStatus > 0) {
      call.signatureOut = sig;  // the BIOS refuses without doing anything
      call.status = static_cast<uint8_t>(f->biosStatus);
      call.errorCode = static_cast<uint16_t>(f->errorCode > 0 ? f->errorCode : 0);
    } else {
      ServeBios(m_, call);
      if (f) {  // bytes the fault puts into the answer, within the data output
        // Clipped to the data output: 8 bytes at offset 4 of a 10-byte buffer write only 6.
        for (size_t i = 0; i < f->data.size() && f->dataAt + i < call.dataOut.size(); ++i)
          call.dataOut[f->dataAt + i] = f->data[i];
      }
      if (dataOut) std::memcpy(dataOut, call.dataOut.data(), rq.dataOut.length);
      // Saved before the overrides below, which only alter the reply.
      if (call.changed) Save();
      // A BIOS that did its work and still reports something.
      if (f && f->biosStatus == 0) call.status = 0;
      if (f && f->errorCode >= 0) call.errorCode = static_cast<uint16_t>(f->errorCode);
    }
    if (f && f->signature >= 0) call.signatureOut = static_cast<uint32_t>(f->signature);
    Store<uint32_t>(ctrlOut + ctl::kSignature, call.signatureOut);
    ctrlOut[ctl::kStatus] = call.status;
    Store<uint16_t>(ctrlOut + ctl::kErrorCode, call.errorCode);
    log.Num("bios_status", call.status).Num("error_code", call.errorCode).Num("returned_signature", call.signatureOut);
  }
  Store<uint32_t>(r + rec::kDrvStatus, drvStatus);
  log.Num("drv_status", drvStatus);
  return finish(0, 0);
}

bool Simulator::SmbiosSource(const std::string& name, std::string* realPath, Bytes* content, bool* builtin) {
  std::lock_guard<std::recursive_mutex> lock(mu_);
  // Refuses names that could leave the folder.
  if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") return false;
  // Reload(false) keeps the current machine unless the key changed.
  if (!Reload(false)) return false;
  // A configured smbios_dir wins over built-in entries, and its path is returned without checking
  // that the file exists.
  if (!m_.smbiosDir.empty()) {
    *realPath = m_.smbiosDir + "/" + name;
    *builtin = false;
    return true;
  }
  auto it = m_.smbios.find(name);
  if (it == m_.smbios.end()) return false;
  *content = it->second;
  *builtin = true;
  return true;
}

}  // namespace kebsim
