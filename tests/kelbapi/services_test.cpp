// The exported functions of kelbapi.so, called as a management program calls
// them (linked against the library), in a process that serves after Init.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "FrameTestSupport.h"
#include "kelbapi.h"
#include "SimSandbox.h"

using namespace probetest;

namespace {

const ::testing::Environment* const kPrivateTmp = ::testing::AddGlobalTestEnvironment(new PrivateTmpEnvironment);

const char* const kServiceNames[] = {"VRXBS", "VRXCC", "VRXFU", "VRXFA", "VRXOD", "VRXNV", "VRXFI", "VRXAC", "VRXQD"};

// Settings under which every BIOS service fails in the given way.
std::string EveryService(const std::string& fault) {
  std::string text;
  for (const char* s : kServiceNames) text += std::string("fault = ") + s + " " + fault + "\n";
  return text;
}

// Every exported function but FunctionListCheck and VersionsGet (which always
// return TRUE), with arguments valid on the simulator's default machine.
struct Api {
  const char* name;
  std::function<BOOL(USHORT&)> call;
};

std::vector<Api> AllServices() {
  // The buffers are static, so the captureless lambdas can reach them and they stay valid for
  // every call. At 128 KiB, big is larger than any length passed below, the largest being 65536.
  static std::vector<UCHAR> big(1 << 17);
  static ULONG ul1, ul2;
  static USHORT us;
  static BootOrderList list;
  static e_TxTStates txt;
  static tagBiosApiDormixGetDeviceInfo dev;
  // iv starts filled in so that SetDormixManageabilityIntervall sends set values. The same object
  // is also passed to GetDormixManageabilityIntervall.
  static tagBiosApiDormixManageabilityInterval iv{9, {1, 0, 8, 0, 17, 30, 0x1F}};
  static tagFlashInfoItem items[11];
  return {
      {"ImageInfoGet", [](USHORT& e) { return ImageInfoGet(&ul1, e); }},
      {"ImageRetrieve", [](USHORT& e) { return ImageRetrieve(big.data(), 65536, e); }},
      {"SectorUpdate", [](USHORT& e) { return SectorUpdate(big.data(), 16, 3, 0, e); }},
      {"NvramImageInfoGet", [](USHORT& e) { return NvramImageInfoGet(&ul1, e); }},
      {"NvramImageRetrieve", [](USHORT& e) { return NvramImageRetrieve(big.data(), 512, 0, e); }},
      {"NvMediaUpdate", [](USHORT& e) { return NvMediaUpdate(big.data(), 16, 1, e); }},
      {"NvChksumUpdate", [](USHORT& e) { return NvChksumUpdate(0, e); }},
      {"NvramGetTokenInfo", [](USHORT& e) { return NvramGetTokenInfo(0x10, big.data(), e); }},
      {"NvramReadTokenBitArray", [](USHORT& e) { return NvramReadTokenBitArray(0x10, &us, e); }},
      {"NvramReadTokenByteString", [](USHORT& e) { return NvramReadTokenByteString(0x20, big.data(), 10, e); }},
      {"NvramWriteTokenBitArray", [](USHORT& e) { return NvramWriteTokenBitArray(0x10, 5, e); }},
      {"LoadNVRamDefaults", [](USHORT& e) { return LoadNVRamDefaults(0, e); }},
      {"GetNVETable", [](USHORT& e) { return GetNVETable(big.data(), 12, e); }},
      {"GetBootOrder", [](USHORT& e) { return GetBootOrder(0, &list, e); }},
      {"SetBootOrder",
       [](USHORT& e) {
         // This is a local list, not the static one, so what SetBootOrder sends stays fixed
         // whatever GetBootOrder leaves in list.
         BootOrderList l{{1, 0}, {2, 0}, {3, 1}};
         return SetBootOrder(0, l, e);
       }},
      {"GetTXTStatus", [](USHORT& e) { return GetTXTStatus(txt, e); }},
      {"GetDormixDeviceInformation", [](USHORT& e) { return GetDormixDeviceInformation(&dev, e); }},
      {"GetDormixManageabilityIntervall", [](USHORT& e) { return GetDormixManageabilityIntervall(1, &iv, e); }},
      {"SetDormixManageabilityIntervall", [](USHORT& e) { return SetDormixManageabilityIntervall(1, &iv, e); }},
      {"GetOemDataInfo", [](USHORT& e) { return GetOemDataInfo(&ul1, &ul2, e); }},
      {"OemDataRead", [](USHORT& e) { return OemDataRead(big.data(), 16, e); }},
      {"OemDataWrite", [](USHORT& e) { return OemDataWrite(big.data(), 16, 512, e); }},
      {"FlashInfoGet", [](USHORT& e) { return FlashInfoGet(1, 2, &ul1, items, e); }},
  };
}

// One process, Init once as server; each test changes the simulated machine.
class Exported : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The profile is written and the process moved into the work directory before Init, so
    // kelbapi.ini is in the current directory when Init runs. The sandbox must exist before Init
    // opens the device.
    work_ = new WorkDir;
    std::ofstream(work_->File("kelbapi.ini")) << TraceProfile(work_->Path());
    ASSERT_EQ(0, chdir(work_->Path().c_str()));
    box_ = new simtest::Sandbox;
    // Init runs once for the whole suite, and every test shares the device it opened.
    // ASecondInitReplacesTheFirstDevice therefore ends with a successful Init.
    ASSERT_EQ(TRUE, Init());
  }
  static void TearDownTestSuite() {
    delete box_;
    delete work_;
  }
  // Each test hands the default machine back, so faults set by one test never reach the next.
  void TearDown() override { Machine(""); }

  // New settings for the simulated machine, in force for the library's open
  // device as well (the simulator reads them again at the next open).
  static void Machine(const std::string& settings) {
    box_->Write(settings);
    int fd = open("/dev/kebbapi", O_RDWR);
    if (fd >= 0) close(fd);
    // The log is cleared after the reopening open, so Requests counts only the requests the test's
    // own calls send.
    box_->ClearLog();
  }
  // This is the number of driver requests logged since the last Machine call.
  static size_t Requests() { return box_->Log().size(); }
  // The trace lines written since the last call.
  static std::vector<std::string> NewTrace() {
    std::vector<std::string> all = ReadLines(work_->File("trace.trc"));
    // seen_ is clamped to the current size. For example, with seen_ at 40 and a 30-line file,
    // nothing is returned and seen_ drops to 30.
    std::vector<std::string> fresh(all.begin() + static_cast<long>(std::min(seen_, all.size())), all.end());
    seen_ = all.size();
    return fresh;
  }

  static WorkDir* work_;
  static simtest::Sandbox* box_;
  // This is the line count at the previous NewTrace call, shared by all tests because they share
  // one trace file.
  static size_t seen_;
};
WorkDir* Exported::work_ = nullptr;
simtest::Sandbox* Exported::box_ = nullptr;
size_t Exported::seen_ = 0;

