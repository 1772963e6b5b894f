// Fuzz target: parsing the transient overrides' text; the text form of the result must
// parse back to the same values.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "update/TransientOverrides.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  stub::TransientOverrides overrides;
  overrides.Parse(std::string(reinterpret_cast<const char*>(data), size));
  stub::TransientOverrides again;
  again.Parse(overrides.Text());
  if (again.Text() != overrides.Text()) std::abort();
  return 0;
}
