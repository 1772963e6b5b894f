// Frozen: the trace texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
// One attempt to take a role on a library's start-up pipe, removing a stale
// pipe, and the release of the frame's state.
#include "CTInterface.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <new>

#include "ArdoTrace.h"

namespace {

// The compiler's signature of Open names the BOOL typedef as well; the trace
// shows the signatures in their plain form.
const char kOpenSig[] = "BOOL CTInterface<T>::Open(const char*, E_IF_TYPE) [with T = SHAREDINFO]";
const char kKillSig[] = "void CTInterface<T>::Kill(const char*) [with T = SHAREDINFO]";
const char kReleaseSig[] = "CTInterface<T>::~CTInterface() [with T = SHAREDINFO]";

// Read-write and non-blocking, so that opening never waits for a peer and an
// empty pipe reads nothing. The pipe is never followed through a symbolic
// link: /tmp is writable by everyone.
const int kFifoOpenFlags = O_RDWR | O_NONBLOCK | O_NOFOLLOW;
const mode_t kFifoCreateMode = 0664;
// Steps of 100 ms allowed for the rest of an access record.
const int32_t kRecordTimeout = 100;

// Whether a record in a pipe owned by uid may be taken: only this process's
// own user and root are trusted to run its servers. Any other user could have
// made the pipe to steer this process.
bool TrustedOwner(uid_t uid) { return uid == geteuid() || uid == 0; }

// Why the segment a record names is not the server's, or null when it is:
// the process the record names must have made it, and the pipe's owner must
// have made and still own it. A pipe is open to every user, so a record in it
// may be anyone's; a segment under the pipe owner's name is not.
const char* SegmentMismatch(const tagAccessInfo& access, uid_t pipeOwner, size_t size, char* why, size_t whySize) {
  struct shmid_ds ds;
  if (shmctl(access.iShmId, IPC_STAT, &ds) != 0) {
    snprintf(why, whySize, "%s", strerror(errno));
  } else if (ds.shm_cpid != access.iServerPid) {
    snprintf(why, whySize, "made by process %d, not by the server %d", static_cast<int>(ds.shm_cpid),
             access.iServerPid);
  } else if (ds.shm_perm.cuid != pipeOwner || ds.shm_perm.uid != pipeOwner) {
    snprintf(why, whySize, "made by user %u and owned by user %u, not by the pipe's owner %u",
             static_cast<unsigned>(ds.shm_perm.cuid), static_cast<unsigned>(ds.shm_perm.uid),
             static_cast<unsigned>(pipeOwner));
  } else if (ds.shm_segsz < size) {
    snprintf(why, whySize, "%zu bytes, fewer than the record's %zu", static_cast<size_t>(ds.shm_segsz), size);
  } else {
    return nullptr;
  }
  return why;
}

}  // namespace

template <class T>
CTInterface<T>::CTInterface()
    : m_eType(IF_TYPE_NONE), m_Access{0, 0}, m_pSharedMem(nullptr), m_fPeerPipe(false), m_fPathHeld(false) {}

template <class T>
CTInterface<T>::~CTInterface() {
  KEB_TRACE_AS(TRC_INFO, kReleaseSig, TRC_ENTER, "", "this=0x%p", static_cast<void*>(this));
  SegmentRelease();
  KEB_TRACE_AS(TRC_INFO, kReleaseSig, TRC_LEAVE, "", "%s", "");
  // m_InitFifo's destructor closes the pipe and removes a file of its own.
}

template <class T>
T* CTInterface<T>::SharedGet() const {
  return m_pSharedMem ? static_cast<T*>(m_pSharedMem->DataGet()) : nullptr;
}

template <class T>
void CTInterface<T>::SegmentRelease() {
  delete m_pSharedMem;
  m_pSharedMem = nullptr;
}