TEST_F(Exported, FalseExactlyWhenTheErrorCodeIsSet) {
  struct Machine {
    const char* what;
    std::string settings;
    BOOL expected;
  };
  // Three kinds of fault are applied to all nine services: a failing request (errno), a nonzero
  // BIOS status and a nonzero driver status.
  const Machine machines[] = {
      {"default machine", "", TRUE},
      {"every request fails", EveryService("errno=5"), FALSE},
      {"the BIOS refuses", EveryService("bios_status=1"), FALSE},
      {"the driver refuses", EveryService("drv_status=7"), FALSE},
  };
  for (const Machine& m : machines) {
    Exported::Machine(m.settings);
    for (const Api& api : AllServices()) {
      SCOPED_TRACE(std::string(m.what) + ": " + api.name);
      // 0xBEEF is a sentinel. The last check proves each function writes the error code on success
      // as well as on failure.
      USHORT err = 0xBEEF;
      BOOL ret = api.call(err);
      EXPECT_EQ(m.expected, ret);
      // TRUE holds exactly when the code is zero, in both directions.
      EXPECT_EQ(ret == TRUE, err == 0) << "err=" << err;
      EXPECT_NE(0xBEEF, err);
    }
  }
}

TEST_F(Exported, TheServiceStatusIsTheErrorCode) {
  // The caller does not always see the raw status. bios_status=3 on VRXQD comes back as 2, while
  // drv_status=7 on VRXNV comes back unchanged as 7.
  Machine("fault = VRXQD bios_status=3");
  tagBiosApiDormixGetDeviceInfo dev;
  USHORT err = 0;
  EXPECT_EQ(FALSE, GetDormixDeviceInformation(&dev, err));
  EXPECT_EQ(2, err) << "service not supported";
  Machine("fault = VRXNV drv_status=7");
  USHORT value = 0;
  EXPECT_EQ(FALSE, NvramReadTokenBitArray(0x10, &value, err));
  EXPECT_EQ(7, err);
  Machine("");
  // On the default machine, token 0x99 is unknown, so the call fails with a nonzero code, while
  // token 0x10 reads back 5.
  EXPECT_EQ(FALSE, NvramReadTokenBitArray(0x99, &value, err));
  EXPECT_NE(0, err) << "unknown token";
  EXPECT_EQ(TRUE, NvramReadTokenBitArray(0x10, &value, err));
  EXPECT_EQ(5, value);
}

