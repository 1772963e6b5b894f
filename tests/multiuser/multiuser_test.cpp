// Another user on the same machine, played for real: programs of root and of
// unprivileged users load kelbapi and keldata against the simulated drivers
// and share one private /tmp and IPC namespace. Whatever another user leaves
// there (an access record, a pipe held open, a stale pipe, a trace profile, a
// file or link where the trace goes), everyone's services keep working and no
// file of root's changes.
//
// The build tree may lie where the unprivileged users cannot read it (under
// /root, say): every program and library they run is a copy in a scratch
// folder of the private /tmp.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "FrameTestSupport.h"
#include "OtherUser.h"
#include "ProbeProcess.h"

using namespace probetest;

namespace {

const ::testing::Environment* const kPrivateTmp = ::testing::AddGlobalTestEnvironment(new PrivateTmpEnvironment);

const char kScratch[] = "/tmp/keb-multiuser";

enum class Library { kApi, kData };

struct LibraryFacts {
  const char* name;
  std::string pipe;
  const char* profile;
};

LibraryFacts Facts(Library lib) {
  if (lib == Library::kApi) return {"kelbapi", "/tmp/42230850_1b0c_46c6_a48d_d2555ddb554d.sync", "kelbapi.ini"};
  return {"keldata", "/tmp/421f14d8_4148_44a3_9329_97ec6ad7cc7e.sync", "keldata.ini"};
}

std::string InScratch(const std::string& name) { return std::string(kScratch) + "/" + name; }

// Copies the programs, the libraries and the simulator into the scratch
// folder, readable and runnable by everyone.
void MakeScratch() {
  namespace fs = std::filesystem;
  fs::create_directories(kScratch);
  chmod(kScratch, 0755);
  for (const char* file : {KELBAPI_PROBE, KELBAPI_LIBRARY, KELDATA_PROBE, KELDATA_LIBRARY, KEBSIM_LIBRARY}) {
    const std::string to = InScratch(fs::path(file).filename());
    fs::copy_file(file, to, fs::copy_options::overwrite_existing);
    chmod(to.c_str(), 0755);
  }
}

// KEBSIM_PRELOAD with the simulator taken from the scratch folder.
std::string ScratchPreload() {
  const std::string all = getenv("KEBSIM_PRELOAD") ? getenv("KEBSIM_PRELOAD") : "";
  const std::string sim = std::filesystem::path(KEBSIM_LIBRARY).filename();
  std::string out;
  for (size_t start = 0; start <= all.size();) {
    size_t colon = all.find(':', start);
    if (colon == std::string::npos) colon = all.size();
    std::string part = all.substr(start, colon - start);
    if (std::filesystem::path(part).filename() == sim) part = InScratch(sim);
    if (!part.empty()) out += (out.empty() ? "" : ":") + part;
    start = colon + 1;
  }
  return out;
}

// A folder of user u in the scratch folder (mode 0755), removed with its content.
class UserDir {
 public:
  explicit UserDir(const User& u, mode_t mode = 0755) : user_(u), folder_(kScratch, "dir") {
    chmod(Path().c_str(), mode);
    if (chown(Path().c_str(), u.uid, u.gid) != 0) ADD_FAILURE() << "chown " << Path();
  }
  const std::string& Path() const { return folder_.Path(); }
  std::string File(const std::string& name) const { return folder_.File(name); }
  // A file of the folder's user with this text.
  void Put(const std::string& name, const std::string& text, mode_t mode = 0644) const {
    std::ofstream(File(name)) << text;
    chmod(File(name).c_str(), mode);
    if (chown(File(name).c_str(), user_.uid, user_.gid) != 0) ADD_FAILURE() << "chown " << File(name);
  }

