// kelbapi.so in real processes under the simulator: each probe loads the
// library with dlopen, as a management program would, in the test's private
// /tmp (the start-up pipe's path is fixed).
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "FrameTestSupport.h"
#include "ProbeProcess.h"
#include "kelbapi.h"
#include "SimSandbox.h"

using namespace probetest;

namespace {

// Registered during static initialisation, so every test of this binary runs in the private /tmp;
// the constant only makes the call happen, and gtest owns the environment.
const ::testing::Environment* const kPrivateTmp = ::testing::AddGlobalTestEnvironment(new PrivateTmpEnvironment);

// The library's fixed start-up pipe; the tests inspect it at this exact path.
const std::string kPipe = "/tmp/42230850_1b0c_46c6_a48d_d2555ddb554d.sync";
// The request code that BiosRequests counts in the simulator's log.
const long kBiosApiCall = 0x4209;

// One management program with the library loaded, tracing into its folder.
class ApiProbe {
 public:
  // The profile is written before the process starts, so the library finds it when loaded; an
  // empty profile selects TraceProfile, which traces into this probe's folder.
  explicit ApiProbe(const std::function<bool()>& inChild = nullptr, const std::string& profile = "") {
    std::ofstream(dir_.File("kelbapi.ini")) << (profile.empty() ? TraceProfile(dir_.Path()) : profile);
    proc_.reset(new ProbeProcess(KELBAPI_PROBE, {KELBAPI_LIBRARY}, dir_.Path(), inChild));
  }
  // The probe prints one line per command, so one send is matched with one line read.
  std::string Ask(const std::string& command) {
    proc_->Send(command);
    return proc_->ReadLine();
  }
  // Start and Answer are separate so that several probes can be sent a command before any answer
  // is read, as in the racing test.
  void Start(const std::string& command) { proc_->Send(command); }
  std::string Answer(int timeoutMs = 30000) { return proc_->ReadLine(timeoutMs); }
  // If the line does not match the format, v stays -99, so a missing answer is never mistaken for
  // 0 or 1.
  int Init() { return Value(Ask("init"), "init=%d"); }
  // Returns the probe's exit status after it ends normally.
  int Exit() {
    proc_->Send("exit");
    return proc_->Wait();
  }
  pid_t Pid() const { return proc_->Pid(); }
  std::vector<std::string> Trace() const { return ReadLines(dir_.File("trace.trc")); }
  static int Value(const std::string& line, const char* format) {
    int v = -99;
    std::sscanf(line.c_str(), format, &v);
    return v;
  }

 private:
  WorkDir dir_;
  std::unique_ptr<ProbeProcess> proc_;
};

// The System V segments process pid created (id, size), from /proc/sysvipc/shm.
std::vector<std::pair<int, long>> SegmentsOf(pid_t pid) {
  // Each result is (id, size); for example the line "0 32769 666 4 1234" with pid 1234 gives
  // (32769, 4).
  std::vector<std::pair<int, long>> found;
  std::ifstream in("/proc/sysvipc/shm");
  std::string line;
  // The first line holds the column headings and is skipped.
  std::getline(in, line);
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    long key, id, perms, size, cpid;
    if (fields >> key >> id >> perms >> size >> cpid && cpid == pid) found.emplace_back(static_cast<int>(id), size);
  }
  return found;
}

// A count of zero shows that no service request reached the simulated device.
size_t BiosRequests(const std::vector<simtest::Record>& log) {
  size_t n = 0;
  for (const auto& r : log) n += simtest::Num(r, "request") == kBiosApiCall;
  return n;
}

class KelbapiProcess : public ::testing::Test {
 protected:
  // The pipe is removed even after a failed test, so that the next test starts without it;
  // error_code absorbs the case where it is already gone.
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(kPipe, ec);
  }
  simtest::Sandbox box_;
};

