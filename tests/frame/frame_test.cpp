// The start-up frame in real processes: each probe is a separate program that
// runs the frame on the pipe /tmp/frame-test.sync (in the test's private /tmp)
// and traces into its own folder.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "FrameTestSupport.h"
#include "ProbeProcess.h"

using namespace probetest;

namespace {

// The constant exists only so that registration runs during static initialisation, before any test
// starts; gtest takes ownership of the environment object, so it is never deleted here.
const ::testing::Environment* const kPrivateTmp = ::testing::AddGlobalTestEnvironment(new PrivateTmpEnvironment);

// Every probe gets this same path as its pipe argument, so all processes of one test meet on it;
// FrameTest::TearDown clears it after each test.
const std::string kPipe = "/tmp/frame-test.sync";
const char kProfileName[] = "frame.ini";

// The start values (-9, 0) are never printed by a probe, so when ReadLine gives "" after its
// timeout and sscanf assigns nothing, the result fails the checks instead of passing by accident.
struct InitResult {
  int init = -9, role = -9, pid = 0, shmid = 0, version = -9;
};

// One process running the frame, with its work folder and trace.
class Probe {
 public:
  // The probe's arguments are the profile name, the shared pipe, version "120" (the value the
  // tests expect back in r.version and in the segment) and work as its server result; the child
  // runs in dir_, so the relative profile name is found there.
  explicit Probe(int work = 1, const std::function<bool()>& inChild = nullptr, bool profileHere = true) {
    // The temporary ofstream is flushed and closed at the end of this statement, so the profile is
    // complete before the child starts.
    if (profileHere) std::ofstream(dir_.File(kProfileName)) << TraceProfile(dir_.Path());
    proc_.reset(
        new ProbeProcess(FRAME_PROBE, {kProfileName, kPipe, "120", std::to_string(work)}, dir_.Path(), inChild));
  }
  // Init is StartInit plus FinishInit; keeping them apart lets several probes be sent "init"
  // before any reply is read, so their inits overlap.
  InitResult Init() {
    StartInit();
    return FinishInit();
  }
  void StartInit() { proc_->Send("init"); }
  InitResult FinishInit() {
    InitResult r;
    // ReadLine waits up to its 30 s default; a probe that hangs or dies gives "" and leaves the
    // start values of InitResult.
    std::string line = proc_->ReadLine();
    std::sscanf(line.c_str(), "init=%d role=%d pid=%d shmid=%d version=%d", &r.init, &r.role, &r.pid, &r.shmid,
                &r.version);
    return r;
  }
  // The probe leaves its loop and returns 0 from main, so its Library is released as at unload;
  // Wait also closes the child's input.
  int Exit() {
    proc_->Send("exit");
    return proc_->Wait();
  }
  // The probe calls _exit(3), so Wait gives 3 and no release code runs, which leaves the pipe and
  // its state behind.
  int Crash() {
    proc_->Send("crash");
    return proc_->Wait();
  }
  pid_t Pid() const { return proc_->Pid(); }
  std::vector<std::string> Trace() const { return ReadLines(dir_.File("trace.trc")); }
  const WorkDir& Dir() const { return dir_; }

 private:
  // dir_ is declared before proc_, so proc_ is destroyed first: a still-running child is killed
  // and reaped before its folder goes.
  WorkDir dir_;
  std::unique_ptr<ProbeProcess> proc_;
};

class FrameTest : public ::testing::Test {
 protected:
  // Whatever a test left at the path (a pipe, a file, a folder with content) is removed so the
  // next test starts with nothing there; errors are ignored through ec.
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(kPipe, ec);
  }
};

// IPC_STAT fails once the segment is removed, so false here means the last detach removed it.
bool SegmentExists(int id) {
  struct shmid_ds ds;
  return shmctl(id, IPC_STAT, &ds) == 0;
}