TEST_F(Exported, EachCallIsTracedByTheExportAndTheFacade) {
  // This discards older lines, so the checks below see only this test's calls.
  NewTrace();
  USHORT err = 1, value = 0;
  ASSERT_EQ(TRUE, NvramReadTokenBitArray(0x10, &value, err));
  // The export wraps the facade method, which wraps the driver call. Both leave lines report the
  // return value.
  EXPECT_TRUE(InOrder(
      NewTrace(), {"<global>\tBOOL NvramReadTokenBitArray\tEnter", "CSharedObject\tNvramReadTokenBitArray\tEnter",
                   "[DRV_NvramReadTokenBitArray] - entered", "CSharedObject\tNvramReadTokenBitArray\tLeave\t\tret=true",
                   "<global>\tBOOL NvramReadTokenBitArray\tLeave\t\tret=true"}));

  Machine(EveryService("errno=5"));
  NewTrace();
  EXPECT_EQ(FALSE, NvramReadTokenBitArray(0x10, &value, err));
  EXPECT_TRUE(InOrder(NewTrace(), {"CSharedObject\tNvramReadTokenBitArray\tLeave\t\tret=false",
                                   "<global>\tBOOL NvramReadTokenBitArray\tLeave\t\tret=false"}));
  Machine("");

  // ImageInfoGet is traced differently: the export's leave line also carries usErrorCode, and the
  // facade writes no line of its own.
  ULONG size = 0;
  ASSERT_EQ(TRUE, ImageInfoGet(&size, err));
  auto trace = NewTrace();
  EXPECT_TRUE(InOrder(trace, {"<global>\tBOOL ImageInfoGet\tEnter", "[DRV_GetImageInfo] - (",
                              "<global>\tBOOL ImageInfoGet\tLeave\t\tret=true, usErrorCode=0"}));
  EXPECT_EQ(0u, CountContaining(trace, "CSharedObject\tImageInfoGet")) << "the facade's ImageInfoGet is silent";

  // The results of SectorUpdate and ImageRetrieve are not checked here, only what they trace.
  std::vector<UCHAR> data(4096, 0xFF);
  SectorUpdate(data.data(), 16, 3, 0, err);
  EXPECT_TRUE(InOrder(NewTrace(), {"CSharedObject\tSectorUpdate\tEnter\t\tpData=0x0x"}));
  ImageRetrieve(data.data(), 64, err);
  trace = NewTrace();
  EXPECT_TRUE(InOrder(trace, {"[DRV_RetrieveImage] - leaving", "[CSharedObject::ImageRetrieve] - pData: 0x",
                              "CSharedObject\tImageRetrieve\tLeave"}));
  // The retrieved content is dumped exactly once, with the size the caller passed, 64.
  EXPECT_EQ(1u, CountContaining(trace, ", Size: 64, Content: "));
}