 private:
  User user_;
  testsupport::TempFolder folder_;
};

std::string Profile(const std::string& traceFile, bool clear = false) {
  return "[TRACE_SETTINGS]\nTrace=1\nTraceLevel=40\nTraceFile=" + traceFile + (clear ? "\nTraceClear=1\n" : "\n");
}

// A management program of user u with one library loaded, in folder cwd:
// kelbapi_probe (Init, then a token read) or keldata_probe (Init, then the
// BIOS API entry structure), as a real process of its own.
class Program {
 public:
  Program(Library lib, const User& u, const std::string& cwd) : lib_(lib) {
    const std::string preload = ScratchPreload();
    auto asUser = [u, preload] {
      setenv("LD_PRELOAD", preload.c_str(), 1);
      for (const char* v : {"KEBSIM_CONFIG", "KEBSIM_STATE", "KEBSIM_LOG"}) unsetenv(v);  // the built-in machine
      return BecomeUser(u);
    };
    if (lib == Library::kApi)
      proc_.reset(new ProbeProcess(InScratch("kelbapi_probe"), {InScratch("kelbapi.so.1.4.0")}, cwd, asUser));
    else
      proc_.reset(new ProbeProcess(InScratch("keldata_probe"),
                                   {InScratch("keldata.so."), "init", "link", "10000", "hold"}, cwd, asUser));
  }
  // Init's result, or -1 without an answer.
  int Init() {
    if (lib_ == Library::kApi) proc_->Send("init");
    const std::string line = proc_->ReadLine();
    return line == (lib_ == Library::kApi ? "init=1" : "init 1") ? 1 : line.empty() ? -1 : 0;
  }
  // Whether a service works: the token 0x10 of the built-in machine reads 5,
  // or the BIOS API entry structure is found where the built-in machine has it.
  bool ServicesWork() {
    if (lib_ == Library::kApi) {
      proc_->Send("token");
      return Expect("ret=1 err=0 value=5");
    }
    return Expect("link 10000 area 0x10100 size 20") && Expect("held");
  }
  int Exit() {
    if (lib_ == Library::kApi) proc_->Send("exit");
    return proc_->Wait();
  }
  // Ends at once, releasing nothing: a crashed program.
  void Crash() { proc_.reset(); }
  pid_t Pid() const { return proc_ ? proc_->Pid() : -1; }

 private:
  bool Expect(const std::string& want) {
    const std::string line = proc_->ReadLine();
    if (line != want) ADD_FAILURE() << "expected \"" << want << "\", got \"" << line << "\"";
    return line == want;
  }
  Library lib_;
  std::unique_ptr<ProbeProcess> proc_;
};

// A program of user u in a folder of its own, tracing there.
struct TracedProgram {
  TracedProgram(Library lib, const User& u) : dir(u) {
    dir.Put(Facts(lib).profile, Profile(dir.File("trace.trc")));
    program.reset(new Program(lib, u, dir.Path()));
  }
  std::vector<std::string> Trace() const { return ReadLines(dir.File("trace.trc")); }
  UserDir dir;
  std::unique_ptr<Program> program;
};

struct Segment {
  bool exists = false;
  unsigned attached = 0;
  pid_t lastUser = 0;  // the process that attached or detached it last
};

Segment SegmentState(int id) {
  Segment s;
  shmid_ds ds;
  if (shmctl(id, IPC_STAT, &ds) != 0) return s;
  s.exists = true;
  s.attached = static_cast<unsigned>(ds.shm_nattch);
  s.lastUser = ds.shm_lpid;
  return s;
}

// In a process of the other user: a segment of its own holding version 120,
// attached (for as long as the process holds it). Its id, or -1.
int OwnSegment() {
  const int id = shmget(IPC_PRIVATE, 4, IPC_CREAT | 0666);
  void* p = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void*>(-1);
  if (p == reinterpret_cast<void*>(-1)) return -1;
  *static_cast<uint32_t*>(p) = 120;
  return id;
}

// In a process of the other user: writes an access record into the pipe at
// path, made by this user when make is set; the descriptor stays open.
bool WriteRecord(const std::string& path, bool make, int32_t pid, int32_t shmid) {
  if (make) {
    umask(0);
    if (mkfifo(path.c_str(), 0777) != 0) return false;
  }
  const int fd = open(path.c_str(), O_RDWR | O_NONBLOCK);
  const int32_t record[2] = {pid, shmid};
  return fd >= 0 && write(fd, record, sizeof record) == sizeof record;
}

// The segment a serving process made (the only one it made), or -1.
int ServerSegment(pid_t pid) {
  std::ifstream in("/proc/sysvipc/shm");
  std::string line;
  std::getline(in, line);
  long key, id, perms, size, cpid;
  while (in >> key >> id >> perms >> size >> cpid) {
    if (cpid == pid) return static_cast<int>(id);
    std::getline(in, line);
  }
  return -1;
}

uid_t OwnerOf(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

class MultiUser : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { MakeScratch(); }
  void TearDown() override {
    std::error_code ec;
    for (Library lib : {Library::kApi, Library::kData}) std::filesystem::remove_all(Facts(lib).pipe, ec);
  }
};

// The other user's access record, wherever it lies, never makes a root
// process attach a segment the other user named or lose its services: a
// segment counts only when the process the record names made it and the
// pipe's owner made and owns it.
TEST_F(MultiUser, AnotherUsersRecordNeverMakesRootItsClient) {
  enum Place { kOwnPipe, kRootsPipe, kRootsPipeForgedPid, kRootsPipeRootsSegment };
  const struct {
    const char* what;
    Place place;
  } cases[] = {
      {"a pipe of its own holding a record of its segment", kOwnPipe},
      {"a record of its segment in root's running server's pipe", kRootsPipe},
      {"a record naming root's server with its own segment", kRootsPipeForgedPid},
      {"a record naming itself with root's server's segment", kRootsPipeRootsSegment},
  };
  for (Library lib : {Library::kApi, Library::kData}) {
    const std::string pipe = Facts(lib).pipe;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(Facts(lib).name) + ": " + c.what);
      std::unique_ptr<TracedProgram> server;
      if (c.place != kOwnPipe) {
        server.reset(new TracedProgram(lib, Root()));
        ASSERT_EQ(1, server->program->Init());
        ASSERT_EQ(0u, OwnerOf(pipe));
      }
      const pid_t serverPid = server ? server->program->Pid() : 0;
      const int serverSegment = server ? ServerSegment(serverPid) : -1;
      UserProcess other(Nobody(), [&] {
        const int id = c.place == kRootsPipeRootsSegment ? serverSegment : OwnSegment();
        const int32_t pid = c.place == kRootsPipeForgedPid ? serverPid : getpid();
        return id >= 0 && WriteRecord(pipe, c.place == kOwnPipe, pid, id) ? id : -1;
      });
      const int segment = other.Result();
      ASSERT_GE(segment, 0);
      const Segment before = SegmentState(segment);

      TracedProgram root(lib, Root());
      EXPECT_EQ(1, root.program->Init());
      EXPECT_TRUE(root.program->ServicesWork());
      const Segment after = SegmentState(segment);
      EXPECT_EQ(before.attached, after.attached) << "root attached the segment the other user named";
      EXPECT_EQ(before.lastUser, after.lastUser) << "root attached the segment the other user named";
      EXPECT_EQ(0u, CountContaining(root.Trace(), "Server reports version"));
      EXPECT_EQ(0u, OwnerOf(pipe)) << "the pipe at the path is root's";
      EXPECT_EQ(0, root.program->Exit());
      if (server) {
        EXPECT_EQ(0, server->program->Exit());
      }
      other.Release();
      TearDown();
    }
  }
}

