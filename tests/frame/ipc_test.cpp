// The inter-process primitives: named pipe, shared memory segment and
// semaphore set, with other processes (fork) at the far end.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

#include "FrameTestSupport.h"
#include "OtherUser.h"
#include "ipccore.h"

using namespace probetest;

namespace {

// Registered during static initialisation, like in the frame tests, so every test here runs in the
// private /tmp.
const ::testing::Environment* const kPrivateTmp = ::testing::AddGlobalTestEnvironment(new PrivateTmpEnvironment);

// Runs body in a child process; its exit code (or -1 when a signal ended it).
template <class Body>
int InChild(Body body) {
  pid_t pid = fork();
  if (pid == 0) _exit(body());
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double SecondsSince(std::chrono::steady_clock::time_point t) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

class FifoTest : public ::testing::Test {
 protected:
  // Each test object has its own WorkDir, so every name used with Path lies in a fresh folder.
  std::string Path(const char* name) const { return dir_.File(name); }
  WorkDir dir_;
};

TEST_F(FifoTest, CreateMakesAnOpenForAllPipeAndRemovesOnlyItsOwn) {
  const std::string path = Path("a.sync");
  {
    CIpcFifo fifo(path.c_str());
    EXPECT_EQ(0, fifo.Create(0664));
    EXPECT_EQ("fifo", Kind(path));
    EXPECT_EQ(0777u, Permissions(path)) << "whatever mode and umask say";
    CIpcFifo other(path.c_str());
    // Create returns the errno value, not -1, when the path is already there.
    EXPECT_EQ(EEXIST, other.Create(0664));
    CIpcFifo copy(fifo);  // takes the path, not the ownership
    EXPECT_STREQ(path.c_str(), copy.PathGet());
  }  // other and copy go first: neither made the file
  EXPECT_EQ("none", Kind(path)) << "the maker removes its file";

  // Without a path Create gives EINVAL; with a parent folder that does not exist it gives ENOENT.
  CIpcFifo empty;
  EXPECT_EQ(EINVAL, empty.Create(0664));
  EXPECT_EQ(ENOENT, CIpcFifo(Path("no/such/dir").c_str()).Create(0664));
}

TEST_F(FifoTest, PathsExpandEnvironmentVariables) {
  setenv("KEB_FIFO_DIR", dir_.Path().c_str(), 1);
  CIpcFifo fifo("$KEB_FIFO_DIR/b.sync");
  EXPECT_EQ(dir_.File("b.sync"), std::string(fifo));
  // The variable is removed again so that later tests do not see it.
  unsetenv("KEB_FIFO_DIR");
}

TEST_F(FifoTest, AssigningAPathReleasesTheOldPipe) {
  const std::string first = Path("first"), second = Path("second");
  CIpcFifo fifo(first.c_str());
  ASSERT_EQ(0, fifo.Create(0600));
  ASSERT_EQ(0, fifo.Open(O_RDWR | O_NONBLOCK));
  EXPECT_TRUE(fifo.CheckOpen());
  // Assigning a path closes the open descriptor and removes the file this object created; the new
  // path is not created, so Open gives ENOENT.
  fifo = second.c_str();
  EXPECT_FALSE(fifo.CheckOpen());
  EXPECT_EQ("none", Kind(first));
  EXPECT_EQ(0, DescriptorsOn(getpid(), first));
  EXPECT_EQ(ENOENT, fifo.Open(O_RDWR | O_NONBLOCK));
  EXPECT_FALSE(fifo.CheckOpen());
}

// After a removal fails with ENOENT the object still counts the file as its own; once a fifo is
// back at the path, Destroy removes it, and a further Destroy gives 0.
TEST_F(FifoTest, DestroyReportsAFileThatIsGoneAndKeepsItsClaim) {
  const std::string path = Path("c.sync");
  CIpcFifo fifo(path.c_str());
  ASSERT_EQ(0, fifo.Create(0600));
  unlink(path.c_str());
  EXPECT_EQ(ENOENT, fifo.Destroy());
  EXPECT_EQ(ENOENT, fifo.Destroy()) << "the created flag stays after a failed removal";
  mkfifo(path.c_str(), 0600);
  EXPECT_EQ(0, fifo.Destroy());
  EXPECT_EQ(0, fifo.Destroy());
  EXPECT_EQ("none", Kind(path));
}

TEST_F(FifoTest, ReadingAnEmptyNonBlockingPipe) {
  CIpcFifo fifo(Path("d.sync").c_str());
  ASSERT_EQ(0, fifo.Create(0600));
  ASSERT_EQ(0, fifo.Open(O_RDWR | O_NONBLOCK));
  char buf[8];
  auto start = std::chrono::steady_clock::now();
  // With a nonzero third argument an empty pipe gives 0 at once; with 0 Read gives the raw -1 of
  // its single read.
  EXPECT_EQ(0, fifo.Read(buf, 8, 100));
  EXPECT_LT(SecondsSince(start), 5.0) << "a failing first read does not wait for the timeout";
  EXPECT_EQ(-1, fifo.Read(buf, 8, 0)) << "timeout 0 gives the single read's result";
}

TEST_F(FifoTest, ReadWaitsForTheRestOfAMessage) {
  const std::string path = Path("e.sync");
  CIpcFifo fifo(path.c_str());
  ASSERT_EQ(0, fifo.Create(0600));
  ASSERT_EQ(0, fifo.Open(O_RDWR | O_NONBLOCK));
  pid_t writer = fork();
  if (writer == 0) {
    // The test's own read-write open means this write-only open finds a reader and does not block.
    int fd = open(path.c_str(), O_WRONLY);
    bool ok = write(fd, "abc", 3) == 3;
    usleep(350000);  // the reader finds no data a few times meanwhile
    ok = ok && write(fd, "defgh", 5) == 5;
    _exit(ok ? 0 : 1);
  }
  usleep(50000);
  char buf[9] = {};
  // The 8 bytes come in two writes 350 ms apart; Read keeps reading until it has all 8.
  EXPECT_EQ(8, fifo.Read(buf, 8, 100));
  EXPECT_STREQ("abcdefgh", buf);
  int status = 0;
  waitpid(writer, &status, 0);
  EXPECT_EQ(0, status);

  // A message that is never completed: what arrived, once the steps are used up.
  int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_EQ(3, write(fd, "xyz", 3));
  char part[8] = {};
  // Only 3 bytes ever arrive; after the few steps allowed by the third argument Read gives what it
  // has.
  EXPECT_EQ(3, fifo.Read(part, 8, 3));
  EXPECT_EQ(0, memcmp(part, "xyz", 3));
  close(fd);
}

TEST_F(FifoTest, WritingWithoutReaderFailsWithoutEndingTheProcess) {
  const std::string path = Path("f.sync");
  int code = InChild([&] {
    // The default action is restored first, so if the constructor did not ignore SIGPIPE the
    // second write would end the child and InChild would give -1.
    signal(SIGPIPE, SIG_DFL);
    CIpcFifo fifo(path.c_str());  // ignores SIGPIPE from here on
    if (fifo.Create(0600) != 0) return 10;
    // A non-blocking write-only open of a fifo with no reader fails, so a reader is opened first
    // and closed only before the second write.
    int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
    if (fifo.Open(O_WRONLY | O_NONBLOCK) != 0) return 11;
    if (fifo.Write("12345678", 8) != 8) return 12;
    close(reader);
    return fifo.Write("12345678", 8) == 0 ? 0 : 13;
  });
  EXPECT_EQ(0, code);
}

TEST_F(FifoTest, OpenResultsAndFifoCheck) {
  const std::string file = Path("plain");
  std::ofstream(file) << "x";
  CIpcFifo regular(file.c_str());
  EXPECT_EQ(0, regular.Open(O_RDONLY));
  EXPECT_FALSE(regular.IsFifo());
  EXPECT_EQ(0, regular.Close());
  EXPECT_FALSE(regular.IsFifo());

  symlink(file.c_str(), Path("link").c_str());
  CIpcFifo link(Path("link").c_str());
  // O_NOFOLLOW makes the open of a symbolic link fail with ELOOP, and the object is left not open.
  EXPECT_EQ(ELOOP, link.Open(O_RDWR | O_NOFOLLOW));
  EXPECT_FALSE(link.CheckOpen());
}

bool SegmentExists(int id, shmid_ds* ds = nullptr) {
  shmid_ds local;
  return shmctl(id, IPC_STAT, ds ? ds : &local) == 0;
}

TEST(SharedMemTest, ACreatedSegmentIsSharedAndGoesWithItsLastUser) {
  int id = -1;
  {
    // Id -1 asks for a new segment of 4 bytes; a given id with size 0 attaches an existing one, as
    // the child does.
    CIpcSharedMem mem(-1, 4, 0);
    ASSERT_NE(nullptr, mem.DataGet());
    id = mem.IdGet();
    shmid_ds ds;
    ASSERT_TRUE(SegmentExists(id, &ds));
    EXPECT_EQ(4u, ds.shm_segsz);
    EXPECT_TRUE(ds.shm_perm.mode & SHM_DEST);
    EXPECT_EQ(0644u, ds.shm_perm.mode & 0777u) << "readable by every user, writable by its creator only";
    *static_cast<uint32_t*>(mem.DataGet()) = 120;
    int seen = InChild([id] {
      CIpcSharedMem other(id, 0, SHM_RDONLY);
      return other.DataGet() ? static_cast<int>(*static_cast<uint32_t*>(other.DataGet())) : 255;
    });
    EXPECT_EQ(120, seen) << "another process attaches the marked segment by its id";
  }
  EXPECT_FALSE(SegmentExists(id));
}

// Another user reads the published record but cannot change it.
TEST(SharedMemTest, AnotherUserMayReadButNotWriteASegment) {
  CIpcSharedMem mem(-1, 4, 0);
  ASSERT_NE(nullptr, mem.DataGet());
  *static_cast<uint32_t*>(mem.DataGet()) = 120;
  const int id = mem.IdGet();
  EXPECT_EQ(120, AsUser(Nobody(), [id] {
              CIpcSharedMem readOnly(id, 0, SHM_RDONLY);
              return readOnly.DataGet() ? static_cast<int>(*static_cast<uint32_t*>(readOnly.DataGet())) : -1;
            }));
  EXPECT_EQ(EACCES,
            AsUser(Nobody(), [id] { return shmat(id, nullptr, 0) == reinterpret_cast<void*>(-1) ? errno : 0; }));
  EXPECT_EQ(120u, *static_cast<uint32_t*>(mem.DataGet()));
}

TEST(SharedMemTest, AttachingNeverMarksAForeignSegment) {
  // Made directly with shmget and not marked, so the check below shows that attaching and
  // detaching through the class leaves its mode unchanged.
  int foreign = shmget(IPC_PRIVATE, 64, IPC_CREAT | 0600);
  ASSERT_GE(foreign, 0);
  {
    CIpcSharedMem mem(foreign, 0, SHM_RDONLY);
    EXPECT_NE(nullptr, mem.DataGet());
  }
  shmid_ds ds;
  ASSERT_TRUE(SegmentExists(foreign, &ds));
  EXPECT_FALSE(ds.shm_perm.mode & SHM_DEST);
  shmctl(foreign, IPC_RMID, nullptr);

  // The segment was removed with IPC_RMID above, so attaching by its old id fails and DataGet is
  // nullptr; a negative size makes no segment and leaves the id at -1.
  CIpcSharedMem missing(foreign, 0, SHM_RDONLY);  // removed meanwhile
  EXPECT_EQ(nullptr, missing.DataGet());
  CIpcSharedMem negative(-1, -5, 0);
  EXPECT_EQ(nullptr, negative.DataGet());
  EXPECT_EQ(-1, negative.IdGet());
}

TEST(SharedMemTest, ASegmentThatCannotBeAttachedIsNotLeftBehind) {
  // No address space left for the attach: the segment is made, shmat fails.
  int code = InChild([] {
    // An address space limit of 0 in the child only lets shmget succeed while shmat fails; each
    // return code 10 to 13 names the step that went wrong, and 0 means the segment was removed
    // after the failed attach.
    rlimit none = {0, 0};
    getrlimit(RLIMIT_AS, &none);
    none.rlim_cur = 0;
    if (setrlimit(RLIMIT_AS, &none) != 0) return 10;
    CIpcSharedMem mem(-1, 1 << 20, 0);
    if (mem.IdGet() == -1) return 11;
    if (mem.DataGet()) return 12;
    shmid_ds ds;
    return shmctl(mem.IdGet(), IPC_STAT, &ds) == 0 ? 13 : 0;
  });
  EXPECT_EQ(0, code);
}

TEST(SemaphoreTest, TakingWaitsForAnotherProcessToGive) {
  // Id -1 makes a new set with value 0, so the p(1) below waits until the child gives a unit about
  // 200 ms later.
  CIpcSemaphor sem(-1, 0, 0600);
  ASSERT_NE(-1, sem.IdGet());
  EXPECT_TRUE(sem.CreatedGet());
  EXPECT_EQ(0, sem.ValueGet());
  pid_t giver = fork();
  if (giver == 0) {
    usleep(200000);
    CIpcSemaphor same(sem.IdGet(), 0, 0);
    _exit(same.v(1) ? 0 : 1);
  }
  auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(sem.p(1));
  EXPECT_GT(SecondsSince(start), 0.1) << "p(1) waited for the unit";
  int status = 0;
  waitpid(giver, &status, 0);
  EXPECT_EQ(0, sem.ValueGet());
  EXPECT_TRUE(sem.v(3));
  EXPECT_EQ(0, InChild([&] { return CIpcSemaphor(sem.IdGet(), 0, 0).v(5) ? 0 : 1; }));
  EXPECT_EQ(3, sem.ValueGet()) << "SEM_UNDO reverts a process's changes when it ends";
  // After Destroy the id is -1, ValueGet gives -1 and p fails at once instead of waiting.
  EXPECT_EQ(0, sem.Destroy());
  EXPECT_EQ(-1, sem.IdGet());
  EXPECT_EQ(-1, sem.ValueGet());
  EXPECT_FALSE(sem.p(1)) << "no set: refused without waiting";
}

TEST(SemaphoreTest, AGivenIdIsUsedAndKept) {
  CIpcSemaphor made(-1, 7, 0600);
  ASSERT_NE(-1, made.IdGet());
  {
    // A given id is only used: the value 99 is ignored, CreatedGet is false, and the destructor
    // leaves the set, so the test removes it with made.Destroy.
    CIpcSemaphor used(made.IdGet(), 99, 0);
    EXPECT_FALSE(used.CreatedGet());
    EXPECT_EQ(7, used.ValueGet()) << "the value is set only at creation";
  }
  EXPECT_EQ(7, made.ValueGet()) << "destroying the object leaves the set";
  made.Destroy();
}

}  // namespace
