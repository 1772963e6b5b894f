// Frozen: the trace texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
// Named pipe, shared memory segment and semaphore set of the shared-object frame.
#include "ipccore.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "ArdoTrace.h"
#include "Msc.h"

namespace {

const int kReadStepMs = 100;

// Writing into a pipe without reader must give an error, not end the process.
void IgnoreSigpipe() { signal(SIGPIPE, SIG_IGN); }

// A read that found no data yet: the wait for the rest of a message goes on.
bool NoDataYet(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

}  // namespace

// ---------------------------------------------------------------- CIpcFifo

CIpcFifo::CIpcFifo() : m_fCreated(0), m_iFd(-1) { IgnoreSigpipe(); }

CIpcFifo::CIpcFifo(const char* path) : CIpcFifo() { *this = path; }

CIpcFifo::CIpcFifo(const CIpcFifo& other) : CIpcFifo() { *this = other; }

CIpcFifo::~CIpcFifo() { CleanUp(); }

void CIpcFifo::Reset() {
  CleanUp();
  m_fCreated = 0;
  m_iFd = -1;
}

CIpcFifo& CIpcFifo::operator=(const char* path) {
  Reset();
  IgnoreSigpipe();
  char expanded[kMscEnvirSize];
  m_csPath = MscExpandEnvir(path, expanded);
  return *this;
}

CIpcFifo& CIpcFifo::operator=(const CIpcFifo& other) {
  Reset();
  if (this != &other) m_csPath = other.m_csPath;
  return *this;
}

bool CIpcFifo::IsFifo() const {
  struct stat st;
  return m_iFd != -1 && fstat(m_iFd, &st) == 0 && S_ISFIFO(st.st_mode);
}

uid_t CIpcFifo::OwnerGet() const {
  struct stat st;
  return m_iFd != -1 && fstat(m_iFd, &st) == 0 ? st.st_uid : static_cast<uid_t>(-1);
}

int CIpcFifo::Create(mode_t mode) {
  if (m_csPath.IsEmpty()) {
    KEB_TRACE(TRC_ERROR, TRC_INTERNAL, "path is missing", "%s", "");
    return EINVAL;
  }
  if (mkfifo(m_csPath, mode) != 0) {
    int err = errno;
    KEB_TRACE(TRC_WARNING, TRC_INTERNAL, "", "mkfifo('%s', %d) returned error '%s'", static_cast<const char*>(m_csPath),
              static_cast<int>(mode), strerror(err));
    return err;
  }
  // Every user of the library may have to open the pipe, whatever the umask.
  // The mode is set through a descriptor of the pipe just made, never by
  // path: in a folder others can write to, the path may name another file by
  // the time a path-based call follows it.
  int fd = open(m_csPath, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd != -1) {
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISFIFO(st.st_mode) && st.st_uid == geteuid()) fchmod(fd, 0777);
    close(fd);
  }
  m_fCreated = 1;
  return 0;
}

int CIpcFifo::Open(int flags) {
  Close();
  m_iFd = open(m_csPath, flags, 0666);
  if (m_iFd == -1) {
    int err = errno;
    KEB_TRACE(TRC_ERROR, TRC_INTERNAL, "", "open('%s', %d) returned error '%s'", static_cast<const char*>(m_csPath),
              flags, strerror(err));
    return err;
  }
  return 0;
}

int CIpcFifo::Read(void* buffer, unsigned int length, int32_t timeout) {
  KEB_TRACE(TRC_CCVERBOSE, TRC_ENTER, "", "length=%u, timeout=%d", length, timeout);
  char* out = static_cast<char*>(buffer);
  long n = read(m_iFd, out, length);
  while (timeout >= 1 && n < static_cast<long>(length)) {
    if (n == -1) {
      KEB_TRACE(TRC_ERROR, TRC_INTERNAL, "", "'%s' error reading file (%d): '%s'", static_cast<const char*>(m_csPath),
                m_iFd, strerror(errno));
      KEB_TRACE(TRC_CCVERBOSE, TRC_LEAVE, "", "iRead=%d", 0);
      return 0;
    }
    KEB_TRACE(TRC_CCVERBOSE, TRC_INTERNAL, "", "Time left until timeout: %d ms", timeout * kReadStepMs);
    --timeout;
    usleep(kReadStepMs * 1000);
    long more = read(m_iFd, out + n, length - static_cast<unsigned long>(n));
    if (more > 0) {
      n += more;
    } else if (more == -1 && !NoDataYet(errno)) {
      // A real failure ends the wait; no data yet only costs one step.
      KEB_TRACE(TRC_ERROR, TRC_INTERNAL, "", "'%s' error reading file (%d): '%s'", static_cast<const char*>(m_csPath),
                m_iFd, strerror(errno));
      KEB_TRACE(TRC_CCVERBOSE, TRC_LEAVE, "", "iRead=%d", 0);
      return 0;
    }
  }
  KEB_TRACE(TRC_CCVERBOSE, TRC_LEAVE, "", "iRead=%ld", n);
  return static_cast<int>(n);
}

