// The simulator answers as a driver would: malformed requests fail cleanly,
// writes persist across processes, faults and the request log work, and the
// SMBIOS files and the BIOS area are served.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cerrno>
#include <fstream>

#include "sim_raw.h"
#include "SimSandbox.h"

using namespace simtest;

namespace {

// Opens the request device read-write; a negative descriptor is left for each caller to check.
int OpenBapi() { return open("/dev/kebbapi", O_RDWR); }

// Reads a token with service code 3 of the kNV signature, the token number in the parameter, and a
// 4-byte data output whose length word is 4. The value comes back in data output bytes 2-3 and the
// BIOS status in control output byte 10.
uint16_t ReadToken(int fd, uint16_t token, uint8_t* status = nullptr) {
  RawCall c(kNV, 3, token);
  c.dataOut = RawCall::WithLength(4);
  // EXPECT rather than ASSERT, because gtest's fatal assertions only compile in functions
  // returning void. A failed request still returns whatever the buffer holds, so callers that care
  // pass status.
  EXPECT_EQ(0, c.Issue(fd));
  if (status) *status = c.Status();
  uint16_t v;
  std::memcpy(&v, &c.dataOut[2], 2);
  return v;
}

TEST(SimRecord, MalformedRecordsFailLikeADriver) {
  Sandbox box;
  int fd = OpenBapi();
  ASSERT_GE(fd, 0);
  // A null record fails with EFAULT before any field is read, and the unknown request number
  // 0x4299 fails with ENOTTY.
  EXPECT_EQ(-1, ioctl(fd, 0x4209, nullptr));
  EXPECT_EQ(EFAULT, errno);
  EXPECT_EQ(-1, ioctl(fd, 0x4299, nullptr));
  EXPECT_EQ(ENOTTY, errno);

  // Each case spoils one field of a valid record. result and err apply when the call fails, and
  // drvStatus applies when it returns 0.
  struct Case {
    const char* name;
    void (*spoil)(RawCall&);
    int result, err;
    uint32_t drvStatus;
  };
  // Record offsets used below: control input pointer at 0 and length at 8, control output pointer
  // at 12, data output pointer at 36 and length at 44, map mode at 48. Faults in the record itself
  // fail the call through errno. A mismatched data pointer and length, or an unknown map mode,
  // return 0 with driver status 26.
  const Case cases[] = {
      {"null control in", [](RawCall& c) { std::memset(c.record, 0, 8); }, -1, EFAULT, 0},
      {"null control out", [](RawCall& c) { std::memset(c.record + 12, 0, 8); }, -1, EFAULT, 0},
      {"control too short",
       [](RawCall& c) {
         // 8 bytes is far below the 1024-byte control input, so the call fails with EINVAL.
         uint32_t l = 8;
         std::memcpy(c.record + 8, &l, 4);
       },
       -1, EINVAL, 0},
      {"huge data length",
       [](RawCall& c) {
         // The largest possible length against a 4-byte buffer fails with EINVAL.
         uint32_t l = 0xFFFFFFFF;
         std::memcpy(c.record + 44, &l, 4);
       },
       -1, EINVAL, 0},
      {"data pointer without length",
       [](RawCall& c) {
         // The pointer is kept and only the length is zeroed; this is reported through driver
         // status 26, not errno.
         uint32_t l = 0;
         std::memcpy(c.record + 44, &l, 4);
       },
       0, 0, 26},
      {"length without data pointer", [](RawCall& c) { std::memset(c.record + 36, 0, 8); }, 0, 0, 26},
      {"unknown map mode",
       [](RawCall& c) {
         // The accepted requests use map modes 0 and 1 only; 7 yields status 26.
         uint32_t m = 7;
         std::memcpy(c.record + 48, &m, 4);
       },
       0, 0, 26},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RawCall c(kNV, 3, 0x10);
    c.dataOut = RawCall::WithLength(4);
    // Fill is called here and ioctl directly below, because Issue would call Fill again and
    // overwrite the spoiled fields.
    c.Fill();
    k.spoil(c);
    // Cleared so a leftover errno from an earlier case cannot satisfy the check.
    errno = 0;
    EXPECT_EQ(k.result, ioctl(fd, 0x4209, c.record));
    if (k.result < 0) {
      EXPECT_EQ(k.err, errno);
    } else {
      // The driver status is written back into the record at offset 52.
      EXPECT_EQ(k.drvStatus, c.DrvStatus());
    }
  }
  close(fd);
}

// Well-formed requests of a few services, each one field away from a request
// the driver refuses.
RawCall TokenRead() {
  // The data output must carry length word 4. A data input or a map gets the read refused, while a
  // 10-byte output is accepted.
  RawCall c(kNV, 3, 0x10);
  c.dataOut = RawCall::WithLength(4);
  return c;
}
RawCall TokenWrite() {
  // Writes value 3 to token 0x10: length word 8, the value in bytes 2-3, and bytes 4-7 zero.
  RawCall c(kNV, 4, 0x10);
  c.dataIn = {8, 0, 3, 0, 0, 0, 0, 0};
  return c;
}
RawCall ImageRetrieval() {
  // Needs map mode 1 and a 6-byte data input with its length word. The 65536-byte output may also
  // be left empty.
  RawCall c(kFA, 0);
  c.dataIn = RawCall::WithLength(6);
  c.dataOut.assign(65536, 0);
  c.useMap = 1;
  return c;
}
RawCall BootOrderWrite() {
  // The control input's allocated length counts the data input too: 1024 + 10 = 1034. The list
  // holds word 1 at offset 2, then entries 0x0707 and 0x0808, and ends with 0xFFFF.
  RawCall c(kNV, 17, 0, 1024 + 10);
  c.dataIn = {10, 0, 1, 0, 7, 7, 8, 8, 0xFF, 0xFF};
  c.dataOut.assign(6, 0);
  return c;
}
RawCall NveTable() {
  // Here the allocated length adds the 12-byte data output, giving 1036, and that output must stay
  // fully cleared with no length word.
  RawCall c(kNV, 18, 0, 1024 + 12);
  c.dataOut.assign(12, 0);
  c.ctrlIn[10] = 0;  // no parameter
  return c;
}
RawCall IntervalWrite() {
  // Each length grows by its data buffer: input 1024 + 9 = 1033 for the 9-byte record, output 1024
  // + 6 = 1030 for the reply.
  RawCall c(kQD, 2, 0, 1033, 1030);
  c.dataIn = {9, 0, 1, 2, 3, 4, 5, 6, 7};
  c.dataOut = RawCall::WithLength(6);
  return c;
}
RawCall FlashInfo() {
  RawCall c(kFI, 0);
  // Input and output are 268 bytes each. The output is prefilled with 0xCC rather than cleared and
  // is still accepted, while 264 bytes is refused.
  c.dataIn = RawCall::WithLength(268);
  c.dataIn[2] = 0x11;  // the first parameter
  c.dataOut.assign(268, 0xCC);
  return c;
}
RawCall OemInfo() {
  RawCall c(kOD, 0);
  // The parameter area is exactly bytes 10-13; any byte at 14 is refused.
  std::memcpy(&c.ctrlIn[10], "PcId", 4);
  c.dataOut = RawCall::WithLength(10);
  return c;
}
RawCall Checksum() {
  // Sent with no data buffers. A data output is also accepted at 6 bytes and refused at 4.
  RawCall c(kNV, 8, 255);
  return c;
}
RawCall SectorUpdate() {
  // The code is stored little-endian at control input bytes 6-9, so its top byte 0x01 lands at
  // byte 9. Values 0 and 1 are accepted there, and 2 is refused.
  RawCall c(kFU, 0x01000003);  // sector 3, erase first
  c.dataIn.assign(16, 0xAA);
  c.dataOut = RawCall::WithLength(6);
  c.useMap = 1;
  return c;
}

// Writes v in host byte order at offset at; callers keep at + sizeof v within b.
template <typename T>
void Put(std::vector<uint8_t>& b, size_t at, T v) {
  std::memcpy(&b[at], &v, sizeof v);
}

TEST(SimContract, RequestsThatBreakTheirServicesContractAreRefused) {
  struct Case {
    const char* name;
    RawCall (*make)();
    void (*spoil)(RawCall&);
    const char* why;  // part of the logged reason
  };
  const Case cases[] = {
      {"control input 1023 bytes", TokenRead, [](RawCall& c) { c.ctrlIn.resize(1023); }, "ulCtrlInLength 1023"},
      {"control output 2048 bytes", TokenRead, [](RawCall& c) { c.ctrlOut.resize(2048); }, "ulCtrlOutLength 2048"},
      {"control input length 1030", TokenRead, [](RawCall& c) { Put<uint16_t>(c.ctrlIn, 0, 1030); },
       "input usAllocatedLength 1030"},
      {"control output length 0", TokenRead, [](RawCall& c) { Put<uint16_t>(c.ctrlOut, 0, 0); },
       "output usAllocatedLength 0"},
      {"no signature preset", TokenRead, [](RawCall& c) { Put<uint32_t>(c.ctrlOut, 2, 0); },
       "signature preset 0x00000000"},
      {"control output not cleared", TokenRead, [](RawCall& c) { c.ctrlOut[10] = 1; }, "output not cleared"},
      {"token number of 32 bits", TokenRead, [](RawCall& c) { c.ctrlIn[12] = 1; }, "input not cleared behind"},
      {"read without length word", TokenRead, [](RawCall& c) { c.dataOut[0] = 0; },
       "data output length word 0, expected 4"},
      {"read with a map", TokenRead, [](RawCall& c) { c.useMap = 1; }, "ulUseMap 1, expected 0"},
      {"read with a data input", TokenRead, [](RawCall& c) { c.dataIn.assign(4, 0); }, "data input buffer of 4 bytes"},
      {"write word 6 for 8 bytes", TokenWrite, [](RawCall& c) { c.dataIn[0] = 6; },
       "data input length word 6, expected 8"},
      {"write of 6 bytes", TokenWrite, [](RawCall& c) { c.dataIn = {6, 0, 3, 0, 0, 0}; }, "data input length 6"},
      {"write with bytes 4-7", TokenWrite, [](RawCall& c) { c.dataIn[5] = 1; }, "bytes 4-7"},
      {"retrieval without map", ImageRetrieval, [](RawCall& c) { c.useMap = 0; }, "ulUseMap 0, expected 1"},
      {"retrieval without data input", ImageRetrieval, [](RawCall& c) { c.dataIn.clear(); }, "data input length 0"},
      {"boot order without its data in the length", BootOrderWrite,
       [](RawCall& c) { Put<uint16_t>(c.ctrlIn, 0, 1024); }, "expected 1034"},
      {"boot order without its end", BootOrderWrite, [](RawCall& c) { c.dataIn[9] = 0; }, "0xFFFF"},
      {"boot order without the 1", BootOrderWrite, [](RawCall& c) { c.dataIn[2] = 0; }, "word at 2"},
      {"NVE table length 1024", NveTable, [](RawCall& c) { Put<uint16_t>(c.ctrlIn, 0, 1024); }, "expected 1036"},
      {"NVE table with a length word", NveTable, [](RawCall& c) { c.dataOut[0] = 12; },
       "data output buffer not cleared"},
      {"interval write, output length 1024", IntervalWrite, [](RawCall& c) { Put<uint16_t>(c.ctrlOut, 0, 1024); },
       "expected 1030"},
      {"interval write of 7 bytes", IntervalWrite, [](RawCall& c) { c.dataIn.resize(7); }, "data input length 7"},
      {"flash info without length word", FlashInfo, [](RawCall& c) { Put<uint16_t>(c.dataIn, 0, 0); },
       "length word 0, expected 268"},
      {"flash info of 264 bytes", FlashInfo, [](RawCall& c) { c.dataOut.resize(264); }, "data output length 264"},
      {"OEM info with a fifth parameter byte", OemInfo, [](RawCall& c) { c.ctrlIn[14] = 'x'; },
       "parameter area of 4 bytes"},
      {"checksum with 4 answer bytes", Checksum, [](RawCall& c) { c.dataOut = RawCall::WithLength(4); },
       "checksum update: data output"},
      {"sector flag of 2", SectorUpdate, [](RawCall& c) { c.ctrlIn[9] = 2; }, "byte 9"},
      {"sector update without answer", SectorUpdate, [](RawCall& c) { c.dataOut.clear(); }, "data output length 0"},
  };
  Sandbox box;
  int fd = OpenBapi();
  ASSERT_GE(fd, 0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The unspoiled request is served first, so the one changed field is shown to be the only
    // cause of the refusal.
    RawCall good = k.make();
    ASSERT_EQ(0, good.Issue(fd));
    EXPECT_EQ(0u, good.DrvStatus());  // the untouched request is served
    // Cleared so the log holds only the refused request.
    box.ClearLog();
    RawCall bad = k.make();
    k.spoil(bad);
    // Copies are taken before the call; equal buffers afterwards show nothing was written back.
    std::vector<uint8_t> ctrlOut = bad.ctrlOut, dataOut = bad.dataOut;
    ASSERT_EQ(0, bad.Issue(fd));
    EXPECT_EQ(26u, bad.DrvStatus());
    EXPECT_EQ(ctrlOut, bad.ctrlOut);  // the BIOS never saw it
    EXPECT_EQ(dataOut, bad.dataOut);
    auto log = box.Log();
    ASSERT_EQ(1u, log.size());
    // The expected reason only has to appear somewhere in the logged text.
    EXPECT_NE(std::string::npos, log[0]["refused"].find(k.why)) << log[0]["refused"];
  }
  // A refused write changes nothing: the token keeps the value of the last good one.
  RawCall w = TokenWrite();
  // Length word 6 against 8 bytes is a refused shape. The value 9 would show in the token if the
  // write got through.
  w.dataIn[0] = 6;
  w.dataIn[2] = 9;
  ASSERT_EQ(0, w.Issue(fd));
  EXPECT_EQ(3, ReadToken(fd, 0x10));
  close(fd);
}

TEST(SimContract, EveryShapeAServiceAllowsIsAccepted) {
  struct Case {
    const char* name;
    RawCall (*make)();
    void (*vary)(RawCall&);
  };
  const Case cases[] = {
      {"checksum without answer", Checksum, [](RawCall&) {}},
      {"checksum with a 6-byte answer", Checksum, [](RawCall& c) { c.dataOut = RawCall::WithLength(6); }},
      {"byte-string read of 10 bytes", TokenRead, [](RawCall& c) { c.dataOut = RawCall::WithLength(10); }},
      {"retrieval into no buffer", ImageRetrieval, [](RawCall& c) { c.dataOut.clear(); }},
      {"sector update without erase", SectorUpdate, [](RawCall& c) { c.ctrlIn[9] = 0; }},
      {"boot order of 32766 bytes", BootOrderWrite,
       [](RawCall& c) {
         c.dataIn.assign(32766, 1);
         Put<uint16_t>(c.dataIn, 0, 32766);
         Put<uint16_t>(c.dataIn, 2, 1);
         Put<uint16_t>(c.dataIn, 32764, 0xFFFF);
         // 32766 bytes of 0x01 give 0x0101 entries between the leading word 1 and the closing
         // 0xFFFF at 32764. The allocated length 1024 + 32766 = 33790 still fits the 16-bit field.
         Put<uint16_t>(c.ctrlIn, 0, uint16_t(1024 + 32766));
       }},
      {"interval write of any record", IntervalWrite, [](RawCall& c) { c.dataIn.assign(9, 0xEE); }},
      {"flash info with both parameters", FlashInfo, [](RawCall& c) { c.dataIn[9] = 0x22; }},
      {"service check of anything",
       [] {
         RawCall c(kBS, 0x12345678);
         c.dataOut = RawCall::WithLength(32);
         return c;
       },
       [](RawCall&) {}},
      {"a function the driver does not know", [] { return RawCall(kNV, 6, 1); }, [](RawCall&) {}},
  };
  Sandbox box("boot_order = 0\n");
  int fd = OpenBapi();
  ASSERT_GE(fd, 0);
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    RawCall c = k.make();
    k.vary(c);
    box.ClearLog();
    ASSERT_EQ(0, c.Issue(fd));
    EXPECT_EQ(0u, c.DrvStatus());
    // at(0) throws if the request left no log entry; an accepted request's entry has no refused
    // key.
    EXPECT_EQ(0u, box.Log().at(0).count("refused"));
  }
  close(fd);
}