// The other user makes the pipe first and holds it open, without a record: a
// user who cannot remove it serves on its own, root replaces it.
TEST_F(MultiUser, APipeHeldByAnotherUserStopsNobody) {
  for (Library lib : {Library::kApi, Library::kData}) {
    SCOPED_TRACE(Facts(lib).name);
    const std::string pipe = Facts(lib).pipe;
    UserProcess other(Nobody(), [&] {
      umask(0);
      return mkfifo(pipe.c_str(), 0777) == 0 && open(pipe.c_str(), O_RDWR | O_NONBLOCK) >= 0 ? 0 : -1;
    });
    ASSERT_EQ(0, other.Result());
    const ino_t held = Inode(pipe);

    TracedProgram stranger(lib, Stranger());
    EXPECT_EQ(1, stranger.program->Init());
    EXPECT_TRUE(stranger.program->ServicesWork());
    EXPECT_TRUE(
        InOrder(stranger.Trace(), {"owned by user " + std::to_string(Nobody().uid) + ", neither this user nor root",
                                   "serving without a start-up pipe", "ret=true"}));
    EXPECT_EQ(held, Inode(pipe)) << "the other user's pipe stays";

    TracedProgram root(lib, Root());
    EXPECT_EQ(1, root.program->Init());
    EXPECT_TRUE(root.program->ServicesWork());
    EXPECT_EQ(0u, OwnerOf(pipe)) << "root replaced the other user's pipe";
    EXPECT_EQ(0, root.program->Exit());
    EXPECT_EQ(0, stranger.program->Exit());
    other.Release();
    TearDown();
  }
}

