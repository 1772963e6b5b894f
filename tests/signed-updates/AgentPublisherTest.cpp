// The agent's signature check of a new package on a made-up machine: it runs on the
// complete file before the token check, a refused package is deleted and never run, the
// refusal is logged with its code and reason and shown; without a publisher nothing is
// checked and the log says so once per check.
#include <gtest/gtest.h>

#include <algorithm>

#include "AgentTestKit.h"
#include "AgentWorld.h"
#include "update/PublisherCheck.h"

namespace {

using fake::AgentLog;
using fake::kServer;

const char* kPublisher = "Kelp Software Ltd";
const std::string kPackage = "C:\\App\\update.exe";
// Where a package is fetched to, and checked, before it is moved into place.
const std::string kStaged = kPackage + ".download";
const std::string kNotChecked = "PublisherCheck: no update publisher is named; the package was not signature-checked";

// The agent of fake::AgentRig, naming pin as its update publisher.
struct Rig : fake::AgentRig {
  explicit Rig(const std::string& pin) {
    stub::AgentIdentity identity = agent->Identity();
    identity.publisher = pin;
    agent = std::make_unique<stub::UpdateAgent>(world, settings, variables, identity);
  }
  void Check() {
    agent->State().tickCount = 0;
    agent->AgentTimerTick();
  }
  std::string OfferedPackage() { return world.web[std::string(kServer) + "/update.exe"]; }
};

stub::AuthenticodeFindings Signed(std::uint32_t status, const std::string& signer, bool inside = true) {
  stub::AuthenticodeFindings f;
  f.trustStatus = status;
  if (!signer.empty()) f.signerCommonNames = {signer};
  f.packageInsideSignature = inside;
  return f;
}

TEST(AgentPublisher, PackageRunsOnlyWhenSignedByThePublisher) {
  const stub::AuthenticodeFindings unsigned_ = stub::AuthenticodeFindings();
  const struct {
    const char* name;
    std::string pin;
    stub::AuthenticodeFindings signature;
    bool foreignToken;
    const char* refusal;  // the error box's text; nullptr when the package runs
  } cases[] = {
      {"no publisher, unsigned", "", unsigned_, false, nullptr},
      {"no publisher, signed by another", "", Signed(0, "Forgers Inc"), false, nullptr},
      {"signed by the publisher", kPublisher, Signed(0, kPublisher), false, nullptr},
      {"unsigned", kPublisher, unsigned_, false, "Package signature refused: no Authenticode signature"},
      {"signed by another", kPublisher, Signed(0, "Forgers Inc"), false,
       "Package signature refused: other publisher: signed by \"Forgers Inc\", not by \"Kelp Software Ltd\""},
      {"changed after signing", kPublisher, Signed(stub::kTrustBadDigest, kPublisher), false,
       "Package signature refused: bad digest: the file was changed after it was signed"},
      {"untrusted", kPublisher, Signed(0x800B0109, kPublisher), false,
       "Package signature refused: the system does not accept the signature (0x800B0109)"},
      {"package outside the signature", kPublisher, Signed(0, kPublisher, false), false,
       "Package signature refused: the package lies outside the signed part of the file"},
      // The signature passes; the token check that follows refuses.
      {"signed by the publisher, foreign token", kPublisher, Signed(0, kPublisher), true, "Bad Secret Token!"},
      // The signature is checked first: a foreign package is refused for its signature.
      {"signed by another, foreign token", kPublisher, Signed(0, "Forgers Inc"), true,
       "Package signature refused: other publisher: signed by \"Forgers Inc\", not by \"Kelp Software Ltd\""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    AgentLog log;
    Rig r(c.pin);
    r.OfferUpdate();
    if (c.foreignToken) {
      const std::string foreign = fake::AgentWorld::PackageWithToken(pkg::TokenScramble("other secret"));
      r.world.web[std::string(kServer) + "/update.exe"] = foreign;
    }
    r.world.signatures[r.OfferedPackage()] = c.signature;
    r.Check();

    const bool runs = c.refusal == nullptr;
    EXPECT_EQ(r.world.EventsStartingWith("run ").size(), runs ? 1u : 0u);
    EXPECT_EQ(r.Original("VersionOriginal"), runs ? "5" : "4");
    EXPECT_FALSE(r.world.HasFile(kPackage)) << "run or refused, the download is deleted";
    EXPECT_FALSE(r.world.HasFile(kStaged));
    EXPECT_EQ(r.world.EventsStartingWith("error"),
              runs ? std::vector<std::string>{} : std::vector<std::string>{std::string("error 0 Error: ") + c.refusal});
    // The product is only ended for an installation.
    EXPECT_EQ(r.world.EventsStartingWith("post to").size(), runs ? 1u : 0u);
    // The signature is read once, of the complete download before it is moved into place,
    // when a publisher is named.
    EXPECT_EQ(r.world.signatureReads, c.pin.empty() ? std::vector<std::string>{} : std::vector<std::string>{kStaged});

    const std::vector<std::string> checkLines = log.Containing("PublisherCheck");
    EXPECT_EQ(checkLines.size(), 1u);
    if (checkLines.size() != 1) continue;
    const std::string refusedBy = std::string("Package signature refused: ");
    if (c.pin.empty()) {
      EXPECT_EQ(checkLines[0], kNotChecked);
    } else if (runs || std::string(c.refusal) == "Bad Secret Token!") {
      EXPECT_EQ(checkLines[0], "PublisherCheck = OK - signed by \"Kelp Software Ltd\"");
    } else {
      EXPECT_EQ(checkLines[0], "PublisherCheck = 7 - Package signature refused (" +
                                   std::string(c.refusal).substr(refusedBy.size()) + ")");
    }
    if (!runs) {
      EXPECT_EQ(log.Containing("ERROR: "), std::vector<std::string>{std::string("ERROR: ") + c.refusal});
      // The refused file is gone before the box is shown: nobody may answer it for days.
      const std::vector<std::string>& events = r.world.events;
      const auto deleted = std::find(events.begin(), events.end(), "delete " + kStaged) - events.begin();
      const auto shown =
          std::find_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("error ", 0) == 0; }) -
          events.begin();
      EXPECT_LT(deleted, shown) << "deleted at event " << deleted << ", box at event " << shown;
    }
  }
}

