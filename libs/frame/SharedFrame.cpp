// Frozen: the trace texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
// CSharedObject::Init of both libraries: trace settings, the role on the
// start-up pipe, and the server's or the client's part after it.
#include "SharedFrame.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "ArdoTrace.h"
#include "Msc.h"

const char kFrameTraceDir[] = "/opt/corvalin/trace/";
const char kFrameInitSig[] = "BOOL CSharedObject::Init()";

namespace {

const int kAttempts = 2;
// Attempts that found another process's pipe do not count against kAttempts,
// up to this many: when several processes start at once, the pipe a process
// made after removing a stale one may already be replaced by a newer one.
const int kPeerPipeRetries = 16;

}  // namespace

bool FrameProfileTrusted(const char* pszCfgFile) {
  const uid_t euid = geteuid();
  struct stat link, st;
  // A link is followed only when this user or root made it, and what it names
  // is checked as well.
  if (lstat(pszCfgFile, &link) != 0 || (link.st_uid != euid && link.st_uid != 0)) return false;
  if (stat(pszCfgFile, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return (st.st_uid == euid || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

void FrameProfilePath(const char* pszCfgFile, char* path, int size) {
  if (MscFileExists(pszCfgFile) && FrameProfileTrusted(pszCfgFile))
    snprintf(path, static_cast<size_t>(size), "%s", pszCfgFile);
  else
    snprintf(path, static_cast<size_t>(size), "%s%s", kFrameTraceDir, pszCfgFile);
}

BOOL FrameInit(const FrameValues& values, CTInterface<SHAREDINFO>*& pInterface, const std::function<BOOL()>& serverWork,
               const std::function<BOOL()>& clientWork) {
  char profile[kMscPathSize];
  FrameProfilePath(values.pszCfgFile, profile, sizeof profile);
  g_trc.Enable_By_Profile(profile, true);
  KEB_TRACE_AS(TRC_INFO, kFrameInitSig, TRC_ENTER, "", "%s", "");
  if (MscFileExists(values.pszCfgFile) && !FrameProfileTrusted(values.pszCfgFile))
    KEB_TRACE_AS(TRC_WARNING, kFrameInitSig, TRC_INTERNAL, "trace profile in the current folder not used",
                 "'%s' is not a file of this user or root, or others may write it", values.pszCfgFile);

  delete pInterface;
  pInterface = new (std::nothrow) CTInterface<SHAREDINFO>();
  bool taken = false;
  int failed = 0, peerPipes = 0;
  while (pInterface && !taken && failed < kAttempts) {
    taken = pInterface->Open(values.pszFifoName, IF_TYPE_SERVER) != FALSE;
    if (taken) break;
    pInterface->Kill(values.pszFifoName);
    if (pInterface->PathHeld()) {
      // Another user's pipe, say, in a /tmp where only its owner may remove
      // it: this process serves on its own rather than give up.
      KEB_TRACE_AS(TRC_WARNING, kFrameInitSig, TRC_INTERNAL, "serving without a start-up pipe",
                   "'%s' cannot be removed", values.pszFifoName);
      taken = pInterface->ServeWithoutPipe() != FALSE;
      break;
    }
    if (pInterface->PeerPipeFound() && peerPipes < kPeerPipeRetries)
      ++peerPipes;
    else
      ++failed;
  }

  BOOL ret = FALSE;
  if (taken && pInterface->m_eType == IF_TYPE_SERVER) {
    pInterface->SharedGet()->ulVersion = values.ulVersion;
    values.pfnTracePublished(values.ulVersion);
    ret = serverWork();
  } else if (taken) {
    if (SHAREDINFO* shared = pInterface->SharedGet()) values.pfnTraceServerVersion(shared->ulVersion);
    ret = clientWork ? clientWork() : TRUE;
  }
  KEB_TRACE_AS(TRC_INFO, kFrameInitSig, TRC_LEAVE, "", "ret=%s", ret ? "true" : "false");
  return ret;
}