unsigned int CIpcFifo::Write(const void* buffer, unsigned int length) {
  KEB_TRACE(TRC_CCVERBOSE, TRC_ENTER, "", "length=%u", length);
  long n = write(m_iFd, buffer, length);
  unsigned int ret = length;
  if (n < static_cast<long>(length)) {
    KEB_TRACE(TRC_WARNING, TRC_INTERNAL, "", "'%s' fatal error writing file (%d): '%s'",
              static_cast<const char*>(m_csPath), m_iFd, n < 0 ? strerror(errno) : "short write");
    ret = 0;
  }
  KEB_TRACE(TRC_CCVERBOSE, TRC_LEAVE, "", "ret=%u", ret);
  return ret;
}

int CIpcFifo::Close() {
  if (m_iFd != -1) close(m_iFd);
  m_iFd = -1;
  return 0;
}

int CIpcFifo::Destroy() {
  if (m_fCreated && !m_csPath.IsEmpty()) {
    if (remove(m_csPath) != 0) {
      int err = errno;
      KEB_TRACE(TRC_WARNING, TRC_INTERNAL, "", "'%s' remove returned error '%s'", static_cast<const char*>(m_csPath),
                strerror(err));
      return err;
    }
  }
  m_fCreated = 0;
  return 0;
}

int CIpcFifo::CleanUp() {
  Close();
  return Destroy();
}

// ---------------------------------------------------------------- CIpcSharedMem

CIpcSharedMem::CIpcSharedMem(int id, int size, int flags) : m_iShmId(id), m_pData(nullptr) {
  const bool create = id == -1;
  if (create) {
    // Readable by every user of the library, writable only by its creator.
    m_iShmId = size < 0 ? -1 : shmget(IPC_PRIVATE, static_cast<size_t>(size), IPC_CREAT | 0644);
    if (m_iShmId == -1) {
      KEB_TRACE(TRC_ERROR, TRC_INTERNAL, "", "shmget(IPC_PRIVATE, %d) returned error '%s'", size, strerror(errno));
      return;
    }
  }
  void* data = shmat(m_iShmId, nullptr, flags);
  if (data == reinterpret_cast<void*>(-1)) {
    KEB_TRACE(TRC_ERROR, TRC_INTERNAL, "", "shmat(%d, %d) returned error '%s'", m_iShmId, flags, strerror(errno));
    // A segment nobody can attach would otherwise stay in the system for good.
    if (create) shmctl(m_iShmId, IPC_RMID, nullptr);
    return;
  }
  m_pData = data;
  // Only the creator marks the segment: an attacher must not remove a segment
  // that an id from elsewhere happens to name.
  if (create) shmctl(m_iShmId, IPC_RMID, nullptr);
}

CIpcSharedMem::~CIpcSharedMem() {
  if (m_pData) shmdt(m_pData);
}

// ---------------------------------------------------------------- CIpcSemaphor

CIpcSemaphor::CIpcSemaphor(int id, int value, int flags) : m_iSemId(id), m_fCreated(id == -1 ? 1 : 0) {
  if (id != -1) return;
  m_iSemId = semget(IPC_PRIVATE, 1, (flags & 0777) | IPC_CREAT);
  if (m_iSemId == -1) {
    KEB_TRACE(TRC_ERROR, TRC_INTERNAL, "", "semget(IPC_PRIVATE) returned error '%s'", strerror(errno));
    return;
  }
  if (semctl(m_iSemId, 0, SETVAL, value) != 0)
    KEB_TRACE(TRC_WARNING, TRC_INTERNAL, "", "semctl(%d, SETVAL, %d) returned error '%s'", m_iSemId, value,
              strerror(errno));
}

bool CIpcSemaphor::pv(int delta) {
  if (m_iSemId == -1) return false;
  struct sembuf op;
  op.sem_num = 0;
  op.sem_op = static_cast<short>(delta);
  op.sem_flg = SEM_UNDO;
  return semop(m_iSemId, &op, 1) == 0;
}

int CIpcSemaphor::ValueGet() { return semctl(m_iSemId, 0, GETVAL); }

int CIpcSemaphor::Destroy() {
  int ret = semctl(m_iSemId, 0, IPC_RMID);
  m_iSemId = -1;
  return ret;
}
