// The start-up frame both libraries run as their CSharedObject::Init:
//
//   1. the trace is switched on from the library's profile (in the current
//      directory when this user or root owns it and nobody else may write it,
//      else under /opt/corvalin/trace/);
//   2. a new interface object replaces the one an earlier Init left;
//   3. at most two attempts to take a role on the library's start-up pipe
//      (CTInterface::Open); a failed attempt removes the file at the pipe's
//      path (CTInterface::Kill); a file there that this process may not
//      remove (another user's pipe in a sticky /tmp) makes it a server
//      without a pipe;
//   4. a server publishes its version in the shared record and then does the
//      library's own start-up work, whose result is Init's result;
//   5. a client traces the version its server reports and then does the
//      library's client work, if any, whose result is Init's result (TRUE
//      without);
//   6. "Leave" with "ret=true" or "ret=false".
//
// A library describes itself with FrameValues and passes its server work:
//
//   const FrameValues kValues = {"kelbapi.ini", "/tmp/....sync", 120, TracePublished, TraceServerVersion};
//   BOOL CSharedObject::Init() {
//     return FrameInit(kValues, m_pInterface, [this] { return ServerStart(); });
//   }
//
// The interface object lives in the library's g_SharedObject; deleting it at
// unload detaches the segment and removes the pipe file this process made.
#pragma once

#include <stdint.h>

#include <functional>

#include "CTInterface.h"
#include "KebTypes.h"

// The values in which the libraries' start-up differs.
struct FrameValues {
  const char* pszCfgFile;   // trace profile name, e.g. "kelbapi.ini"
  const char* pszFifoName;  // the library's start-up pipe
  uint32_t ulVersion;       // version the server publishes
  // The library's own trace line for "the version was published" (server) and
  // for "the server reports version v" (client, only when the segment is attached).
  void (*pfnTracePublished)(uint32_t ulVersion);
  void (*pfnTraceServerVersion)(uint32_t ulVersion);
};

// Folder searched for the trace profile when the current directory has none.
extern const char kFrameTraceDir[];
// The signature both libraries trace their Init under, also for the lines a
// library's own trace callbacks write during it.
extern const char kFrameInitSig[];

// The whole of CSharedObject::Init around the library's server work (see
// above). pInterface is the library's interface slot: an object already in it
// is released first, and the new one stays there (also after a failure, with
// role none) until the library deletes it.
BOOL FrameInit(const FrameValues& values, CTInterface<SHAREDINFO>*& pInterface, const std::function<BOOL()>& serverWork,
               const std::function<BOOL()>& clientWork = nullptr);

// The trace profile FrameInit uses for this name: the name itself when such a
// file lies in the current directory and FrameProfileTrusted says so, else
// kFrameTraceDir + name.
void FrameProfilePath(const char* pszCfgFile, char* path, int size);
// Whether the profile at this path may steer the trace: a regular file (or
// this user's or root's link to one) that this user or root owns and that
// neither group nor others may write. A profile names the file the trace
// writes to and empties; the current folder may be anyone's.
bool FrameProfileTrusted(const char* pszCfgFile);
