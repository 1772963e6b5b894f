// Runs one scheduled check of the agent against an arbitrary update-info file on a
// made-up machine (tests/agent/AgentWorld.h): the reading of every key, the decision and
// whatever follows from it. The agent must not crash, must keep the installed product's
// settings and may only advance the installed version, to the offered one, by running
// the package.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "AgentWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fake::AgentRig rig;
  rig.OfferUpdate();
  const std::string info(reinterpret_cast<const char*>(data), size);
  // Half of the inputs follow a sound file, so that the fuzzer reaches the later steps.
  const bool afterSoundFile = size > 0 && (data[0] & 1) != 0;
  std::string& served = rig.world.web[std::string(fake::kServer) + "/app.info"];
  served = afterSoundFile ? served + info : info;

  rig.agent->PerformShot();

  if (rig.Original("ProgramName") != "Old Product") std::abort();
  const std::string version = rig.Original("VersionOriginal");
  const bool ran = !rig.world.EventsStartingWith("run ").empty();
  if (version != "4" && !ran) std::abort();
  if (ran && version != std::to_string(rig.settings.VersionNew())) std::abort();
  return 0;
}