TEST_F(FrameTest, FirstProcessServesWithAFreshPipeAndSegment) {
  Probe server;
  InitResult r = server.Init();
  EXPECT_EQ(1, r.init);
  EXPECT_EQ(4, r.role);
  EXPECT_EQ(server.Pid(), r.pid);
  EXPECT_EQ(120, r.version);
  EXPECT_EQ("fifo", Kind(kPipe));
  EXPECT_EQ(0777u, Permissions(kPipe));
  EXPECT_EQ(1, DescriptorsOn(server.Pid(), kPipe));  // kept open while serving

  struct shmid_ds ds;
  ASSERT_EQ(0, shmctl(r.shmid, IPC_STAT, &ds));
  // The segment holds only the published version, a uint32_t, read back below through a read-only
  // attach.
  EXPECT_EQ(4u, ds.shm_segsz);
  EXPECT_TRUE(ds.shm_perm.mode & SHM_DEST) << "marked for removal at creation";
  void* seen = shmat(r.shmid, nullptr, SHM_RDONLY);
  ASSERT_NE(reinterpret_cast<void*>(-1), seen);
  EXPECT_EQ(120u, *static_cast<uint32_t*>(seen));
  shmdt(seen);

  EXPECT_TRUE(InOrder(server.Trace(), {"Enter\t\tszInitFifo='" + kPipe + "'", "created fifo was opened\tname='" + kPipe,
                                       "version info was published to clients\t120", "server work",
                                       "CSharedObject\tInit\tLeave\t\tret=true"}));
  // Nothing lay at the path before this process, so it had nothing to remove.
  EXPECT_EQ(0u, CountContaining(server.Trace(), "removed:"));

  EXPECT_EQ(0, server.Exit());
  EXPECT_EQ("none", Kind(kPipe)) << "unloading a server removes its pipe";
  // The segment was marked for removal at creation, so its server's detach at exit is enough to
  // remove it.
  EXPECT_FALSE(SegmentExists(r.shmid));
}

TEST_F(FrameTest, ServerWorkDecidesTheResult) {
  // With work 0 the process still publishes and takes the server role; only the init result
  // follows the work.
  Probe server(0);
  InitResult r = server.Init();
  EXPECT_EQ(0, r.init);
  EXPECT_EQ(4, r.role);
  EXPECT_TRUE(InOrder(server.Trace(), {"version info was published", "server work\t0", "ret=false"}));
}

// What a process does with whatever lies at the pipe's path.
TEST_F(FrameTest, WhatLiesAtThePipePath) {
  // The trace of a process that removed what it found and made its own pipe; each case appends it
  // after its own first line through then.
  const std::vector<std::string> replaced = {"removed: " + kPipe, "created fifo was opened"};
  auto then = [](std::vector<std::string> first, const std::vector<std::string>& rest) {
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
  };
  WorkDir elsewhere;
  const std::string target = elsewhere.File("precious");
  struct Case {
    const char* what;
    std::function<int()> put;  // returns a descriptor to keep open while the probe runs, or -1
    int init, role;
    std::vector<std::string> trace;
    std::string after;  // kind of file at the path afterwards
  };
  // The fifo is opened read-write and non-blocking, so neither open nor write waits for another
  // end, and the written bytes stay buffered as long as the returned descriptor is held.
  auto pipeHolding = [](size_t bytes) {
    return [bytes] {
      mkfifo(kPipe.c_str(), 0666);
      int fd = open(kPipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      // The bytes are fill, not an access record made by a server: a client that takes 8 of them
      // as pid and id cannot attach the segment they name.
      std::string data(bytes, '\x7f');
      if (write(fd, data.data(), data.size()) != static_cast<ssize_t>(bytes)) ADD_FAILURE() << "filling the pipe";
      return fd;
    };
  };
  const Case cases[] = {
      {"stale pipe",
       [] {
         mkfifo(kPipe.c_str(), 0600);
         return -1;
       },
       1, 4, then({"m_InitFifo.Read returned zero"}, replaced), "fifo"},
      {"empty regular file",
       [] {
         std::ofstream(kPipe).flush();
         return -1;
       },
       1, 4, then({"fifo could not be opened"}, replaced), "fifo"},
      {"empty directory",
       [] {
         mkdir(kPipe.c_str(), 0755);
         return -1;
       },
       1, 4, then({"fifo could not be opened"}, replaced), "fifo"},
      {"link to a file holding a record",
       [&] {
         std::ofstream(target) << "12345678";
         if (symlink(target.c_str(), kPipe.c_str()) != 0) ADD_FAILURE() << "symlink";
         return -1;
       },
       1, 4, then({"fifo could not be opened"}, replaced), "fifo"},
      {"pipe holding 3 bytes", pipeHolding(3), 1, 4,
       then({"Time left until timeout", "m_InitFifo.Read returned a short record\tiRead=3"}, replaced), "fifo"},
      {"pipe holding 100 bytes",
       pipeHolding(100),
       1,
       5,
       {"writing access information", "new CIpcSharedMem(2139062143, 0, SHM_RDONLY) failed", "ret=true"},
       "fifo"},
      // Nothing this process may remove: it serves without a pipe, the folder stays.
      {"directory with content",
       [] {
         mkdir(kPipe.c_str(), 0755);
         std::ofstream(kPipe + "/keep").flush();
         return -1;
       },
       1,
       4,
       {" error on deleting", "serving without a start-up pipe", "version info was published", "ret=true"},
       "dir"},
  };
  // All cases use the same path, so each round removes it before the next case puts something
  // there.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // put runs before the probe starts, so what it makes lies at the path when init looks.
    int held = c.put();
    Probe probe;
    InitResult r = probe.Init();
    EXPECT_EQ(c.init, r.init);
    EXPECT_EQ(c.role, r.role);
    EXPECT_TRUE(InOrder(probe.Trace(), c.trace));
    EXPECT_EQ(c.after, Kind(kPipe));
    // Only the case with 100 bytes in the pipe makes a client (role 5); the three bytes of the
    // other case are a short record and get replaced.
    if (r.role == 5) {
      EXPECT_EQ(100, BytesInPipe(held)) << "the client puts the 8 bytes it took back";
      EXPECT_EQ(0, DescriptorsOn(probe.Pid(), kPipe)) << "a client closes the pipe";
      EXPECT_EQ(-1, r.version) << "no shared information without a segment";
    }
    EXPECT_EQ(0, probe.Exit());
    // The held descriptor is closed only after the probe's exit, so the buffered bytes stay in the
    // pipe during the whole run.
    if (held >= 0) close(held);
    std::error_code ec;
    std::filesystem::remove_all(kPipe, ec);
  }
  EXPECT_EQ("12345678", ReadFile(target)) << "nothing is written through a link at the pipe's path";
}