TEST_F(Exported, FunctionListCheck) {
  const std::string noCC = "services = VRXBS VRXFU VRXFA VRXOD VRXNV VRXFI VRXAC VRXQD";
  const std::string noQD = "services = VRXBS VRXCC VRXFU VRXFA VRXOD VRXNV VRXFI VRXAC";
  struct Case {
    const char* what;
    std::string settings;
    ULONG size;
    std::string expected;  // the whole buffer
    size_t checks;         // requests made
    USHORT err;            // 0xBEEF: left as the caller set it
  };
  // z is a single NUL, which ends each name in the buffer.
  const std::string z(1, '\0');
  // Each entry is a five-letter name plus a NUL, six bytes. In 20 bytes, three entries take 18
  // bytes and the last 2 are zeroed after 3 requests. In 5 bytes no entry fits: the buffer is
  // zeroed, nothing is requested and err is untouched. When VRXCC is missing it is skipped, so
  // four checks fill three entries. In 56 bytes, 8 entries take 48 bytes and 8 zeros follow. The
  // ninth check, for VRXQD, fails and sets err to 1.
  const Case cases[] = {
      {"20 bytes, every service", "", 20, "VRXBS" + z + "VRXCC" + z + "VRXFU" + z + z + z, 3, 0},
      {"5 bytes", "", 5, std::string(5, '\0'), 0, 0xBEEF},
      {"no VRXCC", noCC, 20, "VRXBS" + z + "VRXFU" + z + "VRXFA" + z + z + z, 4, 0},
      {"the last one checked is missing", noQD, 56,
       "VRXBS" + z + "VRXCC" + z + "VRXFU" + z + "VRXFA" + z + "VRXOD" + z + "VRXNV" + z + "VRXFI" + z + "VRXAC" + z +
           std::string(8, '\0'),
       9, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Machine(c.settings);
    // The buffer is filled with 'x', so the expected string shows every byte the call wrote,
    // including zero padding.
    std::string buffer(c.size, 'x');
    USHORT err = 0xBEEF;
    EXPECT_EQ(TRUE, FunctionListCheck(&buffer[0], c.size, err));
    EXPECT_EQ(c.expected, buffer);
    EXPECT_EQ(c.checks, Requests());
    EXPECT_EQ(c.err, err);
  }
  Machine("");
  USHORT err = 0xBEEF;
  EXPECT_EQ(TRUE, FunctionListCheck(nullptr, 20, err)) << "no buffer: nothing to fill";
  EXPECT_EQ(0xBEEF, err);
  EXPECT_EQ(0u, Requests());
}

TEST_F(Exported, VersionsGet) {
  struct Case {
    std::string settings;
    std::string driver;
    USHORT err;
  };
  // The driver number is shown as n/100, (n/10)%10 and n%10. So 1234 gives 12.3.4, and 4294967295
  // gives 42949672.9.5. A failed version request still returns TRUE, with an empty driver text and
  // err 1.
  const Case cases[] = {
      {"driver_version = 120", "1.2.0", 0},
      {"driver_version = 1234", "12.3.4", 0},
      {"driver_version = 4294967295", "42949672.9.5", 0},
      {"fault = kebbapi.version errno=5", "", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    Machine(c.settings);
    char lib[KELBAPI_VERSION_TEXT_SIZE] = "x", drv[KELBAPI_VERSION_TEXT_SIZE] = "x";
    USHORT err = 0xBEEF;
    EXPECT_EQ(TRUE, VersionsGet(lib, drv, err));
    // The library's own version text is the same whatever the machine.
    EXPECT_STREQ("1.2.0", lib);
    EXPECT_EQ(c.driver, drv);
    EXPECT_EQ(c.err, err);
  }
}

TEST_F(Exported, ASecondInitReplacesTheFirstDevice) {
  int before = DescriptorsOn(getpid(), "/dev/null");  // a simulated device is a descriptor on /dev/null
  ASSERT_EQ(TRUE, Init());
  // An unchanged count means the second Init closed the first device before opening its own.
  EXPECT_EQ(before, DescriptorsOn(getpid(), "/dev/null")) << "the first device was closed";
  // Init leaves a FIFO at this path.
  EXPECT_EQ("fifo", Kind("/tmp/42230850_1b0c_46c6_a48d_d2555ddb554d.sync"));

  // With the device missing, Init fails and leaves one descriptor fewer, because the old device is
  // closed and nothing replaces it. Later calls then fail with code 1 without sending a request.
  Machine("missing = kebbapi");
  EXPECT_EQ(FALSE, Init());
  EXPECT_EQ(before - 1, DescriptorsOn(getpid(), "/dev/null"));
  USHORT err = 0, value = 0;
  EXPECT_EQ(FALSE, NvramReadTokenBitArray(0x10, &value, err));
  EXPECT_EQ(1, err);
  EXPECT_EQ(0u, Requests());

  Machine("");
  // A successful Init at the end leaves an open device for the tests that follow in the suite.
  EXPECT_EQ(TRUE, Init());
  EXPECT_EQ(TRUE, NvramReadTokenBitArray(0x10, &value, err));
}

}  // namespace
