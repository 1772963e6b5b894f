// The shared-object frame's state: the role this process took on a library's
// start-up pipe, the server's access information and the shared record.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include "KebTypes.h"
#include "ipccore.h"

// Role of a process for one library.
enum E_IF_TYPE : int32_t {
  IF_TYPE_NONE = 0,
  IF_TYPE_SERVER = 4,
  IF_TYPE_CLIENT = 5,
};

// The record a server publishes in shared memory (4 bytes).
struct SHAREDINFO {
  uint32_t ulVersion;  // 0 while the server starts, then the published version
};
static_assert(sizeof(SHAREDINFO) == 4, "SHAREDINFO is 4 bytes");

// What travels through the start-up pipe (8 bytes, native byte order).
struct tagAccessInfo {
  int32_t iServerPid;  // process id of the server
  int32_t iShmId;      // System V id of the server's SHAREDINFO segment
};
static_assert(sizeof(tagAccessInfo) == 8, "the access information is 8 bytes");

template <class T>
class CTInterface {
 public:
  CTInterface();
  // Detaches the segment, then closes the pipe and removes its file if this
  // process made it.
  ~CTInterface();
  CTInterface(const CTInterface&) = delete;
  CTInterface& operator=(const CTInterface&) = delete;

  // One attempt to take a role on the pipe at path: the process that makes
  // the pipe serves; a process that finds an access record in it is a client.
  // The pipe decides the role; type only names the one the caller hopes for.
  // TRUE when a role was taken.
  BOOL Open(const char* path, E_IF_TYPE type);
  // Removes whatever file lies at path (a stale pipe).
  void Kill(const char* path);
  // Makes this process a server without a start-up pipe: its own segment,
  // nothing at the pipe's path. For a path that Kill could not clear.
  BOOL ServeWithoutPipe();

  // The shared record, or null (no segment, or a client that could not attach it).
  T* SharedGet() const;
  // Whether the last Open failed only because another process's pipe was at
  // the path (a pipe without access record, or one removed under our hands):
  // a race with other starting processes, not a fault.
  bool PeerPipeFound() const { return m_fPeerPipe; }
  // Whether the last Kill left a file at the path that this process may not
  // remove (another user's pipe in a sticky /tmp, a folder with content).
  bool PathHeld() const { return m_fPathHeld; }

  E_IF_TYPE m_eType;
  tagAccessInfo m_Access;  // the server's own values, or those read from the pipe
  CIpcFifo m_InitFifo;
  CIpcSharedMem* m_pSharedMem;

 private:
  BOOL OpenAsServer();
  BOOL OpenAsClient();
  BOOL SegmentCreate();
  void SegmentAttach(uid_t pipeOwner);
  void SegmentRelease();

  bool m_fPeerPipe;
  bool m_fPathHeld;
};

extern template class CTInterface<SHAREDINFO>;