// The first server keeps its pipe open but never writes a record into it, so the second one's read
// returns zero, it replaces the pipe and serves too; the inode check shows a new file.
TEST_F(FrameTest, ASecondProcessReplacesTheRunningServersPipe) {
  Probe first;
  ASSERT_EQ(4, first.Init().role);
  ino_t firstPipe = Inode(kPipe);

  Probe second;
  InitResult r = second.Init();
  EXPECT_EQ(1, r.init);
  EXPECT_EQ(4, r.role);
  EXPECT_EQ(second.Pid(), r.pid);
  EXPECT_TRUE(InOrder(second.Trace(), {"m_InitFifo.Read returned zero", "removed: " + kPipe,
                                       "szInitFifo='" + kPipe + "'", "created fifo was opened"}));
  EXPECT_NE(firstPipe, Inode(kPipe));
  EXPECT_EQ(0, second.Exit());
  EXPECT_EQ(0, first.Exit());
}

// A crashed server leaves a pipe nobody writes into, so the next process reads zero and replaces
// it like a stale one.
TEST_F(FrameTest, ACrashedServersPipeIsReplaced) {
  Probe crashed;
  ASSERT_EQ(4, crashed.Init().role);
  EXPECT_EQ(3, crashed.Crash());
  EXPECT_EQ("fifo", Kind(kPipe)) << "a crash leaves the pipe behind";

  Probe next;
  InitResult r = next.Init();
  EXPECT_EQ(4, r.role);
  EXPECT_TRUE(InOrder(next.Trace(), {"m_InitFifo.Read returned zero", "removed: " + kPipe, "created fifo was opened"}));
  EXPECT_EQ(0, next.Exit());
  EXPECT_EQ("none", Kind(kPipe));
}

