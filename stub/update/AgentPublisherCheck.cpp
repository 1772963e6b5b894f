// Frozen: the trace and log texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
// The agent's signature check of a fetched package: when its own package names an update
// publisher, a new package runs only when it carries a valid Authenticode signature of
// that publisher. It runs on the complete file, before the token check; the caller
// deletes a refused file and then shows the refusal.
#include "update/PublisherCheck.h"
#include "update/UpdateAgent.h"
#include "util/DebugLog.h"

namespace stub {

bool UpdateAgent::PublisherCheckPasses(int kind, const std::string& file, std::string& error) {
  if (kind != kPackageFile) return true;
  if (identity_.publisher.empty()) {
    LogLine("PublisherCheck: no update publisher is named; the package was not signature-checked");
    return true;
  }
  const PublisherDecision decision = DecidePublisher(identity_.publisher, platform_.ReadAuthenticode(file));
  if (decision.Accepted()) {
    LogLine("PublisherCheck = OK - signed by \"" + identity_.publisher + "\"");
    return true;
  }
  error = std::string(kPublisherRefusedText) + ": " + decision.reason;
  LogLine("PublisherCheck = " + std::to_string(kPublisherRefusedCode) + " - " + kPublisherRefusedText + " (" +
          decision.reason + ")");
  LogLine("ERROR: " + error);
  return false;
}

}  // namespace stub