TEST(SimBios, ServicesAnswerFromTheModel) {
  Sandbox box("token = 0x77 media=1 start=0 width=12 value=0x9AB\n");
  int fd = OpenBapi();
  ASSERT_GE(fd, 0);
  // Starts at 9, so a 0 afterwards proves ReadToken stored the status.
  uint8_t st = 9;
  EXPECT_EQ(0x9AB, ReadToken(fd, 0x77, &st));
  EXPECT_EQ(0, st);
  // The token list was replaced, so a default token is gone now.
  ReadToken(fd, 0x10, &st);
  EXPECT_EQ(1, st);

  RawCall missing(kBS, 0x5A585858);  // service check of an unknown service
  missing.dataOut = RawCall::WithLength(32);
  ASSERT_EQ(0, missing.Issue(fd));
  // Status 3 marks the unknown service, as it does for the unknown function below.
  EXPECT_EQ(3, missing.Status());

  RawCall sector(kFU, 0);  // sector 0 is write-protected by default
  sector.dataIn.assign(16, 0xAA);
  sector.dataOut = RawCall::WithLength(6);
  sector.useMap = 1;
  ASSERT_EQ(0, sector.Issue(fd));
  EXPECT_EQ(1, sector.Status());
  // The protected sector is answered with BIOS status 1 and error code 0x200.
  EXPECT_EQ(0x200, sector.ErrorCode());

  RawCall unknown(kNV, 6, 1);  // a function the BIOS lacks
  ASSERT_EQ(0, unknown.Issue(fd));
  EXPECT_EQ(3, unknown.Status());
  close(fd);
}

