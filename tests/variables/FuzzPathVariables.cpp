// Fuzz target: the variable expander over any text, with any suffix and flags, on a
// made-up machine (also with a DBCS lead byte).
#include <cstddef>
#include <cstdint>
#include <string>

#include "FakeHostSystem.h"
#include "util/PathVariables.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::uint8_t flags = data[0];
  const std::string suffix = (flags & 1) ? "\\" : (flags & 2) ? "" : "/";
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  fake::Machine machine;
  machine.leadBytes = {'\x81', '\xE0'};
  machine.runTimeFolders = {{1, "C:\\rt1\\"}, {8, ""}};
  machine.folderPaths[0x8005] = "C:\\Users\\joe\\Documents";
  machine.AddDirectories({"C:\\Users\\joe\\Documents", "C:\\Users\\joe"});
  if (flags & 4) machine.originSwitch = text.substr(0, 20);
  stub::PathVariables variables(machine);
  variables.SetInstallFolders(flags & 8 ? "" : "C:\\App\\", "\\\\server\\share", "C:");
  if (flags & 16) variables.SetGenericValues(text);
  const std::string out = variables.Expand(text, suffix, (flags & 32) != 0, (flags & 64) == 0, (flags & 16) != 0);
  (void)out;
  return 0;
}
