// Inter-process primitives of the shared-object frame: a named pipe in the file
// system, a System V shared memory segment and a System V semaphore set of one
// semaphore. Failures come back as errno values or boolean results and are
// traced through g_trc; nothing throws.
#pragma once

#include <stdint.h>
#include <sys/types.h>

#include "CString.h"

// A named pipe (FIFO). The object remembers whether it made the file, so that
// it removes only a file of its own.
class CIpcFifo {
 public:
  CIpcFifo();
  CIpcFifo(const char* path);
  CIpcFifo(const CIpcFifo& other);
  ~CIpcFifo();

  // Closes the pipe and removes a file this object made, then takes the new
  // path with environment variables expanded.
  CIpcFifo& operator=(const char* path);
  // As above with the other's path; neither its descriptor nor its created flag
  // is taken over.
  CIpcFifo& operator=(const CIpcFifo& other);

  operator const char*() const { return m_csPath; }
  const char* PathGet() const { return m_csPath; }
  bool CheckOpen() const { return m_iFd != -1; }
  // True when the open descriptor is a FIFO (not a file or a device that
  // happened to lie at the path).
  bool IsFifo() const;
  // Owner of the open pipe, (uid_t)-1 when none is open.
  uid_t OwnerGet() const;

  // Makes the FIFO file (permissions 0777 whatever mode says, set through a
  // descriptor of the new pipe): 0 or an errno value, 17 (EEXIST) when
  // something exists at the path, 22 without a path.
  int Create(mode_t mode);
  // Opens the path with these open() flags: 0 or an errno value. An open
  // descriptor is closed first.
  int Open(int flags);
  // Reads up to length bytes. With timeout >= 1 a partial message is completed
  // in steps of 100 ms, at most timeout steps; returns the bytes read, 0 on an
  // error. With timeout 0 returns the result of the one read (-1 on error).
  int Read(void* buffer, unsigned int length, int32_t timeout);
  // One write: length, or 0 when fewer bytes were written.
  unsigned int Write(const void* buffer, unsigned int length);
  int Close();
  // Removes the file if this object made it: 0 or an errno value.
  int Destroy();
  int CleanUp();

 private:
  void Reset();

  CString m_csPath;  // with environment variables expanded
  short m_fCreated;  // 1 when this object made the file
  int m_iFd;         // -1 when closed
};

// A System V shared memory segment, attached at construction and detached at
// destruction. A segment this object creates is marked for removal as soon as
// it is attached, so it never outlives the last process that has it attached.
class CIpcSharedMem {
 public:
  // id -1: create a new private segment of size bytes (permissions 0644);
  // otherwise use the segment with this id. Then attach it with these shmat()
  // flags (0 read-write, SHM_RDONLY read-only). DataGet() is null on failure.
  CIpcSharedMem(int id, int size, int flags);
  ~CIpcSharedMem();
  CIpcSharedMem(const CIpcSharedMem&) = delete;
  CIpcSharedMem& operator=(const CIpcSharedMem&) = delete;

  int IdGet() const { return m_iShmId; }
  void* DataGet() const { return m_pData; }

 private:
  int m_iShmId;
  void* m_pData;  // null when not attached
};

// A System V semaphore set of one semaphore. The set outlives the object;
// Destroy() removes it. Operations use SEM_UNDO, so the system reverts a
// process's changes when it ends.
class CIpcSemaphor {
 public:
  // id -1: create a new private set with the permission bits of flags and set
  // its value; otherwise use the set with this id.
  CIpcSemaphor(int id, int value, int flags);
  ~CIpcSemaphor() {}

  // One operation of delta units on the semaphore (waits while a negative
  // delta cannot be taken); false without a set or when the call failed.
  bool pv(int delta);
  bool p(int n) { return pv(-n); }
  bool v(int n) { return pv(n); }
  int ValueGet();  // -1 on error
  int Destroy();

  int IdGet() const { return m_iSemId; }
  bool CreatedGet() const { return m_fCreated != 0; }

 private:
  int m_iSemId;      // -1 when none
  short m_fCreated;  // 1 when this object created the set
};