template <class T>
BOOL CTInterface<T>::Open(const char* path, E_IF_TYPE type) {
  m_eType = IF_TYPE_NONE;
  m_fPeerPipe = false;
  m_fPathHeld = false;
  SegmentRelease();
  m_InitFifo = path;
  (void)type;  // the pipe alone decides
  KEB_TRACE_AS(TRC_INFO, kOpenSig, TRC_ENTER, "", "szInitFifo='%s'", m_InitFifo.PathGet());
  BOOL ret = FALSE;
  int err = m_InitFifo.Create(kFifoCreateMode);
  if (err == 0) {
    ret = OpenAsServer();
  } else if (err == EEXIST) {
    ret = OpenAsClient();
  } else {
    KEB_TRACE_AS(TRC_ERROR, kOpenSig, TRC_INTERNAL, "", "unknown error <%d> during creating/opening fifo '%s': %s", err,
                 m_InitFifo.PathGet(), strerror(err));
  }
  KEB_TRACE_AS(TRC_INFO, kOpenSig, TRC_LEAVE, "", "ret=%s", ret ? "true" : "false");
  return ret;
}

template <class T>
BOOL CTInterface<T>::OpenAsServer() {
  int err = m_InitFifo.Open(kFifoOpenFlags);
  // What opened must be the pipe this process just made.
  if (err == 0 && (!m_InitFifo.IsFifo() || m_InitFifo.OwnerGet() != geteuid())) err = ENXIO;
  if (err != 0) {
    KEB_TRACE_AS(TRC_ERROR, kOpenSig, TRC_INTERNAL, "", "fifo '%s' was created but could not be opened: %s",
                 m_InitFifo.PathGet(), strerror(err));
    m_InitFifo.Close();
    return FALSE;
  }
  KEB_TRACE_AS(TRC_INFO, kOpenSig, TRC_INTERNAL, "created fifo was opened", "name='%s'", m_InitFifo.PathGet());
  // The pipe stays open as long as this object lives; the server writes nothing into it.
  return SegmentCreate();
}

template <class T>
BOOL CTInterface<T>::SegmentCreate() {
  m_pSharedMem = new (std::nothrow) CIpcSharedMem(-1, sizeof(T), 0);
  if (!SharedGet()) {
    KEB_TRACE_AS(TRC_ERROR, kOpenSig, TRC_INTERNAL, "new CIpcSharedMem failed", "sizeof(T)=%d",
                 static_cast<int>(sizeof(T)));
    SegmentRelease();
    return FALSE;
  }
  m_Access.iServerPid = static_cast<int32_t>(getpid());
  m_Access.iShmId = m_pSharedMem->IdGet();
  SharedGet()->ulVersion = 0;
  m_eType = IF_TYPE_SERVER;
  return TRUE;
}

template <class T>
BOOL CTInterface<T>::ServeWithoutPipe() {
  m_eType = IF_TYPE_NONE;
  SegmentRelease();
  m_InitFifo.Close();
  return SegmentCreate();
}