TEST_F(FrameTest, AnAccessRecordInThePipeMakesAClient) {
  Probe server;
  InitResult s = server.Init();
  ASSERT_EQ(4, s.role);
  // Opening read-write and non-blocking lets the test write without waiting for a reader; fd stays
  // open to the end so the record stays buffered.
  int fd = open(kPipe.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  // The record is two 32-bit values, the server's pid then its segment id, which the client
  // reports back as pid and shmid.
  const int32_t record[2] = {s.pid, s.shmid};
  ASSERT_EQ(8, write(fd, record, sizeof record));

  Probe client;
  InitResult c = client.Init();
  EXPECT_EQ(1, c.init);
  EXPECT_EQ(5, c.role);
  EXPECT_EQ(s.pid, c.pid);
  EXPECT_EQ(s.shmid, c.shmid);
  EXPECT_EQ(120, c.version);
  EXPECT_EQ(8, BytesInPipe(fd)) << "the record is back for the next client";
  EXPECT_EQ(0, DescriptorsOn(client.Pid(), kPipe));
  auto trace = client.Trace();
  EXPECT_TRUE(InOrder(trace, {"PID server = " + std::to_string(s.pid) + ", shared mem id = " + std::to_string(s.shmid),
                              "writing access information", "Server reports version 120", "ret=true"}));
  EXPECT_EQ(0u, CountContaining(trace, "server work")) << "a client does no server work";

  EXPECT_EQ(0, client.Exit());
  EXPECT_EQ("fifo", Kind(kPipe)) << "unloading a client leaves the pipe";
  EXPECT_EQ(0, server.Exit());
  EXPECT_EQ("none", Kind(kPipe));
  close(fd);
}

// A second init on the same probe first destroys the old interface object (its destructor shows in
// the trace), which releases its pipe and segment, so the new init finds no pipe and makes a new
// segment.
TEST_F(FrameTest, ASecondInitStartsAgainWithItsOwnPipeReleased) {
  Probe probe;
  InitResult first = probe.Init();
  ASSERT_EQ(4, first.role);
  InitResult second = probe.Init();
  EXPECT_EQ(1, second.init);
  EXPECT_EQ(4, second.role);
  EXPECT_NE(first.shmid, second.shmid);
  EXPECT_FALSE(SegmentExists(first.shmid)) << "the first segment was detached";
  auto trace = probe.Trace();
  EXPECT_TRUE(InOrder(trace, {"created fifo was opened", "~CTInterface\tEnter", "created fifo was opened"}));
  EXPECT_EQ(0u, CountContaining(trace, "Read returned zero")) << "its own pipe went with the first object";
  EXPECT_EQ(0, probe.Exit());
  EXPECT_EQ("none", Kind(kPipe));
}

TEST_F(FrameTest, UnwritableTmpFailsBothAttempts) {
  // ReadOnlyTmpInChild runs in the child before exec; both attempts to make the pipe fail, so no
  // role is taken and init gives 0.
  Probe probe(1, ReadOnlyTmpInChild);
  InitResult r = probe.Init();
  EXPECT_EQ(0, r.init);
  EXPECT_EQ(0, r.role);
  auto trace = probe.Trace();
  EXPECT_EQ(2u, CountContaining(
                    trace, "unknown error <30> during creating/opening fifo '" + kPipe + "': Read-only file system"));
  EXPECT_EQ(2u, CountContaining(trace, "Kill\tEnter\t\tszInitPipe='" + kPipe + "'"));
  EXPECT_EQ(0u, CountContaining(trace, "removed:"));
  EXPECT_TRUE(InOrder(trace, {"ret=false"}));
  EXPECT_EQ(0, probe.Exit());
}

TEST_F(FrameTest, TraceProfileFromTheTraceFolderWhenNoneIsHere) {
  WorkDir traceDir;
  // profileHere is false, so the working folder has no profile; the child sees one under the trace
  // folder path, and its trace goes to traceDir.
  Probe probe(
      1, [&] { return PrivateOptFileInChild("/opt/corvalin/trace", kProfileName, TraceProfile(traceDir.Path())); },
      false);
  EXPECT_EQ(4, probe.Init().role);
  EXPECT_TRUE(InOrder(ReadLines(traceDir.File("trace.trc")), {"created fifo was opened"}));
  EXPECT_EQ(0, probe.Exit());
}

// Eight processes starting together: each ends as a server of its own (no
// record is ever written into the pipe), none hangs, none gives up because
// another one replaced the pipe it had just made. Repeated, as the race
// differs from round to round.
TEST_F(FrameTest, RacingProcessesNeitherHangNorFail) {
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::vector<std::unique_ptr<Probe>> probes;
    for (int i = 0; i < 8; ++i) probes.emplace_back(new Probe);
    // All eight are sent "init" before any reply is read, so their starts overlap on the same
    // path.
    for (auto& p : probes) p->StartInit();
    for (auto& p : probes) {
      InitResult r = p->FinishInit();
      EXPECT_EQ(1, r.init);
      EXPECT_EQ(4, r.role);
      EXPECT_EQ(120, r.version);
    }
    for (auto& p : probes) EXPECT_EQ(0, p->Exit());
  }
}

}  // namespace
