// A stand-in for a library built on the start-up frame, driven by commands on
// standard input, one per line:
//   init   run the frame; prints "init=<0|1> role=<0|4|5> pid=<server pid>
//          shmid=<segment id> version=<shared version or -1>"
//   exit   end normally: the interface object is released as at unload
//   crash  end at once without any release (a crashed process)
// Arguments: profile name, pipe path, version to publish, result of the
// server work (1 or 0).
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ArdoTrace.h"
#include "SharedFrame.h"

namespace {

// The library's global object; built on first use, so that it goes before g_trc.
struct Library {
  CTInterface<SHAREDINFO>* pInterface = nullptr;
  ~Library() { delete pInterface; }
};

Library& Lib() {
  static Library lib;
  return lib;
}

void TracePublished(uint32_t version) {
  KEB_TRACE(TRC_VERBOSE, TRC_INTERNAL, "version info was published to clients", "%u", version);
}

void TraceServerVersion(uint32_t version) {
  KEB_TRACE(TRC_VERBOSE, TRC_INTERNAL, "", "Server reports version %u", version);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: frame_probe PROFILE PIPE VERSION WORK\n");
    return 2;
  }
  const FrameValues values = {argv[1], argv[2], static_cast<uint32_t>(std::atol(argv[3])), TracePublished,
                              TraceServerVersion};
  const BOOL work = static_cast<BOOL>(std::atoi(argv[4]));
  char line[64];
  while (std::fgets(line, sizeof line, stdin)) {
    if (std::strncmp(line, "init", 4) == 0) {
      CTInterface<SHAREDINFO>*& pIf = Lib().pInterface;
      BOOL ret = FrameInit(values, pIf, [&] {
        KEB_TRACE(TRC_VERBOSE, TRC_INTERNAL, "server work", "%d", work);
        return work;
      });
      SHAREDINFO* shared = pIf ? pIf->SharedGet() : nullptr;
      std::printf("init=%d role=%d pid=%d shmid=%d version=%d\n", ret, pIf ? pIf->m_eType : -1,
                  pIf ? pIf->m_Access.iServerPid : 0, pIf ? pIf->m_Access.iShmId : 0,
                  shared ? static_cast<int>(shared->ulVersion) : -1);
      std::fflush(stdout);
    } else if (std::strncmp(line, "crash", 5) == 0) {
      _exit(3);
    } else if (std::strncmp(line, "exit", 4) == 0) {
      break;
    }
  }
  return 0;
}