// A pipe left by a program that crashed: whoever starts next serves, whether
// or not it may remove the pipe; one it may not remove stays as it is.
TEST_F(MultiUser, AStalePipeOfAnotherUserStopsNobody) {
  const struct {
    User leaver, starter;
    bool removable;
  } cases[] = {
      {Nobody(), Root(), true},
      {Root(), Nobody(), false},
      {Nobody(), Stranger(), false},
  };
  for (Library lib : {Library::kApi, Library::kData}) {
    const std::string pipe = Facts(lib).pipe;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(Facts(lib).name) + ": left by " + c.leaver.name + ", then " + c.starter.name);
      TracedProgram leaver(lib, c.leaver);
      ASSERT_EQ(1, leaver.program->Init());
      leaver.program->Crash();
      ASSERT_EQ(c.leaver.uid, OwnerOf(pipe));
      const ino_t stale = Inode(pipe);

      TracedProgram starter(lib, c.starter);
      EXPECT_EQ(1, starter.program->Init());
      EXPECT_TRUE(starter.program->ServicesWork());
      if (c.removable) {
        EXPECT_TRUE(InOrder(starter.Trace(), {"removed: " + pipe, "created fifo was opened", "ret=true"}));
      } else {
        EXPECT_TRUE(InOrder(starter.Trace(), {" error on deleting", "serving without a start-up pipe", "ret=true"}));
      }
      EXPECT_EQ(0, starter.program->Exit());
      if (!c.removable) {
        EXPECT_EQ(stale, Inode(pipe)) << "a pipe it could not remove is left as it was";
      }
      TearDown();
    }
  }
}

// What the other user plants in a folder where root runs its programs (cd
// /tmp; sudo ...): nothing makes root's trace empty or write a file of root's
// or of the other user's. The last case shows that the profile in that folder
// is read at all.
TEST_F(MultiUser, APlantedProfileNeverSteersRootsTrace) {
  const std::string precious = InScratch("precious");
  const std::string kept = "root's data\n";
  enum Plant {
    kOthersProfile,
    kRootsWritableProfile,
    kOthersLinkToRootsProfile,
    kOthersLinkAtTheTraceFile,
    kOthersFileAtTheTraceFile,
    kRootsOwnProfile
  };
  const struct {
    const char* what;
    Plant plant;
  } cases[] = {
      {"the other user's profile naming root's file", kOthersProfile},
      {"root's profile that others may write", kRootsWritableProfile},
      {"the other user's link to a profile of root's", kOthersLinkToRootsProfile},
      {"root's profile; the other user's link where the trace goes", kOthersLinkAtTheTraceFile},
      {"root's profile; the other user's file where the trace goes", kOthersFileAtTheTraceFile},
      {"root's own profile", kRootsOwnProfile},
  };
  for (Library lib : {Library::kApi, Library::kData}) {
    const char* profile = Facts(lib).profile;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(Facts(lib).name) + ": " + c.what);
      std::ofstream(precious) << kept;
      UserDir shared(Root(), 01777);  // like /tmp
      UserDir rootsOwn(Root());
      const std::string traceFile = shared.File("trace.trc");
      switch (c.plant) {
        case kOthersProfile:
          ASSERT_EQ(0, AsUser(Nobody(), [&] {
                      std::ofstream(shared.File(profile)) << Profile(precious, true);
                      return chmod(shared.File(profile).c_str(), 0644);
                    }));
          break;
        case kRootsWritableProfile:
          shared.Put(profile, Profile(precious, true), 0666);
          break;
        case kOthersLinkToRootsProfile:
          rootsOwn.Put(profile, Profile(precious, true));
          ASSERT_EQ(0, AsUser(Nobody(),
                              [&] { return symlink(rootsOwn.File(profile).c_str(), shared.File(profile).c_str()); }));
          break;
        case kOthersLinkAtTheTraceFile:
          shared.Put(profile, Profile(traceFile, true));
          ASSERT_EQ(0, AsUser(Nobody(), [&] { return symlink(precious.c_str(), traceFile.c_str()); }));
          break;
        case kOthersFileAtTheTraceFile:
          shared.Put(profile, Profile(traceFile, true));
          ASSERT_EQ(0, AsUser(Nobody(), [&] {
                      std::ofstream(traceFile) << "nobody's\n";
                      return chmod(traceFile.c_str(), 0666);
                    }));
          break;
        case kRootsOwnProfile:
          shared.Put(profile, Profile(traceFile, true));
          break;
      }
      Program root(lib, Root(), shared.Path());
      EXPECT_EQ(1, root.Init());
      EXPECT_TRUE(root.ServicesWork());
      EXPECT_EQ(0, root.Exit());
      EXPECT_EQ(kept, ReadFile(precious)) << "root's file changed";
      if (c.plant == kOthersFileAtTheTraceFile) {
        EXPECT_EQ("nobody's\n", ReadFile(traceFile));
      }
      if (c.plant == kRootsOwnProfile) {
        EXPECT_TRUE(InOrder(ReadLines(traceFile), {"CSharedObject\tInit\tEnter", "ret=true"}));
        EXPECT_EQ(0u, OwnerOf(traceFile));
      }
      TearDown();
    }
  }
}

}  // namespace
