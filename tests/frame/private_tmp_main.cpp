// keb_private_tmp COMMAND [ARG...]
// Runs COMMAND in a private /tmp (PrivateTmp.h): a mount and IPC namespace of
// its own with an empty tmpfs on /tmp, where the folders under the machine's
// /tmp that hold this program, the current folder, an argument or a path in
// the environment stay visible. Needs root; without, it fails with one line
// that says why.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "PrivateTmp.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: keb_private_tmp COMMAND [ARG...]\n");
    return 2;
  }
  const std::vector<std::string> args(argv + 1, argv + argc);
  const std::string error = probetest::EnterPrivateTmp(args);
  if (!error.empty()) {
    std::fprintf(stderr, "keb_private_tmp: cannot run %s without a private /tmp (root only): %s\n", argv[1],
                 error.c_str());
    return 1;
  }
  execvp(argv[1], argv + 1);
  std::perror(argv[1]);
  return 127;
}
