// Writes pkgbuild(1) at build time (`pkgbuild_manpage FILE`), or lists the option
// table the page comes from (`pkgbuild_manpage --table`: "option", tab, "--NAME",
// tab, the help text) for the test that reads the rendered page.
#include <cstdio>
#include <iostream>
#include <string>

#include "ManPage.h"
#include "OptionTable.h"

namespace pkgbuild {

int Main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: pkgbuild_manpage FILE | --table\n";
    return 2;
  }
  if (std::string(argv[1]) == "--table") {
    for (const auto& o : OptionTable()) std::cout << "option\t--" << o.name << "\t" << o.help << "\n";
    return 0;
  }
  const std::string page = PkgbuildManPage();
  std::FILE* f = std::fopen(argv[1], "wb");
  if (!f || std::fwrite(page.data(), 1, page.size(), f) != page.size() || std::fclose(f) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  return 0;
}

}  // namespace pkgbuild

int main(int argc, char** argv) { return pkgbuild::Main(argc, argv); }