TEST_F(KelbapiProcess, ServerOnACleanMachine) {
  ApiProbe server;
  // Before Init, versions already answers with the library text and an empty driver text, which
  // shows the probe is running with the library loaded.
  ASSERT_EQ("ret=1 err=1 lib=1.2.0 drv=", server.Ask("versions"));  // running, library loaded
  // Baseline count, so the device opened by Init shows as exactly one more descriptor.
  const int devices = DescriptorsOn(server.Pid(), "/dev/null");     // a simulated device is a descriptor on /dev/null
  EXPECT_EQ(1, server.Init());
  EXPECT_EQ(devices + 1, DescriptorsOn(server.Pid(), "/dev/null"));
  // The server creates the pipe as a FIFO with mode 0777 and one System V segment of 4 bytes.
  EXPECT_EQ("fifo", Kind(kPipe));
  EXPECT_EQ(0777u, Permissions(kPipe));
  auto segments = SegmentsOf(server.Pid());
  ASSERT_EQ(1u, segments.size());
  EXPECT_EQ(4, segments[0].second);

  auto log = box_.Log();
  ASSERT_EQ(2u, log.size()) << "connect asks the version, then the image size probes the BIOS";
  EXPECT_EQ(0x4204, simtest::Num(log[0], "request"));
  EXPECT_EQ("VRXBS", log[1]["service"]);
  EXPECT_EQ("ret=1 err=0 value=5", server.Ask("token"));
  EXPECT_TRUE(
      InOrder(server.Trace(), {"Init\tEnter", "created fifo was opened\tname='" + kPipe + "'",
                               "[CSharedObject::Init] - version info was published to clients: 120",
                               "[CSharedObject::Init] - got Version \"120\" and Driver", "Init\tLeave\t\tret=true"}));

  // Unloading a server releases the pipe, the segment and the device.
  EXPECT_EQ("unloaded", server.Ask("unload"));
  EXPECT_EQ("none", Kind(kPipe)) << "unloading a server removes its pipe";
  EXPECT_TRUE(SegmentsOf(server.Pid()).empty());
  EXPECT_EQ(devices, DescriptorsOn(server.Pid(), "/dev/null")) << "and closes its device";
  // The facade goes before the trace object: its release is still traced.
  EXPECT_TRUE(InOrder(server.Trace(), {"CSharedObject\t~CSharedObject\tEnter", "~CTInterface\tEnter",
                                       "CSharedObject\t~CSharedObject\tLeave"}));
  EXPECT_EQ(0, server.Exit());
}

// The second probe reads nothing from the first one's pipe, so it removes the pipe and creates its
// own, and both then serve tokens.
TEST_F(KelbapiProcess, ASecondProcessServesItselfWhileTheFirstRuns) {
  ApiProbe first;
  ASSERT_EQ(1, first.Init());
  ApiProbe second;
  EXPECT_EQ(1, second.Init());
  EXPECT_TRUE(InOrder(second.Trace(),
                      {"m_InitFifo.Read returned zero", "removed: " + kPipe, "created fifo was opened", "ret=true"}));
  EXPECT_EQ("ret=1 err=0 value=5", first.Ask("token"));
  EXPECT_EQ("ret=1 err=0 value=5", second.Ask("token"));
  EXPECT_EQ(0, second.Exit());
  EXPECT_EQ(0, first.Exit());
}

