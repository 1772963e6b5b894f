// The run of a stub whose setup file is downloaded (or found next to it) first: the
// question, the transfer, the publisher and token checks, the run of the setup file and
// the removal of the downloaded copy, in visible and hidden runs.
#include <gtest/gtest.h>

#include "SetupWorld.h"
#include "update/DownloadRules.h"

namespace {

using fake::SetupWorld;
using Events = std::vector<std::string>;

// The expected events below are built from these strings, so they must match the source and target
// that the download context uses.
const char* kUrl = "http://dl.test/app/setup.pkg";
const char* kDownloaded = "C:\\Temp\\setup.pkg";
// A key into w.packages, not a path: w.web maps kUrl to this package.
const char* kServed = "served setup.pkg";  // the package the server sends
const char* kPublisher = "Varnholt Software";

// A server that sends a sound setup file with the stub's token.
void ServesSetup(SetupWorld& w) {
  // The served package extracts an engine, so a run that accepts the file goes on to run it.
  w.packages[kServed].extraction = fake::ExtractsEngine();
  w.web[kUrl] = kServed;
}

// Findings that pass a publisher check: a trusted status, exactly one signer with the given name,
// and the package inside the signature.
stub::AuthenticodeFindings SignedBy(const std::string& name) {
  stub::AuthenticodeFindings f;
  f.trustStatus = stub::kTrustOk;
  f.signerCommonNames = {name};
  f.packageInsideSignature = true;
  return f;
}

TEST(DownloadFlow, FullRunInOrder) {
  SetupWorld w;
  ServesSetup(w);
  // A non-zero engine exit code shows that the code is passed through as the "exit code 7" event.
  w.engine.exitCode = 7;
  // false gives a visible run. With confirmDownload the user is asked once, and the event list
  // shows the answer was yes.
  stub::SetupContext context = SetupWorld::DownloadContext(false);
  context.confirmDownload = true;
  stub::SetupFlow(w, context).RunPlainPackage();
  // The whole visible sequence: ask, download with a window, reset progress, extract into working
  // folder SETUP_1, run the engine shown, pass on its exit code, remove the downloaded copy, and
  // delete the working folder last.
  EXPECT_EQ(w.events, (Events{
                          "status Downloading File...",
                          "confirm: yes",
                          std::string("download ") + kUrl + " -> " + kDownloaded + " with window",
                          "wait 300",
                          "reset progress",
                          "wait 700",
                          "status Extracting Files...",
                          "trace ========= ForegroundOp=TRUE ==========",
                          "show window",
                          "wait 1000",
                          std::string("extract ") + kDownloaded + " -> C:\\Temp\\SETUP_1",
                          "wait 1000",
                          "engine C:\\Temp\\SETUP_1\\engine.exe /x /TH_ID=_77 /OriginExe=\"C:\\Stub\\setup.exe\" shown",
                          "exit code 7",
                          std::string("remove ") + kDownloaded,
                          "delete working folder",
                      }));
  ASSERT_EQ(w.questions.size(), 1u);
  EXPECT_NE(w.questions[0].find("3.00"), std::string::npos) << w.questions[0];
  // The copy has to be gone from the fake file set, not just named in a remove event.
  EXPECT_EQ(w.files.count(kDownloaded), 0u);
}

TEST(DownloadFlow, HiddenRunAsksNothingAndOwnsNoWindow) {
  SetupWorld w;
  ServesSetup(w);
  stub::SetupContext context = SetupWorld::DownloadContext(true);
  // confirmDownload is set here, yet the hidden run must not ask.
  context.confirmDownload = true;
  stub::SetupFlow(w, context).RunPlainPackage();
  EXPECT_TRUE(w.questions.empty());
  // Only keeps events that start with the given prefixes. No wait events are expected in a hidden
  // run, the download has no window, the extraction is unattended and the engine runs hidden.
  EXPECT_EQ(fake::Only(w.events, {"download", "wait", "extract", "engine", "remove"}),
            (Events{std::string("download ") + kUrl + " -> " + kDownloaded,
                    std::string("extract ") + kDownloaded + " -> C:\\Temp\\SETUP_1 unattended",
                    "engine C:\\Temp\\SETUP_1\\engine.exe /x /TH_ID=_77 /OriginExe=\"C:\\Stub\\setup.exe\" hidden",
                    std::string("remove ") + kDownloaded}));
}

// Where the setup file comes from: next to the stub it is run in place (and kept), unless
// the package always downloads; the agent copy comes first when the package asks for it.
TEST(DownloadFlow, SourceOfTheSetupFile) {
  const struct {
    const char* name;
    bool besideStub, alwaysDownload, installAgent;
    Events events;
  } cases[] = {
      {"beside the stub", true, false, false, {"extract C:\\Stub\\setup.pkg -> C:\\Temp\\SETUP_1 unattended"}},
      {"always downloaded",
       true,
       true,
       false,
       {std::string("download ") + kUrl + " -> " + kDownloaded,
        std::string("extract ") + kDownloaded + " -> C:\\Temp\\SETUP_1 unattended",
        std::string("remove ") + kDownloaded}},
      {"agent copy first",
       true,
       false,
       true,
       {"agent copy AppUpdate.exe", "extract C:\\Stub\\setup.pkg -> C:\\Temp\\SETUP_1 unattended"}},
  };
  // Each case gets a fresh world. A copy beside the stub is added to the file set and made to
  // extract an engine.
  for (const auto& c : cases) {
    SetupWorld w;
    ServesSetup(w);
    if (c.besideStub) {
      w.files.insert("C:\\Stub\\setup.pkg");
      w.packages["C:\\Stub\\setup.pkg"].extraction = fake::ExtractsEngine();
    }
    stub::SetupContext context = SetupWorld::DownloadContext(true);
    context.alwaysDownload = c.alwaysDownload;
    context.installAgent = c.installAgent;
    context.agentName = "AppUpdate.exe";
    stub::SetupFlow(w, context).RunPlainPackage();
    // A copy beside the stub is run in place: there is no download and no remove event, so that
    // copy is kept. The agent copy comes before the extraction.
    EXPECT_EQ(fake::Only(w.events, {"agent copy", "download", "extract", "remove"}), c.events) << c.name;
    EXPECT_EQ(w.exitCode, 0u) << c.name;
  }
}

// Every way the setup file is refused or never arrives: no engine, exit code 1 (0 when
// the user declined), the text in a box or the trace, and a downloaded copy removed.
TEST(DownloadFlow, Refusals) {
  // An empty errorStart marks the case where the user declined. downloaded says whether a copy
  // arrived, which must then be removed.
  const struct {
    const char* name;
    void (*setUp)(SetupWorld&, stub::SetupContext&);
    const char* errorStart;  // the start of the error text; empty: none
    bool downloaded;         // a copy arrived (and is removed)
  } cases[] = {
      {"user declines the download",
       [](SetupWorld& w, stub::SetupContext& c) {
         c.confirmDownload = true;
         // The one question is answered no.
         w.answers = {false};
       },
       "", false},
      {"no connection", [](SetupWorld& w, stub::SetupContext&) { w.internet = false; },
       "No valid Internet Connection.<p>Can not Download File!<P><P>no route", false},
      {"transfer fails",
       [](SetupWorld& w, stub::SetupContext&) { w.transferError = "http://dl.test/app/setup.pkg --- HTTP status 500"; },
       "http://dl.test/app/setup.pkg --- HTTP status 500", false},
      {"transfer ends short", [](SetupWorld& w, stub::SetupContext&) { w.transferEndsShort = true; },
       "setup.pkg --- Error downloading file", false},
      {"other token", [](SetupWorld& w, stub::SetupContext&) { w.packages[kServed].downloadToken = "other"; },
       "Bad Secret Token!", true},
      {"no package at all", [](SetupWorld& w, stub::SetupContext&) { w.packages[kServed].downloadToken.clear(); },
       "Bad Secret Token!", true},
      {"server error page in its place",
       [](SetupWorld& w, stub::SetupContext&) {
         w.packages[kServed].downloadToken.clear();
         // The token is cleared and the head replaced with an HTML error page, so the report names
         // the page instead of a bad token.
         w.packages[kServed].head = "<HTML><HEAD><TITLE>404 Not Found</TITLE></HEAD>";
       },
       "<B>404 File Not Found...</B><P><P>URL:  http://dl.test/app/setup.pkg.", true},
      {"unsigned while a publisher is named", [](SetupWorld&, stub::SetupContext& c) { c.publisher = kPublisher; },
       "Bad Signature!<P>The setup file is not signed by Varnholt Software, so it was not run.<P><P>(no "
       "Authenticode signature)",
       true},
      {"signed by another publisher",
       [](SetupWorld& w, stub::SetupContext& c) {
         c.publisher = kPublisher;
         w.packages[kServed].signature = SignedBy("Someone Else");
       },
       "Bad Signature!<P>The setup file is not signed by Varnholt Software, so it was not run.<P><P>(other "
       "publisher",
       true},
  };
  // Runs every case both visible and hidden. Declined cases are skipped when hidden: a hidden run
  // never asks, so the decline never happens and the expectations below do not apply.
  for (bool hidden : {false, true}) {
    for (const auto& c : cases) {
      const std::string name = std::string(c.name) + (hidden ? ", hidden" : ", visible");
      SetupWorld w;
      ServesSetup(w);
      stub::SetupContext context = SetupWorld::DownloadContext(hidden);
      c.setUp(w, context);
      stub::SetupFlow(w, context).RunPlainPackage();
      const bool declined = !*c.errorStart;
      if (hidden && declined) continue;  // a hidden run never asks
      EXPECT_TRUE(fake::Only(w.events, {"extract", "engine"}).empty()) << name;
      // A decline leaves the exit code unset and reads as 0; every refusal sets exit code 1.
      EXPECT_EQ(w.exitCodeSet, !declined) << name;
      EXPECT_EQ(w.exitCode, declined ? 0u : 1u) << name;
      const Events errorTraces = fake::Only(w.events, {"trace 500 Error: "});
      if (declined) {
        EXPECT_TRUE(w.errorBoxes.empty() && errorTraces.empty()) << name;
      } else if (hidden) {
        EXPECT_TRUE(w.errorBoxes.empty()) << name;
        ASSERT_EQ(errorTraces.size(), 1u) << name;
        // A hidden run puts the error in exactly one trace line instead of a box. rfind with
        // position 0 is a prefix test against the hidden form of the error text.
        EXPECT_EQ(errorTraces[0].rfind("trace 500 Error: " + stub::HiddenErrorTraceText(c.errorStart).substr(8), 0), 0u)
            << name << ": " << errorTraces[0];
      } else {
        EXPECT_TRUE(errorTraces.empty()) << name;
        ASSERT_EQ(w.errorBoxes.size(), 1u) << name;
        // A visible run shows exactly one error box that starts with the case's text, and writes
        // no error trace.
        EXPECT_EQ(w.errorBoxes[0].rfind(c.errorStart, 0), 0u) << name << ": " << w.errorBoxes[0];
      }
      // A remove event appears only when a copy arrived. The copy must be absent either way, and
      // deleting the working folder stays the last event.
      EXPECT_EQ(fake::Only(w.events, {"remove"}),
                c.downloaded ? Events{std::string("remove ") + kDownloaded} : Events{})
          << name;
      EXPECT_EQ(w.files.count(kDownloaded), 0u) << name;
      EXPECT_EQ(w.events.back(), "delete working folder") << name;
    }
  }
}

// A named publisher is checked on the setup file before its token; without one the
// signature is never read.
TEST(DownloadFlow, PublisherCheck) {
  // With an empty publisher the signature is never read. With a named one it is read from the
  // downloaded file before extraction.
  for (const char* publisher : {"", kPublisher}) {
    SetupWorld w;
    ServesSetup(w);
    w.packages[kServed].signature = SignedBy(kPublisher);
    stub::SetupContext context = SetupWorld::DownloadContext(true);
    context.publisher = publisher;
    stub::SetupFlow(w, context).RunPlainPackage();
    EXPECT_EQ(fake::Only(w.events, {"read signature", "extract"}),
              *publisher ? (Events{std::string("read signature ") + kDownloaded,
                                   std::string("extract ") + kDownloaded + " -> C:\\Temp\\SETUP_1 unattended"})
                         : (Events{std::string("extract ") + kDownloaded + " -> C:\\Temp\\SETUP_1 unattended"}))
        << publisher;
    EXPECT_EQ(w.exitCode, 0u);
  }
}

// A visible run with a named publisher and an unsigned package still writes the reason for the
// refusal to the trace.
TEST(DownloadFlow, RefusedSignatureIsTraced) {
  SetupWorld w;
  ServesSetup(w);
  stub::SetupContext context = SetupWorld::DownloadContext(false);
  context.publisher = kPublisher;
  stub::SetupFlow(w, context).RunPlainPackage();
  EXPECT_EQ(fake::Only(w.events, {"trace 500 Setup file refused"}),
            Events{"trace 500 Setup file refused: no Authenticode signature"});
}

}  // namespace
