// Writes bioscli(8) at build time (`bioscli_manpage FILE`), or lists the tables the
// page comes from (`bioscli_manpage --table`: "command" or "option", tab, the name as
// typed, tab, the help text) for the test that reads the rendered page.
#include <cstdio>
#include <string>

#include "BioscliManPage.h"
#include "Commands.h"

namespace bioscli {

int Main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bioscli_manpage FILE | --table\n");
    return 2;
  }
  if (std::string(argv[1]) == "--table") {
    for (const CommandSpec& c : CommandTable()) std::printf("command\t%s\t%s\n", c.name, c.help);
    for (const OptionSpec& o : OptionTable()) std::printf("option\t--%s\t%s\n", o.name, o.help);
    return 0;
  }
  const std::string page = BioscliManPage();
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(page.data(), 1, page.size(), f) != page.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}

}  // namespace bioscli

int main(int argc, char** argv) { return bioscli::Main(argc, argv); }