template <class T>
BOOL CTInterface<T>::OpenAsClient() {
  int err = m_InitFifo.Open(kFifoOpenFlags);
  if (err == 0 && !m_InitFifo.IsFifo()) {
    // A file or device at the pipe's path is never read or written.
    m_InitFifo.Close();
    KEB_TRACE_AS(TRC_WARNING, kOpenSig, TRC_INTERNAL, "fifo could not be opened", "name='%s'; %s", m_InitFifo.PathGet(),
                 "not a fifo");
    return FALSE;
  }
  if (err != 0) {
    KEB_TRACE_AS(TRC_WARNING, kOpenSig, TRC_INTERNAL, "fifo could not be opened", "name='%s'; %s", m_InitFifo.PathGet(),
                 strerror(err));
    m_fPeerPipe = err == ENOENT;  // removed by another process since our mkfifo failed
    return FALSE;
  }
  const uid_t owner = m_InitFifo.OwnerGet();
  if (!TrustedOwner(owner)) {
    // Its content is never read: the attempt fails, and the pipe is removed
    // where this process may remove it.
    char why[64];
    snprintf(why, sizeof why, "owned by user %u, neither this user nor root", static_cast<unsigned>(owner));
    m_InitFifo.Close();
    KEB_TRACE_AS(TRC_WARNING, kOpenSig, TRC_INTERNAL, "fifo could not be opened", "name='%s'; %s", m_InitFifo.PathGet(),
                 why);
    return FALSE;
  }
  int got = m_InitFifo.Read(&m_Access, sizeof m_Access, kRecordTimeout);
  if (got == 0) {
    KEB_TRACE_AS(TRC_WARNING, kOpenSig, TRC_INTERNAL, "m_InitFifo.Read returned zero", "%s", "");
    m_InitFifo.Close();
    m_fPeerPipe = true;  // a running or crashed server's pipe
    return FALSE;
  }
  if (got != static_cast<int>(sizeof m_Access)) {
    // A partial record is no record: its missing bytes would name a stranger's segment.
    KEB_TRACE_AS(TRC_WARNING, kOpenSig, TRC_INTERNAL, "m_InitFifo.Read returned a short record", "iRead=%d", got);
    m_Access = tagAccessInfo{0, 0};
    m_InitFifo.Close();
    return FALSE;
  }
  KEB_TRACE_AS(TRC_VERBOSE, kOpenSig, TRC_INTERNAL,
               "--------------------------------------------------------------------------------",
               "PID server = %d, shared mem id = %d", m_Access.iServerPid, m_Access.iShmId);
  KEB_TRACE_AS(TRC_VERBOSE, kOpenSig, TRC_INTERNAL, "writing access information", "%s", "");
  // Put the record back, so that the next client finds it as well.
  m_InitFifo.Write(&m_Access, sizeof m_Access);
  SegmentAttach(owner);
  m_InitFifo.Close();
  m_eType = IF_TYPE_CLIENT;
  return TRUE;
}

template <class T>
void CTInterface<T>::SegmentAttach(uid_t pipeOwner) {
  char why[160];
  if (SegmentMismatch(m_Access, pipeOwner, sizeof(T), why, sizeof why)) {
    // Not attached, whoever named it: a client without shared information.
    KEB_TRACE_AS(TRC_ERROR, kOpenSig, TRC_INTERNAL, "", "new CIpcSharedMem(%d, 0, SHM_RDONLY) failed: %s",
                 m_Access.iShmId, why);
    return;
  }
  m_pSharedMem = new (std::nothrow) CIpcSharedMem(m_Access.iShmId, 0, SHM_RDONLY);
  if (!SharedGet()) {
    KEB_TRACE_AS(TRC_ERROR, kOpenSig, TRC_INTERNAL, "", "new CIpcSharedMem(%d, 0, SHM_RDONLY) failed", m_Access.iShmId);
    SegmentRelease();  // a client without shared information
  }
}

template <class T>
void CTInterface<T>::Kill(const char* path) {
  KEB_TRACE_AS(TRC_INFO, kKillSig, TRC_ENTER, "", "szInitPipe='%s'", path);
  struct stat st;
  m_fPathHeld = false;
  if (path && lstat(path, &st) == 0) {
    if (remove(path) != 0) {
      int err = errno;
      KEB_TRACE_AS(TRC_ERROR, kKillSig, TRC_INTERNAL, " error on deleting", "szFifo='%s': errno='%s'", path,
                   strerror(err));
      m_fPathHeld = err != ENOENT;  // gone meanwhile is not held
    } else {
      KEB_TRACE_AS(TRC_VERBOSE, kKillSig, TRC_INTERNAL, "", "removed: %s", path);
    }
  }
  KEB_TRACE_AS(TRC_INFO, kKillSig, TRC_LEAVE, "", "%s", "");
}

template class CTInterface<SHAREDINFO>;