TEST(AgentPublisher, CopyFromAnUpdateFolderIsCheckedToo) {
  // Test mode and update folders hand the agent a file instead of a download: the copy in
  // the agent's folder is checked and deleted, the folder's file is not the agent's to
  // delete.
  const struct {
    const char* name;
    bool testMode;
  } cases[] = {{"update folder", false}, {"test mode", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig r(kPublisher);
    r.OfferUpdate(c.testMode ? "" : "DownloadURL_UPDATE=C:\\Updates\r\n");
    if (c.testMode) {
      r.world.SetTestMode(true, "C:\\Updates");
      r.world.SetFile("C:\\Updates\\app.info", r.world.web[std::string(kServer) + "/app.info"]);
    }
    r.world.SetFile("C:\\Updates\\update.exe", r.OfferedPackage());
    r.Check();
    EXPECT_EQ(r.world.signatureReads, std::vector<std::string>{kStaged});
    EXPECT_TRUE(r.world.EventsStartingWith("run ").empty());
    EXPECT_FALSE(r.world.HasFile(kPackage));
    EXPECT_FALSE(r.world.HasFile(kStaged));
    EXPECT_TRUE(r.world.HasFile("C:\\Updates\\update.exe"));
    EXPECT_EQ(r.world.EventsStartingWith("error"),
              std::vector<std::string>{"error 0 Error: Package signature refused: no Authenticode signature"});
  }
}

TEST(AgentPublisher, WithoutPublisherTheLogSaysSoOncePerCheck) {
  AgentLog log;
  Rig r("");
  r.OfferUpdate();
  r.Check();
  EXPECT_EQ(log.Containing("not signature-checked").size(), 1u);
  // A second check (the next version) says it again, once.
  r.world.web[std::string(kServer) + "/app.info"] =
      fake::IniWrite(fake::IniWrite(r.world.web[std::string(kServer) + "/app.info"], "NewSetup", "VersionNew", "6"),
                     "NewSetup", "Stamp", "3");
  r.agent->State().armed = true;
  r.Check();
  EXPECT_EQ(r.world.EventsStartingWith("run ").size(), 2u);
  EXPECT_EQ(log.Containing("not signature-checked").size(), 2u);
}

TEST(AgentPublisher, NoticeIsNoPackageAndIsNotSignatureChecked) {
  Rig r(kPublisher);
  r.OfferUpdate();
  const std::string notice = "x|" + r.world.ownToken + "|a|b|Version 5 is out";
  r.world.web[std::string(kServer) + "/notice.txt"] = notice;
  r.world.web[std::string(kServer) + "/app.info"] +=
      "[General]\r\nAutoInform=1\r\n[AutoInform]\r\nNameOfInformFile=notice.txt\r\nSizeOfInformFile=" +
      std::to_string(notice.size()) + "\r\n";
  r.Check();
  EXPECT_TRUE(r.world.signatureReads.empty());
  EXPECT_EQ(r.world.EventsStartingWith("notice ").size(), 1u);
}

}  // namespace