TEST_F(KelbapiProcess, AnAccessRecordMakesAClientWithADeviceOfItsOwn) {
  ApiProbe server;
  ASSERT_EQ(1, server.Init());
  auto segments = SegmentsOf(server.Pid());
  ASSERT_EQ(1u, segments.size());
  // The test writes the access record itself: the server's pid and segment id, two 32-bit values
  // (8 bytes); the read-write open needs no other reader.
  int fd = open(kPipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const int32_t record[2] = {server.Pid(), segments[0].first};
  ASSERT_EQ(8, write(fd, record, sizeof record));

  // Only the client's requests are counted from here on.
  box_.ClearLog();
  ApiProbe client;
  // Descriptor 0 now holds a real device where the library's initial handle points, so any request
  // sent there would show in the log.
  ASSERT_EQ("fd=0", client.Ask("device0"));  // the program's own device, where the initial handle 0 points
  const int devices = DescriptorsOn(client.Pid(), "/dev/null");
  EXPECT_EQ(1, client.Init());
  EXPECT_TRUE(
      InOrder(client.Trace(), {"writing access information", "[CSharedObject::Init] - Server reports version 120",
                               "[CSharedObject::Init] - got Version \"120\" and Driver", "ret=true"}));
  EXPECT_EQ(0u, CountContaining(client.Trace(), "DRV_GetImageInfo")) << "a client does not probe the BIOS";
  EXPECT_EQ(devices + 1, DescriptorsOn(client.Pid(), "/dev/null")) << "the client opened a device of its own";
  // Its services go to that device, never to descriptor 0.
  EXPECT_EQ("ret=1 err=0 value=5", client.Ask("token"));
  EXPECT_EQ("ret=1 err=0 lib=1.2.0 drv=1.2.0", client.Ask("versions"));
  auto log = box_.Log();
  // 0x4204 at connect, kBiosApiCall for the token, then 0x4204 again for versions.
  ASSERT_EQ(3u, log.size()) << "the version at connect, the token, the version";
  EXPECT_EQ(0x4204, simtest::Num(log[0], "request"));
  EXPECT_EQ(kBiosApiCall, simtest::Num(log[1], "request"));
  EXPECT_EQ(0x4204, simtest::Num(log[2], "request"));

  EXPECT_EQ("unloaded", client.Ask("unload"));
  EXPECT_EQ(devices, DescriptorsOn(client.Pid(), "/dev/null")) << "and closes its device";
  EXPECT_EQ("fifo", Kind(kPipe)) << "unloading a client leaves the pipe";
  EXPECT_EQ("unloaded", server.Ask("unload"));
  EXPECT_EQ("none", Kind(kPipe));
  // Closed only after the server has removed the pipe.
  close(fd);
}

TEST_F(KelbapiProcess, ServicesBeforeInitSendNothing) {
  ApiProbe probe;
  ASSERT_EQ("fd=0", probe.Ask("device0"));
  // value 48879 is the 0xBEEF the probe stored, left untouched because the call sent nothing.
  EXPECT_EQ("ret=0 err=1 value=48879", probe.Ask("token"));
  EXPECT_EQ("ret=0 err=1 size=0", probe.Ask("image"));
  EXPECT_EQ("ret=1 err=1 lib=1.2.0 drv=", probe.Ask("versions"));
  EXPECT_TRUE(box_.Log().empty());
  EXPECT_EQ("none", Kind(kPipe));
  EXPECT_EQ(0, probe.Exit());
}

TEST_F(KelbapiProcess, InitWithoutTheDevice) {
  // The simulator is configured without the device, so DRV_Connect fails with error 8 after the
  // pipe was created.
  box_.Write("missing = kebbapi");
  ApiProbe probe;
  EXPECT_EQ(0, probe.Init());
  auto trace = probe.Trace();
  EXPECT_TRUE(InOrder(
      trace, {"created fifo was opened", "[CSharedObject::Init] - DRV_Connect returned error 8, 'Unknown device type!'",
              "Init\tLeave\t\tret=false"}));
  EXPECT_EQ("ret=0 err=1 value=48879", probe.Ask("token"));
  EXPECT_EQ(0u, BiosRequests(box_.Log()));
  EXPECT_EQ(0, probe.Exit());
  EXPECT_EQ("none", Kind(kPipe)) << "it still served, and removes its pipe";
}

TEST_F(KelbapiProcess, AFailedProbeKeepsTheDeviceOpen) {
  // The image probe fails once with errno 5; Init then fails but keeps the device, so the later
  // image call returns 65536.
  box_.Write("fault = VRXBS errno=5 count=1");
  ApiProbe probe;
  EXPECT_EQ(0, probe.Init());
  EXPECT_TRUE(InOrder(probe.Trace(),
                      {"[CSharedObject::Init] - DRV_GetImageInfo returned error 1, 'General error!'", "ret=false"}));
  EXPECT_EQ("ret=1 err=0 size=65536", probe.Ask("image")) << "later calls still reach the driver";
  EXPECT_EQ(0, probe.Exit());
}

TEST_F(KelbapiProcess, UnwritableTmp) {
  // With /tmp read-only, creating the pipe fails twice, both attempts are traced, and no device is
  // opened.
  ApiProbe probe(ReadOnlyTmpInChild);
  EXPECT_EQ(0, probe.Init());
  EXPECT_EQ(2u, CountContaining(probe.Trace(), "unknown error <30> during creating/opening fifo '" + kPipe + "'"));
  EXPECT_TRUE(box_.Log().empty()) << "no role, no device";
  EXPECT_EQ(0, probe.Exit());
}

// Services called from eight threads at once with the trace on: all succeed,
// and afterwards the trace's nesting depth is back at zero, so that the next
// call's lines are still written (its "entered" line passes TraceLevel 12 only
// at depth 10).
TEST_F(KelbapiProcess, ServicesFromEightThreadsLeaveTheTraceDepthRight) {
  WorkDir traceDir;
  // A separate trace file whose lines are counted directly; 250 rounds on 8 threads give 2000
  // calls, hence the 180-second wait.
  ApiProbe probe(nullptr, "[TRACE_SETTINGS]\nTrace=1\nTraceLevel=12\nTraceFile=" + traceDir.File("trace.trc") + "\n");
  ASSERT_EQ(1, probe.Init());
  probe.Start("threads 250");
  EXPECT_EQ("ok=2000 calls=2000 depth=0", probe.Answer(180000));
  const std::string entered = "[DRV_NvramReadTokenBitArray] - entered";
  // The count before and after one more call: exactly one more "entered" line shows the depth came
  // back to where that line is written.
  const size_t before = CountContaining(ReadLines(traceDir.File("trace.trc")), entered);
  EXPECT_EQ("ret=1 err=0 value=5", probe.Ask("token"));
  EXPECT_EQ(before + 1, CountContaining(ReadLines(traceDir.File("trace.trc")), entered));
  EXPECT_EQ(0, probe.Exit());
}

TEST_F(KelbapiProcess, EightProcessesRacingInit) {
  std::vector<std::unique_ptr<ApiProbe>> probes;
  for (int i = 0; i < 8; ++i) probes.emplace_back(new ApiProbe);
  // Every probe is sent init before any answer is read, so their inits race.
  for (auto& p : probes) p->Start("init");
  for (auto& p : probes) EXPECT_EQ("init=1", p->Answer());
  for (auto& p : probes) EXPECT_EQ("ret=1 err=0 value=5", p->Ask("token"));
  for (auto& p : probes) EXPECT_EQ(0, p->Exit());
  // After all eight have exited, none of them left the pipe behind.
  EXPECT_EQ("none", Kind(kPipe));
}

// Two copies of the library in one process, the first loaded for everyone:
// the second still uses its own trace object (its exported names do not bind
// to the first copy's), so it writes nothing into the first copy's trace.
TEST_F(KelbapiProcess, TwoCopiesInOneProcessKeepTheirOwnGlobals) {
  WorkDir dir;
  std::ofstream(dir.File("kelbapi.ini")) << TraceProfile(dir.Path());
  // Copies under two paths give two handles from dlopen, which the check a == b confirms.
  for (const char* copy : {"a", "b"}) {
    std::filesystem::create_directory(dir.File(copy));
    std::filesystem::copy_file(KELBAPI_LIBRARY, dir.File(copy) + "/kelbapi.so.1.4.0");
  }
  pid_t pid = fork();
  if (pid == 0) {
    // Exit codes 10 to 13 tell which step of the child failed; the child runs in the folder
    // holding kelbapi.ini.
    if (chdir(dir.Path().c_str()) != 0) _exit(10);
    void* a = dlopen((dir.File("a") + "/kelbapi.so.1.4.0").c_str(), RTLD_NOW | RTLD_GLOBAL);
    void* b = dlopen((dir.File("b") + "/kelbapi.so.1.4.0").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!a || !b || a == b) _exit(11);
    auto initA = reinterpret_cast<decltype(&Init)>(dlsym(a, "Init"));
    auto versionsB = reinterpret_cast<decltype(&VersionsGet)>(dlsym(b, "VersionsGet"));
    if (!initA || !versionsB || initA() != TRUE) _exit(12);
    char lib[KELBAPI_VERSION_TEXT_SIZE], drv[KELBAPI_VERSION_TEXT_SIZE];
    USHORT err = 0;
    // b was never initialised, so its VersionsGet must report err 1.
    versionsB(lib, drv, err);
    if (err != 1) _exit(13);  // b was never initialised: no device
    dlclose(b);
    dlclose(a);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_EQ(0, WEXITSTATUS(status));
  // The trace must hold a's Init but no VersionsGet line, which shows that b traced into its own
  // g_trc.
  auto trace = ReadLines(dir.File("trace.trc"));
  EXPECT_TRUE(InOrder(trace, {"Init\tLeave\t\tret=true"}));
  EXPECT_EQ(0u, CountContaining(trace, "VersionsGet")) << "the second copy traced through the first copy's g_trc";
}

}  // namespace