TEST(SimBios, BitArrayWriteShorterThanItsValueWordIsRefused) {
  Sandbox box;
  int fd = OpenBapi();
  ASSERT_GE(fd, 0);
  RawCall w(kNV, 4, 0x10);
  w.dataIn = {3, 0, 11};  // length word and one byte: no room for the 16-bit value
  ASSERT_EQ(0, w.Issue(fd));
  EXPECT_EQ(26u, w.DrvStatus());      // the driver refuses it before the BIOS sees it
  EXPECT_EQ(5, ReadToken(fd, 0x10));  // the token keeps its value
  close(fd);
}

TEST(SimState, TokenWrittenInOneProcessIsReadInTheNext) {
  // The second argument enables the state file that the two processes share.
  Sandbox box("", /*withState=*/true);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int fd = OpenBapi();
    RawCall w(kNV, 4, 0x10);
    w.dataIn = {8, 0, 11, 0, 0, 0, 0, 0};
    int r = fd >= 0 ? w.Issue(fd) : -1;
    // _exit skips destructors and exit handlers, so box and the test framework stay with the
    // parent. The exit code is 0 only if the write was issued and the BIOS status is 0.
    _exit(r == 0 && w.Status() == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // WIFEXITED is checked first, since WEXITSTATUS only means something after a normal exit.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  int fd = OpenBapi();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(11, ReadToken(fd, 0x10));
  close(fd);
}

TEST(SimState, DamagedStateFileIsIgnored) {
  Sandbox box("", true);
  // The second line does not parse, yet the read below still gets the configured 5.
  std::ofstream(box.StatePath()) << "kebsim-state 1\nmedia 0 zz\n";
  int fd = OpenBapi();
  ASSERT_GE(fd, 0);
  EXPECT_EQ(5, ReadToken(fd, 0x10));  // the configured value
  close(fd);
}

TEST(SimFaults, InjectedFailuresReachTheCaller) {
  Sandbox box(
      "fault = VRXNV.3 errno=5 count=1\n"
      "fault = VRXNV.7 drv_status=17\n"
      "fault = VRXQD bios_status=3 error_code=0\n"
      "fault = VRXBS signature=0x11223344\n");
  int fd = OpenBapi();
  ASSERT_GE(fd, 0);
  RawCall a = TokenRead();
  // errno=5 with count=1 makes only the first VRXNV code 3 request fail at the call itself.
  EXPECT_EQ(-1, a.Issue(fd));
  EXPECT_EQ(5, errno);
  EXPECT_EQ(5, ReadToken(fd, 0x10));  // count=1: the next read is fine

  RawCall b(kNV, 7, 0x10);
  b.dataOut = RawCall::WithLength(9);
  ASSERT_EQ(0, b.Issue(fd));
  // The configured drv_status reaches the caller in place of the real driver status.
  EXPECT_EQ(17u, b.DrvStatus());

  // 1033 = 1024 + the 9-byte data output.
  RawCall c(kQD, 1, 0, 1033);
  c.dataOut = RawCall::WithLength(9);
  ASSERT_EQ(0, c.Issue(fd));
  EXPECT_EQ(3, c.Status());
  EXPECT_EQ(0, c.ErrorCode());
  EXPECT_EQ(0, c.dataOut[2]);  // the BIOS did nothing

  RawCall d(kBS, 0);
  d.dataOut = RawCall::WithLength(32);
  ASSERT_EQ(0, d.Issue(fd));
  // The signature fault rewrites control output bytes 2-5.
  EXPECT_EQ(0x11223344u, d.Signature());
  close(fd);
}

TEST(SimFaults, MissingDeviceAndBadSettings) {
  Sandbox box("missing = kebbapi\n");
  errno = 0;
  EXPECT_EQ(-1, OpenBapi());
  EXPECT_EQ(ENOENT, errno);
  // The data device still opens when only kebbapi is listed as missing.
  int data = open("/dev/kebdata", O_RDWR);
  EXPECT_GE(data, 0);
  close(data);

  for (const char* bad : {"flash = 0 4096", "token = 1 media=9 start=0 width=4", "no_such_key = 1",
                          "media = 0 16\nmedia_bytes = 0 15 0102", "fault = VRXNV wobble=1", "garbage line"}) {
    SCOPED_TRACE(bad);
    // Write replaces the settings text. Each text holds one error, which shows as EINVAL on the
    // next open.
    box.Write(bad);
    errno = 0;
    EXPECT_EQ(-1, OpenBapi());
    EXPECT_EQ(EINVAL, errno);
  }
}

TEST(SimLog, EachRequestIsLoggedWithItsBytes) {
  Sandbox box;
  int fd = OpenBapi();
  ASSERT_GE(fd, 0);
  RawCall w(kNV, 4, 0x11);
  w.dataIn = {8, 0, 1, 0, 0, 0, 0, 0};
  ASSERT_EQ(0, w.Issue(fd));
  RawCall r(kNV, 3, 0x10);  // its data output is sent with a wrong length word
  // Length word 6 for a 4-byte buffer, so this request is refused with status 26 and logged with
  // its reason.
  r.dataOut = {6, 0, 0, 0};
  ASSERT_EQ(0, r.Issue(fd));
  close(fd);
  auto log = box.Log();
  ASSERT_EQ(2u, log.size());
  EXPECT_EQ("/dev/kebbapi", log[0]["device"]);
  EXPECT_EQ(0x4209, Num(log[0], "request"));
  EXPECT_EQ("VRXNV", log[0]["service"]);
  EXPECT_EQ(4, Num(log[0], "code"));
  EXPECT_EQ(1024, Num(log[0], "ctrl_in_length"));
  EXPECT_EQ(8, Num(log[0], "data_in_length"));
  // Hex of the eight data input bytes as sent.
  EXPECT_EQ("0800010000000000", log[0]["data_in"]);
  auto ctrl = FromHex(log[0]["ctrl_in"]);
  ASSERT_EQ(1024u, ctrl.size());
  // Byte 10 is the parameter, here token 0x11.
  EXPECT_EQ(0x11, ctrl[10]);
  // The control output's header and the data output as they were sent, not as answered.
  EXPECT_EQ("0004564e585a000000000000", log[1]["ctrl_out_header"].substr(0, 24));
  // 26 hex digits are 13 bytes, up to the error code at bytes 11-12. The first 24 digits hold 1024
  // as 0004 little-endian, the preset kNV signature and cleared bytes.
  EXPECT_EQ(26u, log[1]["ctrl_out_header"].size());
  EXPECT_EQ(6, Num(log[1], "data_out_word"));
  EXPECT_EQ("06000000", log[1]["data_out_sent"]);
  EXPECT_EQ(4, Num(log[1], "data_out_length"));
  EXPECT_EQ(26, Num(log[1], "drv_status"));
  EXPECT_EQ("token read: data output length word 6, expected 4", log[1]["refused"]);
}

TEST(SimData, BiosAreaIsReadThroughTheDataDevice) {
  Sandbox box("bios_bytes = 0x1FFF0 4B4542\n");
  int fd = open("/dev/kebdata", O_RDWR);
  ASSERT_GE(fd, 0);
  std::vector<uint8_t> area(0x20000, 0);
  // Record layout: buffer pointer at 0, physical address at 8, size at 12, and two status bytes at
  // 16-17 that must arrive cleared.
  uint8_t rec[18] = {};
  uint64_t p = reinterpret_cast<uintptr_t>(area.data());
  // 0xE0000 + 0x20000 ends at 0x100000. Buffer offset 0x1FFF0 is address 0xFFFF0, where bios_bytes
  // put its bytes.
  uint32_t addr = 0xE0000, size = 0x20000;
  std::memcpy(rec, &p, 8);
  std::memcpy(rec + 8, &addr, 4);
  std::memcpy(rec + 12, &size, 4);
  ASSERT_EQ(0, ioctl(fd, 0x420E, rec));
  EXPECT_EQ(0, rec[16] | rec[17]);
  EXPECT_EQ(0, std::memcmp(&area[0x1FFF0], "KEB", 3));
  EXPECT_EQ(0, std::memcmp(&area[0x10400], "_MP_", 4));

  addr = 0xFFFF0;  // runs past the end of the area
  std::memcpy(rec + 8, &addr, 4);
  ASSERT_EQ(0, ioctl(fd, 0x420E, rec));
  // 0xFFFF0 + 0x20000 passes 0x100000, so the read is refused with status 26.
  EXPECT_EQ(26, rec[16]);

  // Both records are cleared by the client: a status on entry is refused.
  area[0] = 0x77;
  addr = 0xE0000;
  size = 16;
  std::memcpy(rec + 8, &addr, 4);
  std::memcpy(rec + 12, &size, 4);
  rec[16] = 0, rec[17] = 1;
  ASSERT_EQ(0, ioctl(fd, 0x420E, rec));
  EXPECT_EQ(26, rec[16]);
  // The refused read left the buffer untouched.
  EXPECT_EQ(0x77, area[0]);
  uint8_t version[6] = {1, 0, 0, 0, 0, 0};
  errno = 0;
  // The 6-byte version record must arrive cleared too. A nonzero first byte fails the call itself
  // with EINVAL, unlike the status 26 above.
  EXPECT_EQ(-1, ioctl(fd, 0x4204, version));
  EXPECT_EQ(EINVAL, errno);
  version[0] = 0;
  EXPECT_EQ(0, ioctl(fd, 0x4204, version));
  EXPECT_EQ(120, version[2]);
  close(fd);
}

TEST(SimSmbios, BuiltInAndFolderFilesAreServedReadOnly) {
  Sandbox box;
  struct stat st;
  ASSERT_EQ(0, stat("/proc/smbios/raw/0.0", &st));
  EXPECT_GT(st.st_size, 4);
  FILE* f = fopen("/proc/smbios/raw/1.0", "rb");
  ASSERT_NE(nullptr, f);
  EXPECT_EQ(1, fgetc(f));  // structure type 1
  fclose(f);
  // Built-in files can be read but not written, and 4.0 is not among them.
  EXPECT_EQ(0, access("/proc/smbios/raw/3.0", R_OK));
  EXPECT_NE(0, access("/proc/smbios/raw/3.0", W_OK));
  EXPECT_NE(0, access("/proc/smbios/raw/4.0", F_OK));
  errno = 0;
  EXPECT_EQ(nullptr, fopen("/proc/smbios/raw/0.0", "r+"));
  EXPECT_EQ(EACCES, errno);
  // A path leaving the folder, an unknown name and the folder itself all give ENOENT.
  for (const char* name : {"/proc/smbios/raw/../../../etc/passwd", "/proc/smbios/raw/99.0", "/proc/smbios/raw/"}) {
    SCOPED_TRACE(name);
    errno = 0;
    EXPECT_EQ(-1, open(name, O_RDONLY));
    EXPECT_EQ(ENOENT, errno);
  }

  std::string dir = box.Dir() + "/raw";
  mkdir(dir.c_str(), 0755);
  std::ofstream(dir + "/2.0") << "XYZ";
  // The new folder applies to files opened after this write.
  box.Write("smbios_dir = " + dir);
  int fd = open("/proc/smbios/raw/2.0", O_RDONLY);
  ASSERT_GE(fd, 0);
  // Zero-filled, so the three bytes read form a terminated string.
  char buf[8] = {};
  EXPECT_EQ(3, read(fd, buf, sizeof buf));
  EXPECT_STREQ("XYZ", buf);
  close(fd);
  EXPECT_NE(0, stat("/proc/smbios/raw/0.0", &st));  // the folder replaces the built-in files
}

}  // namespace
