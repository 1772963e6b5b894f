// Service answers of the simulated BIOS. Each service reads its parameters
// from the control input and the data input, checks them as the BIOS would,
// and answers through the general status, the error code and the data output.
#include "bios.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

#include "sim_wire.h"

namespace kebsim {
namespace {

// Error codes of the NVRAM service.
enum : uint16_t {
  // Placed in errorCode together with status 1 by the NVRAM functions.
  kNvEnumNotFound = 1,
  kNvTokenNotFound = 2,
  kNvIllegalToken = 3,
  kNvMediaMissing = 4,
  kNvBufferSmall = 5,
  kNvIncomplete = 7
};

// Status 1 is the default BIOS error; "not supported" is written as status 3 with error code 0.
void Fail(BiosCall& c, uint16_t code, uint8_t status = 1) {
  c.status = status;
  c.errorCode = code;
}

// Checks only the size of the caller's output buffer. On failure the buffer is left as it was.
bool NeedOut(BiosCall& c, size_t n, uint16_t code) {
  if (c.dataOut.size() >= n) return true;
  Fail(c, code);
  return false;
}

uint16_t Param16(const BiosCall& c) { return Load<uint16_t>(&c.ctrlIn[ctl::kParam]); }

// Code 0 asks for the flash size, written at offset 2. Any other code names a service to check
// for: an absent one gives status 3, a present one succeeds. For the NVRAM service, the summed
// media image sizes are also written when there is room.
void ServeBs(Machine& m, BiosCall& c, uint32_t code) {
  if (code == 0) {  // BIOS image size
    if (!NeedOut(c, 6, 1)) return;
    Store<uint32_t>(&c.dataOut[2], static_cast<uint32_t>(m.flash.size()));
    return;
  }
  if (!m.services.count(code)) {  // service check: the service asked for is absent
    Fail(c, 0, 3);
    return;
  }
  if (code == kSigVRXNV && c.dataOut.size() >= 6) {  // NVRAM image size
    uint32_t total = 0;
    for (auto& kv : m.media) total += static_cast<uint32_t>(kv.second.image.size());
    Store<uint32_t>(&c.dataOut[2], total);
  }
}

void ServeFa(Machine& m, BiosCall& c, uint32_t code) {
  if (code != 0) return Fail(c, 0, 3);
  if (!NeedOut(c, m.flash.size(), 1)) return;  // flash archive buffer overflow
  std::copy(m.flash.begin(), m.flash.end(), c.dataOut.begin());
}

// The sector number comes from the low 16 bits of the service-code field, and bit 0 of control
// byte 9 asks for an erase first. Example: 65536 bytes of flash with 4096-byte sectors give 16
// sectors, so sector 16 fails with 0x100 and sector 3 starts at 12288. Without the erase, bytes
// past the data keep their old contents.
void ServeFu(Machine& m, BiosCall& c) {
  uint16_t sector = Load<uint16_t>(&c.ctrlIn[ctl::kServiceCode]);
  bool eraseFirst = c.ctrlIn[9] & 1;
  size_t sectors = m.flash.size() / m.sectorSize;
  if (sector >= sectors) return Fail(c, 0x100);                 // programming error: no such sector
  if (m.protectedSectors.count(sector)) return Fail(c, 0x200);  // permission failure
  if (c.dataIn.empty() || c.dataIn.size() > m.sectorSize) return Fail(c, 1);
  auto first = m.flash.begin() + static_cast<long>(size_t(sector) * m.sectorSize);
  if (eraseFirst) std::fill(first, first + m.sectorSize, 0xFF);
  std::copy(c.dataIn.begin(), c.dataIn.end(), first);
  c.changed = true;
}

void ServeNv(Machine& m, BiosCall& c, uint32_t code) {
  uint16_t param = Param16(c);
  switch (code) {
    case 1: {  // retrieve media image
      auto it = m.media.find(param);
      if (it == m.media.end()) return Fail(c, kNvMediaMissing);
      if (!NeedOut(c, it->second.image.size(), kNvBufferSmall)) return;
      std::copy(it->second.image.begin(), it->second.image.end(), c.dataOut.begin());
      return;
    }
    case 2: {  // update media image
      auto it = m.media.find(param);
      if (it == m.media.end()) return Fail(c, kNvMediaMissing);
      // The data is written from the start of the image, so a shorter input leaves the rest of the
      // image unchanged.
      if (c.dataIn.empty() || c.dataIn.size() > it->second.image.size()) return Fail(c, kNvBufferSmall);
      std::copy(c.dataIn.begin(), c.dataIn.end(), it->second.image.begin());
      c.changed = true;
      return;
    }
    case 3: {  // read token
      auto it = m.tokens.find(param);
      if (it == m.tokens.end()) return Fail(c, kNvTokenNotFound);
      Bytes v;
      if (!TokenRead(m, it->second, v)) return Fail(c, kNvIllegalToken);
      if (!NeedOut(c, 2 + v.size(), kNvBufferSmall)) return;
      std::copy(v.begin(), v.end(), c.dataOut.begin() + 2);
      return;
    }
    case 4: {  // write token
      auto it = m.tokens.find(param);
      if (it == m.tokens.end()) return Fail(c, kNvTokenNotFound);
      // The value starts at data-input offset 2; its first two bytes are skipped.
      if (c.dataIn.size() < 3) return Fail(c, kNvBufferSmall);
      const Token& t = it->second;
      Bytes v(c.dataIn.begin() + 2, c.dataIn.end());
      if (!t.byteString && t.width < 16) {
        if (v.size() < 2) return Fail(c, kNvBufferSmall);  // a bit-array value is a 16-bit word
        uint16_t value = Load<uint16_t>(v.data());
        // Example: with width 3, the value 7 is accepted but 8 is not, because 8 >> 3 is 1.
        if (value >> t.width) return Fail(c, kNvIllegalToken);  // value wider than the token
      }
      if (!TokenWrite(m, t, v.data(), v.size())) return Fail(c, kNvIllegalToken);
      c.changed = true;
      return;
    }
    case 5:  // load defaults (every media; the parameter selects nothing further)
      for (auto& kv : m.media) kv.second.image = kv.second.defaults;
      c.changed = true;
      return;
    case 7: {  // token information
      auto it = m.tokens.find(param);
      if (it == m.tokens.end()) return Fail(c, kNvTokenNotFound);
      if (!NeedOut(c, 9, kNvBufferSmall)) return;
      const Token& t = it->second;
      auto mi = m.media.find(t.media);
      // Layout: offset 2 media, 3 byte-string flag, 4 checksummed flag, 5 zero, 6 and 7 start bit,
      // 8 width.
      c.dataOut[2] = t.media;
      c.dataOut[3] = t.byteString ? 1 : 0;
      c.dataOut[4] = (mi != m.media.end() && mi->second.checksummed) ? 1 : 0;
      c.dataOut[5] = 0;
      Store<uint16_t>(&c.dataOut[6], t.startBit);
      c.dataOut[8] = t.width;
      return;
    }
    case 8: {  // checksum update; media 255 means every media
      if (param == 255) {
        for (auto& kv : m.media) FixMediaChecksum(kv.second);
      } else {
        auto it = m.media.find(param);
        if (it == m.media.end()) return Fail(c, kNvMediaMissing);
        FixMediaChecksum(it->second);
      }
      c.changed = true;
      if (c.dataOut.size() >= 6) Store<uint16_t>(&c.dataOut[2], param);
      return;
    }
    case 16: {  // get boot order
      auto it = m.bootOrders.find(param);
      if (it == m.bootOrders.end()) return Fail(c, kNvEnumNotFound);
      // Offset 2 holds the enum, offset 4 the count, then two bytes per entry from offset 6 and a
      // 0xFFFF end word. Three entries need 6 + 6 + 2 = 14 bytes.
      size_t need = 6 + 2 * it->second.size() + 2;
      if (!NeedOut(c, need, kNvBufferSmall)) return;
      Store<uint16_t>(&c.dataOut[2], param);
      Store<uint16_t>(&c.dataOut[4], static_cast<uint16_t>(it->second.size()));
      size_t at = 6;
      for (auto& p : it->second) {
        c.dataOut[at++] = p.first;
        c.dataOut[at++] = p.second;
      }
      Store<uint16_t>(&c.dataOut[at], 0xFFFF);
      return;
    }
    case 17: {  // set boot order
      if (!m.bootOrders.count(param)) return Fail(c, kNvEnumNotFound);
      BootOrder order;
      // Entries are read in pairs from data-input offset 4 up to a 0xFFFF word. A pair of two 0xFF
      // bytes reads as that word and ends the list. If no end word is found, the stored order is
      // left unchanged.
      size_t at = 4;
      bool ended = false;
      while (at + 2 <= c.dataIn.size()) {
        if (Load<uint16_t>(&c.dataIn[at]) == 0xFFFF) {
          ended = true;
          break;
        }
        order.emplace_back(c.dataIn[at], c.dataIn[at + 1]);
        at += 2;
      }
      if (!ended) return Fail(c, kNvIncomplete);
      m.bootOrders[param] = order;
      c.changed = true;
      return;
    }
    case 18:  // NVE table
      if (m.nveTable.empty()) return Fail(c, kNvIncomplete);
      if (!NeedOut(c, m.nveTable.size(), kNvBufferSmall)) return;
      std::copy(m.nveTable.begin(), m.nveTable.end(), c.dataOut.begin());
      return;
    default:
      return Fail(c, 0, 3);
  }
}

void ServeQd(Machine& m, BiosCall& c, uint32_t code) {
  if (code == 0) {
    if (!NeedOut(c, 10, 1)) return;
    std::copy(m.dormixDevice.begin(), m.dormixDevice.end(), c.dataOut.begin());
    return;
  }
  // Codes 1 and 2 use interval 1, codes 3 and 4 use interval 2, and so on. Odd codes read and even
  // codes write.
  unsigned index = (code + 1) / 2;
  auto it = m.intervals.find(index);
  // The functions of an index beyond the BIOS's list do not exist: "not supported".
  if (it == m.intervals.end()) return Fail(c, 0, 3);
  if (code % 2) {  // read interval
    if (!NeedOut(c, 9, 1)) return;
    Store<uint16_t>(&c.dataOut[0], 9);
    std::copy(it->second.begin(), it->second.end(), c.dataOut.begin() + 2);
    return;
  }
  // A write must start with the length word 9; bytes 2 to 8 then replace the start of the
  // interval.
  if (c.dataIn.size() < 9 || Load<uint16_t>(c.dataIn.data()) != 9) return Fail(c, 1);
  std::copy(c.dataIn.begin() + 2, c.dataIn.begin() + 9, it->second.begin());
  c.changed = true;
}

void ServeOd(Machine& m, BiosCall& c, uint32_t code) {
  // The first four bytes of the parameter field must be the text "PcId"; any other text fails with
  // code 1 before the function code is looked at.
  if (std::memcmp(&c.ctrlIn[ctl::kParam], "PcId", 4) != 0) return Fail(c, 1);
  switch (code) {
    case 0:
      if (!NeedOut(c, 10, 1)) return;
      Store<uint32_t>(&c.dataOut[2], m.oemTmpSize);
      Store<uint32_t>(&c.dataOut[6], static_cast<uint32_t>(m.oemData.size()));
      return;
    case 1:
      // Copies exactly as many bytes as the output buffer holds, starting at the beginning of the
      // stored data.
      if (c.dataOut.size() > m.oemData.size()) return Fail(c, 1);
      std::copy(m.oemData.begin(), m.oemData.begin() + static_cast<long>(c.dataOut.size()), c.dataOut.begin());
      return;
    case 2:
      if (c.dataIn.size() > m.oemMax) return Fail(c, 1);
      // Example: an oemTmpSize of 1024 needs an output buffer of at least 1280 bytes. The input
      // then replaces the whole stored data.
      if (c.dataOut.size() < size_t(m.oemTmpSize) + 256) return Fail(c, 2);  // too little working space
      m.oemData = c.dataIn;
      c.changed = true;
      return;
    default:
      return Fail(c, 0, 3);
  }
}

void ServeFi(Machine& m, BiosCall& c, uint32_t code) {
  if (code != 0) return Fail(c, 0, 3);
  if (!NeedOut(c, 268, 1)) return;
  Store<uint16_t>(&c.dataOut[2], m.flashInfoCount);
  std::copy(m.flashInfo.begin(), m.flashInfo.end(), c.dataOut.begin() + 4);
}

void ServeAc(Machine& m, BiosCall& c, uint32_t code) {
  if (code != 0) return Fail(c, 0, 3);
  if (!NeedOut(c, 4, 1)) return;
  Store<uint16_t>(&c.dataOut[2], m.txtStatus);
}

}  // namespace

std::string ServiceName(uint32_t sig) {
  // A signature gets "VRX" and two letters only when its upper 16 bits are 0x5A58 and both low
  // bytes are uppercase letters, the higher of those bytes first. Anything else is printed as
  // eight hex digits.
  if ((sig >> 16) == 0x5A58 && std::isupper(int((sig >> 8) & 0xFF)) && std::isupper(int(sig & 0xFF))) {
    return std::string("VRX") + char((sig >> 8) & 0xFF) + char(sig & 0xFF);
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", sig);
  return buf;
}

void ServeBios(Machine& m, BiosCall& c) {
  uint32_t sig = Load<uint32_t>(&c.ctrlIn[ctl::kSignature]);
  uint32_t code = Load<uint32_t>(&c.ctrlIn[ctl::kServiceCode]);
  c.signatureOut = sig;
  // Status and error code are reset before dispatch, so a service that returns without calling
  // Fail reports success.
  c.status = 0;
  c.errorCode = 0;
  // A signature not registered with the machine is "not supported", even when a case below would
  // handle it.
  if (!m.services.count(sig)) return Fail(c, 0, 3);
  switch (sig) {
    case kSigVRXBS:
      return ServeBs(m, c, code);
    case kSigVRXFA:
      return ServeFa(m, c, code);
    case kSigVRXFU:
      return ServeFu(m, c);
    case kSigVRXNV:
      return ServeNv(m, c, code);
    case kSigVRXQD:
      return ServeQd(m, c, code);
    case kSigVRXOD:
      return ServeOd(m, c, code);
    case kSigVRXFI:
      return ServeFi(m, c, code);
    case kSigVRXAC:
      return ServeAc(m, c, code);
    case kSigVRXCC:
      return;  // present, without functions of its own here
    default:
      return Fail(c, 0, 3);
  }
}

}  // namespace kebsim
