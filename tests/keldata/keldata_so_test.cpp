// keldata.so. as a management program sees it: its exported names and soname,
// and the library loaded with dlopen in separate processes on a simulated
// machine. The test program runs in a private /tmp, where the library's
// start-up pipe lives.
#include <fcntl.h>
#include <stdio.h>
#include <sys/shm.h>
#include <unistd.h>

#include <set>
#include <sstream>
#include <string>

#include "FrameTestSupport.h"
#include "keldata_fixture.h"

using namespace keldatatest;

namespace {

// Assigning the result to a namespace-scope constant makes the registration run during static
// initialisation, so gtest sets the environment up before any test in this program runs.
const ::testing::Environment* const kPrivateTmp =
    ::testing::AddGlobalTestEnvironment(new probetest::PrivateTmpEnvironment);

// All four KelDataStartUp tests use this one path: the probe's "stat" command reports on it, and
// probetest::Kind checks afterwards whether it still exists.
const std::string kPipe = "/tmp/421f14d8_4148_44a3_9329_97ec6ad7cc7e.sync";

// Collects everything the command writes to standard output until end of stream. If popen fails,
// the result is simply empty, so a failed launch shows up as a mismatch in the expectations. The
// exit status returned by pclose is not looked at.
std::string Output(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

std::string Probe(const std::string& commands, const std::string& cwd = ".") {
  // The cd gives the probe the working directory where TracedProcess writes keldata.ini, and 2>&1
  // folds error output into the compared text. The command is joined as plain text, so cwd and
  // commands must hold nothing the shell would interpret.
  return Output("cd " + cwd + " && " + KELDATA_PROBE + " " + KELDATA_SO + " " + commands + " 2>&1");
}

// A process with the trace profile "keldata.ini" in its folder, and its trace.
class TracedProcess {
 public:
  // The profile is written in the constructor, before any Run, so it is already in the folder when
  // the probe loads the library there. The temporary ofstream is flushed and closed at the end of
  // this statement.
  TracedProcess() { std::ofstream(dir_.File("keldata.ini")) << probetest::TraceProfile(dir_.Path()); }
  std::string Run(const std::string& commands) { return Probe(commands, dir_.Path()); }
  // Reads trace.trc from the same folder that Run uses as the working directory, so it is meant to
  // be called after Run.
  std::vector<std::string> Trace() const { return probetest::ReadLines(dir_.File("trace.trc")); }

 private:
  probetest::WorkDir dir_;
};

// readelf confirms the soname. nm prints three tokens per defined dynamic symbol. Names starting
// with "_Z" are C++ mangled names and are counted; every other name must be one of exactly the
// seven listed below.
TEST(KelDataLibrary, ExportsOnlyItsInterface) {
  EXPECT_NE(std::string::npos,
            Output(std::string(KEB_READELF) + " -d " + KELDATA_SO).find("Library soname: [keldata.so.]"));
  std::istringstream names(Output(std::string(KEB_NM) + " -D --defined-only " + KELDATA_SO));
  std::set<std::string> plain;
  std::string address, type, name;
  int mangled = 0;
  while (names >> address >> type >> name) {
    if (name.compare(0, 2, "_Z") == 0) {
      ++mangled;
      // Any mangled symbol containing one of these names fails the test, and the symbol is
      // printed.
      for (const char* hidden : {"CSharedObject", "ScanTables", "NvtFind", "CIndexItem"})
        EXPECT_EQ(std::string::npos, name.find(hidden)) << name;
    } else {
      plain.insert(name);
    }
  }
  // The four functions with C linkage and the support library's data objects.
  const std::set<std::string> want = {"GetEFSegmentPtr", "Init",          "LinkData", "VersionsGet",
                                      "afxPchNil",       "g_szMscSpaces", "g_trc"};
  EXPECT_EQ(want, plain);
  EXPECT_GT(mangled, 100) << "the support classes are exported for callers";
}

TEST(KelDataLibrary, ServesEveryIdToAProgram) {
  BiosImage image;
  // The offsets chosen here reappear in the expected output: link 10000 at 0x10100, 10001 at
  // 0x10200, 10003 at 0x1000 and 10004 at 0xfffc.
  image.Put(0x1000, "BCPNV ")
      .Put(0xFFFC, "$NVT")
      .BiosApi(0x10100, 1)
      .PcLock(0x10200, 16, 3)
      .PcLock(0x10300, 24, 3)
      .Mp(0x10400, 1, 4, false);
  Machine m(image, "data_driver_version = 120\n");
  m.SmBios(0, SmBiosStructure(0, "\x01\x02", {"fw"}));
  m.SmBios(130, SmBiosStructure(130, "", {}));
  // "versions" is asked both before and after "init": the second text reads 0.0.0 until init has
  // run, then 1.2.0, matching the configured value 120. The seg size 131072 is 0x20000, which
  // covers every offset placed above.
  std::string out = Probe("versions init versions seg ids");
  EXPECT_EQ(
      "versions 1 1.2.0 0.0.0\n"
      "init 1\n"
      "versions 1 1.2.0 1.2.0\n"
      "seg area 131072\n"
      "link 1 smbios type 0 size 10\n"
      "link 11 null\n"
      "link 21 null\n"
      "link 31 null\n"
      "link 1300 smbios type 130 size 6\n"
      "link 1310 null\n"
      "link 1760 null\n"
      "link 1770 null\n"
      "link 1850 null\n"
      "link 1880 null\n"
      "link 10000 area 0x10100 size 20\n"
      "link 10001 area 0x10200 size 16\n"
      "link 10002 null\n"
      "link 10003 area 0x1000 size 6\n"
      "link 10004 area 0xfffc size 4\n",
      out);
}

TEST(KelDataLibrary, WithoutTheDeviceEverythingIsNull) {
  Machine m(BiosImage{}, "missing = kebdata\n");
  m.SmBios(0, SmBiosStructure(0, "", {"fw"}));
  // The probe presets the seg size to 77, so "seg null 0" shows the size was reset. The SMBIOS
  // structure is not served either, yet versions still returns 1 with the second text 0.0.0.
  EXPECT_EQ("init 0\nseg null 0\nlink 1 null\nversions 1 1.2.0 0.0.0\n", Probe("init seg link 1 versions"));
}

}  // namespace

namespace {

TEST(KelDataStartUp, ServerLoadsTheDataAndRemovesItsPipe) {
  BiosImage image;
  image.PcLock(0x10200, 16, 3);
  Machine m(image);
  TracedProcess p;
  // "stat" runs while the library is loaded and finds the pipe as a FIFO with mode 0777. The trace
  // then shows the pipe opened and the version published before the driver is connected and read.
  EXPECT_EQ("init 1\nstat fifo 0777\nlink 10001 area 0x10200 size 16\n", p.Run("init stat " + kPipe + " link 10001"));
  EXPECT_TRUE(probetest::InOrder(p.Trace(), {"created fifo was opened", "version info was published to clients",
                                             "DRV_Connect succeeded", "Calling DRV_BiosDataRead", "ret=true"}));
  EXPECT_EQ(1u, probetest::CountContaining(p.Trace(), "after calling DRV_BiosDataRead")) << "read once";
  // Kind runs after Run has returned, that is after the probe's dlclose and exit.
  EXPECT_EQ("none", probetest::Kind(kPipe)) << "unloading the server removes its pipe";
}

TEST(KelDataStartUp, AFoundPipeWithoutRecordIsReplaced) {
  Machine m(BiosImage{});
  // This pipe holds no record, so the trace shows a zero-byte read, then its removal, then a new
  // pipe created before server work starts.
  ASSERT_EQ(0, mkfifo(kPipe.c_str(), 0600));  // left by a server that is gone
  TracedProcess p;
  EXPECT_EQ("init 1\n", p.Run("init"));
  EXPECT_TRUE(
      probetest::InOrder(p.Trace(), {"m_InitFifo.Read returned zero", "removed: " + kPipe, "created fifo was opened",
                                     "version info was published to clients", "DRV_Connect succeeded"}));
  EXPECT_EQ("none", probetest::Kind(kPipe));
}

TEST(KelDataStartUp, ClientLoadsOnlyOnFirstNeedAndLeavesThePipe) {
  Machine m(BiosImage{}.PcLock(0x10200, 16, 3));
  // The shared segment holds the version 120, and the pipe record pairs this process's id with the
  // segment's id. The trace shows the library reporting that version instead of connecting the
  // driver.
  int shmid = shmget(IPC_PRIVATE, 4, IPC_CREAT | 0600);
  ASSERT_GE(shmid, 0);
  void* shared = shmat(shmid, nullptr, 0);
  ASSERT_NE(reinterpret_cast<void*>(-1), shared);
  *static_cast<uint32_t*>(shared) = 120;
  ASSERT_EQ(0, mkfifo(kPipe.c_str(), 0777));
  // On Linux, opening a FIFO with O_RDWR and O_NONBLOCK returns at once without waiting for a
  // peer. Writing the record then succeeds with no reader present.
  int fd = open(kPipe.c_str(), O_RDWR | O_NONBLOCK);  // keeps what the pipe holds
  ASSERT_GE(fd, 0);
  const int32_t record[2] = {getpid(), shmid};
  ASSERT_EQ(8, write(fd, record, sizeof record));

  TracedProcess client;
  EXPECT_EQ("init 1\n", client.Run("init"));
  EXPECT_TRUE(probetest::InOrder(client.Trace(), {"writing access information", "Server reports version 120"}));
  EXPECT_EQ(0u, probetest::CountContaining(client.Trace(), "DRV_Connect"));
  EXPECT_TRUE(m.Box().Log().empty()) << "a client does no server work";
  EXPECT_EQ("fifo", probetest::Kind(kPipe)) << "a client leaves the pipe";
  EXPECT_EQ(8, probetest::BytesInPipe(fd)) << "and the record in it";

  // Only a request that needs data (the link) makes this client read from the machine, as the now
  // non-empty log shows.
  EXPECT_EQ("init 1\nlink 10001 area 0x10200 size 16\n", client.Run("init link 10001"));
  EXPECT_FALSE(m.Box().Log().empty());
  // The pipe, the attachment and the segment are all removed so that later tests start from a
  // clean /tmp and no segment is left behind.
  close(fd);
  unlink(kPipe.c_str());
  shmdt(shared);
  shmctl(shmid, IPC_RMID, nullptr);
}

TEST(KelDataStartUp, ServerWithoutTheDeviceFails) {
  Machine m(BiosImage{}, "missing = kebdata\n");
  TracedProcess p;
  // With the device missing, "init" fails and "seg" gives null with size 0. The trace shows the
  // version published before the connect fails, and the pipe is still removed.
  EXPECT_EQ("init 0\nseg null 0\n", p.Run("init seg"));
  EXPECT_TRUE(
      probetest::InOrder(p.Trace(), {"version info was published to clients", "DRV_Connect failed", "ret=false"}));
  EXPECT_EQ("none", probetest::Kind(kPipe));
}

}  // namespace
