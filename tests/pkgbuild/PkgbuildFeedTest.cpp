// pkgbuild feed and verify --feed: the update-info file read back through the agent's
// own settings accessors and check, the notice through the agent's descrambler, every
// refusal, and files planted where the feed is written.
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "Feed.h"
#include "FeedRules.h"
#include "PkgbuildHarness.h"
#include "format/TokenUnscramble.h"
#include "update/NoticeFile.h"
#include "update/UpdateCheck.h"
#include "update/UpdateSettings.h"

// The agent tests' made-up machine and ini reader: an ini reader independent of pkgbuild's.
#include "FakeHostSystem.h"
#include "IniText.h"

using namespace harness;
using namespace pkgbuild;

namespace {

// These are the same exit codes as the errors tests: 1 for work that cannot be done and 2 for a
// command line that cannot be followed.
constexpr int kFailure = 1, kUsage = 2;
// This is passed as the environment prefix of each run, so the stamp comes from a fixed clock.
const std::string kEpoch = "SOURCE_DATE_EPOCH=1700000000";
// Stamps count minutes: 1700000000 / 60 = 28333333, with the remainder dropped by integer
// division.
constexpr int64_t kEpochStamp = 1700000000 / 60;
// The text holds '|' and tags even though finished notices separate their fields with '|', so the
// round trip through scrambling must return it whole.
const std::string kNoticeText = "Version 3 is out.<P>Get it <B>now</B> | from the web.";

// The agent's view of its folder: the update-info file it fetched and nothing else.
class AgentFolder : public fake::Machine {
 public:
  // The fetched feed text is kept as the only file this machine can read.
  explicit AgentFolder(const std::string& feedText) : feed_(feedText) {}
  std::string ReadProfileText(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& def) override {
    // Only C:\App\app.info, in any letter case, is answered from the feed; any other file returns
    // the default, as if absent.
    return stub::AsciiEqualsNoCase(file, "C:\\App\\app.info") ? fake::IniRead(feed_, section, key, def) : def;
  }

 private:
  // This is the raw ini text that the independent fake::IniRead parses.
  std::string feed_;
};

// folder is declared before settings, so it is constructed first and settings is given an
// already-built machine.
struct AgentView {
  AgentFolder folder;
  stub::UpdateSettings settings;
  // The folder and info-file name are chosen to match the one path AgentFolder answers for.
  explicit AgentView(const std::string& feedText)
      : folder(feedText), settings(folder, "C:\\App", "app.info", "app.original") {}
};

// On failure this returns a text no real secret equals, so a damaged token shows plainly in the
// failed expectation.
std::string Unscrambled(const std::string& token) {
  std::string secret;
  // TokenUnscramble fills secret only when it reports success.
  return pkg::TokenUnscramble(token, secret) ? secret : "(damaged token)";
}

}  // namespace

// This fixture adds a built package, a notice source and helpers that run "pkgbuild feed" against
// them.
class FeedTest : public PkgbuildTest {
 protected:
  // Each test starts from a fresh package with token s3cret, info file app.info and agent
  // AppUpdate.exe. The refusal cases below test names against exactly these.
  void SetUp() override {
    PkgbuildTest::SetUp();
    Source("setup.exe", "engine");
    // 20000 random bytes give the package a sizable payload; stored without compression it exceeds
    // the 12000-byte volume size used later.
    Source("data.bin", RandomBytes(20000, 3));
    ::mkdir(Path("pkg").c_str(), 0755);
    // A setup that installs the agent "AppUpdate.exe", which fetches "app.info".
    ASSERT_EQ(
        Build(Package(), "--engine setup.exe --token s3cret --info-file app.info --agent-name AppUpdate.exe").exitCode,
        0);
    // The notice is written outside out/, so only feed output lands in the output folder.
    WriteAt(Path("notice.txt"), kNoticeText);
  }

  std::string Package() const { return Path("pkg/update.exe"); }
  std::string FeedPath() const { return Path("out/app.info"); }
  std::string NoticePath() const { return Path("out/update.notice"); }
  uint64_t SizeOf(const std::string& path) const { return ReadFile(path).size(); }

  // pkgbuild feed PACKAGE --out out/app.info OPTIONS
  Result Feed(const std::string& options, const std::string& env = kEpoch) {
    // Options follow --out. env defaults to kEpoch, so stamps are the same from run to run unless
    // a test clears it.
    return Pkgbuild("feed " + Quote(Package()) + " --out " + Quote(FeedPath()) + " " + options, env);
  }
  // This reads the token from the built package itself, for making notices that match it.
  std::string PackageToken() const { return stub::TGFileInfo(Package()).Token(false); }
};

TEST_F(FeedTest, TheAgentReadsWhatTheOptionsSayAndTakesTheUpdate) {
  const Result r = Feed(
      "--version 3 --url http://updates.example/app --valid-versions 1,2 --program-name 'Sample Product'"
      " --running-process '<InstallDir>product.exe' --shutdown close --restart --background");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // stdout reports the path written and the version.
  EXPECT_NE(r.out.find("wrote " + FeedPath() + ": version 3"), std::string::npos) << r.out;
  // With no --notice, only the feed is written.
  EXPECT_EQ(OutputFolder(), std::vector<std::string>{"app.info"});

  AgentView agent(ReadFile(FeedPath()));
  stub::UpdateSettings& s = agent.settings;
  EXPECT_EQ(s.DownloadUrlUpdate(), "http://updates.example/app");
  EXPECT_EQ(s.NameOfUpdateFile(), "update.exe");
  // SizeOfUpdateFile must equal the package's byte count, which the agent's size check compares
  // against.
  EXPECT_EQ(s.SizeOfUpdateFile(), static_cast<int64_t>(SizeOf(Package())));
  EXPECT_EQ(s.VersionNew(), 3);
  // The stamp is the epoch's minute, 28333333.
  EXPECT_EQ(s.NewStamp(), kEpochStamp);
  EXPECT_EQ(s.ValidVersions(), "1,2");
  EXPECT_EQ(s.NewProgramName(), "Sample Product");
  EXPECT_EQ(s.RunningProcess(), "<InstallDir>product.exe");
  // The word "close" is stored as the exact text the agent compares.
  EXPECT_EQ(s.ShutDownMethod(), "Using WM_CLOSE");
  EXPECT_TRUE(s.RestartProcess());
  EXPECT_TRUE(s.BackgroundUpdate());
  // Options not given read as off, and with no notice AutoInform is 0.
  EXPECT_FALSE(s.RequestConfirmationBeforeDownload());
  EXPECT_EQ(s.AutoInform(), 0);

  // An installation of version 1 that never updated takes it; one of version 3 does not.
  for (const auto& [installed, code] :
       std::vector<std::pair<int32_t, int>>{{1, stub::kCheckOk}, {3, stub::kCheckNotNewer}}) {
    // The installed version labels each iteration's failures.
    SCOPED_TRACE(installed);
    stub::UpdateCheckInputs in;
    in.fetched = true;
    in.versionOriginal = installed;
    in.versionNew = s.VersionNew();
    // An original stamp of 0 stands for an installation that never took an update.
    in.originalStamp = 0;
    in.newStamp = s.NewStamp();
    in.validVersions = s.ValidVersions();
    // Version 1 is below 3 and listed in "1,2", so it gets kCheckOk; version 3 equals the new
    // version, so it gets kCheckNotNewer. The size lambda compares the feed's size with the real
    // file.
    EXPECT_EQ(stub::DecideUpdateCheck(
                  in, [&] { return stub::SizeMatches(s.SizeOfUpdateFile(), static_cast<int64_t>(SizeOf(Package()))); }),
              code);
  }
  // What feed wrote, verify --feed accepts.
  const Result v = Pkgbuild("verify --feed " + Quote(FeedPath()) + " " + Quote(Package()));
  // The check above and verify --feed must agree that this pair is sound.
  EXPECT_EQ(v.exitCode, 0) << v.out;
  EXPECT_NE(v.out.find("sound:"), std::string::npos) << v.out;
}

TEST_F(FeedTest, EachFlagOptionSwitchesOnItsOwnKeyOnly) {
  using Getter = bool (stub::UpdateSettings::*)();
  // Each row gives the options and the getter that must read true for them.
  const struct {
    const char* options;
    Getter on;
  } cases[] = {
      {"--ask-download", &stub::UpdateSettings::RequestConfirmationBeforeDownload},
      {"--ask-install", &stub::UpdateSettings::RequestConfirmationBeforeInstall},
      {"--background", &stub::UpdateSettings::BackgroundUpdate},
      {"--restart --running-process p.exe", &stub::UpdateSettings::RestartProcess},
      {"--inform-finish", &stub::UpdateSettings::InformFinish},
      {"--remove-startup-shortcut", &stub::UpdateSettings::RemoveStartUpShortcut},
      {"--remove-check-shortcut", &stub::UpdateSettings::RemoveCheckForNewUpdateShortcut},
      {"--ask-download --ask-download-force", &stub::UpdateSettings::RequestConfirmationBeforeDownloadForce},
      {"--ask-install --ask-install-force", &stub::UpdateSettings::RequestConfirmationBeforeInstallForce},
  };
  // These are all nine flag getters; counting how many read true shows whether an option set a key
  // it should not.
  const Getter all[] = {&stub::UpdateSettings::RequestConfirmationBeforeDownload,
                        &stub::UpdateSettings::RequestConfirmationBeforeDownloadForce,
                        &stub::UpdateSettings::RequestConfirmationBeforeInstall,
                        &stub::UpdateSettings::RequestConfirmationBeforeInstallForce,
                        &stub::UpdateSettings::BackgroundUpdate,
                        &stub::UpdateSettings::RestartProcess,
                        &stub::UpdateSettings::InformFinish,
                        &stub::UpdateSettings::RemoveStartUpShortcut,
                        &stub::UpdateSettings::RemoveCheckForNewUpdateShortcut};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.options);
    // Each case replaces the feed written by the one before.
    const Result r = Feed(std::string("--version 3 --url http://u.example/a ") + c.options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    AgentView agent(ReadFile(FeedPath()));
    int on = 0;
    // Calls each member function pointer on the settings read from the feed.
    for (Getter g : all) on += (agent.settings.*g)() ? 1 : 0;
    // The getter this row names must be among those switched on.
    EXPECT_TRUE((agent.settings.*c.on)());
    // The force flags come with their base flag; every other option sets one key.
    EXPECT_EQ(on, std::string(c.options).find("force") != std::string::npos ? 2 : 1);
  }
  // Each shutdown word becomes the text the agent compares exactly.
  const std::pair<const char*, const char*> methods[] = {{"box", "Issue a Message Box"},
                                                         {"close", "Using WM_CLOSE"},
                                                         {"quit", "Using WM_QUIT"},
                                                         {"terminate", "Using Terminate Process"},
                                                         {"none", "Don't Shut Down"}};
  // Each shutdown word needs --running-process, as the refusals below require.
  for (const auto& [word, text] : methods) {
    ASSERT_EQ(
        Feed(std::string("--version 3 --url http://u.example/a --running-process p.exe --shutdown ") + word).exitCode,
        0);
    // The temporary AgentView reads the feed just written.
    EXPECT_EQ(AgentView(ReadFile(FeedPath())).settings.ShutDownMethod(), text);
  }
}

TEST_F(FeedTest, NoticeIsScrambledWithThePackagesTokenAndReadBackByTheAgent) {
  // A width of 500 is given but no height, so the height read below is what the agent gets without
  // the option.
  const Result r = Feed("--version 3 --url https://updates.example/app --notice " + Quote(Path("notice.txt")) +
                        " --inform-url http://www.example/get --notice-width 500");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The notice is written beside the feed under the default name update.notice.
  EXPECT_EQ(OutputFolder(), (std::vector<std::string>{"app.info", "update.notice"}));

  AgentView agent(ReadFile(FeedPath()));
  stub::UpdateSettings& s = agent.settings;
  // With a notice, AutoInform becomes 1 and its size is the scrambled file's size, not the text's.
  EXPECT_EQ(s.AutoInform(), 1);
  EXPECT_EQ(s.NameOfInformFile(), "update.notice");
  EXPECT_EQ(s.SizeOfInformFile(), static_cast<int64_t>(SizeOf(NoticePath())));
  EXPECT_EQ(s.DownloadUrlInform(), "http://www.example/get");
  EXPECT_EQ(s.AutoInformW(), 500);
  // No height option was given, yet the agent reads 360.
  EXPECT_EQ(s.AutoInformH(), 360);

  const std::string notice = ReadFile(NoticePath());
  // The notice starts with the scrambled-notice prefix the agent looks for.
  EXPECT_EQ(notice.rfind(stub::kScrambledNoticePrefix, 0), 0u);
  // The plain text must not appear anywhere in the published file.
  EXPECT_EQ(notice.find("Version 3"), std::string::npos) << "the text is scrambled";
  // The agent's own parser recovers both the text and the token.
  const stub::NoticeContent content = stub::ParseNotice(notice);
  EXPECT_EQ(content.text, kNoticeText);
  // The notice's token unscrambles to the package's secret, s3cret.
  EXPECT_EQ(Unscrambled(content.token), "s3cret");

  // A finished notice with the package's token is published as it is.
  const std::string finished = ScrambleNotice("head|" + PackageToken() + "|x|y|Finished notice", 77);
  // The notice is already scrambled, with fields "head|token|x|y|text" and this package's own
  // token.
  WriteAt(Path("finished.notice"), finished);
  // --notice-name picks the published name, so the agent fetches news.txt.
  ASSERT_EQ(Feed("--version 3 --url http://u.example/a --notice " + Quote(Path("finished.notice")) +
                 " --notice-name news.txt --inform-url http://www.example/get")
                .exitCode,
            0);
  // An already scrambled notice is copied byte for byte, not scrambled again.
  EXPECT_EQ(ReadFile(Path("out/news.txt")), finished);
  EXPECT_EQ(AgentView(ReadFile(FeedPath())).settings.NameOfInformFile(), "news.txt");
}

TEST_F(FeedTest, StampComesFromTheClockAndAlwaysRisesAboveThePrevious) {
  // Worked cases: a previous stamp of 5 is older, so the clock's 28333333 is used. A previous
  // stamp of 28333333 equals it, so 28333334 is used. A previous stamp of 90000000 is ahead of the
  // clock, so 90000001 is used. A given --stamp of 77 is used as is, and it is accepted above a
  // previous 76.
  const struct {
    const char* what;
    const char* previousStamp;  // nullptr: no previous feed
    const char* options;
    int64_t stamp;
  } cases[] = {
      {"minutes of SOURCE_DATE_EPOCH", nullptr, "", kEpochStamp},
      {"previous stamp older", "5", "", kEpochStamp},
      {"previous stamp the same minute", "28333333", "", kEpochStamp + 1},
      {"previous stamp ahead of the clock", "90000000", "", 90000001},
      {"given", nullptr, "--stamp 77", 77},
      {"given above the previous", "76", "--stamp 77", 77},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string options = std::string("--version 3 --url http://u.example/a ") + c.options;
    if (c.previousStamp) {
      // This minimal previous feed has VersionNew 2, below the new 3, so only its Stamp can decide
      // the outcome. Its lines end in CRLF like a real feed.
      WriteAt(Path("prev.info"), std::string("[NewSetup]\r\nVersionNew=2\r\nStamp=") + c.previousStamp + "\r\n");
      options += " --previous " + Quote(Path("prev.info"));
    }
    const Result r = Feed(options);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(AgentView(ReadFile(FeedPath())).settings.NewStamp(), c.stamp);
  }
  // Without SOURCE_DATE_EPOCH, the clock's minute.
  const int64_t before = ::time(nullptr) / 60;
  // This prefix removes SOURCE_DATE_EPOCH from the environment, so pkgbuild falls back to the real
  // clock.
  ASSERT_EQ(Feed("--version 3 --url http://u.example/a", "env -u SOURCE_DATE_EPOCH").exitCode, 0);
  const int64_t stamp = AgentView(ReadFile(FeedPath())).settings.NewStamp();
  EXPECT_GE(stamp, before);
  EXPECT_LE(stamp, ::time(nullptr) / 60);
}

// Every feed that would leave agents silently without the update is refused, and the feed
// published before stays as it was.
TEST_F(FeedTest, RefusesWhatAgentsWouldSilentlyIgnore) {
  // The previous feed holds version 3 and stamp 500, which the version and stamp cases must
  // exceed.
  WriteAt(Path("prev.info"), "[NewSetup]\r\nVersionNew=3\r\nStamp=500\r\n");
  const std::string prev = " --previous " + Quote(Path("prev.info"));
  // The same setup for another product (another token).
  ASSERT_EQ(Build(Path("pkg/other.exe"), "--engine setup.exe --token other-product").exitCode, 0);
  // This notice carries the token of a package built for another product.
  WriteAt(Path("foreign.notice"),
          ScrambleNotice("head|" + stub::TGFileInfo(Path("pkg/other.exe")).Token(false) + "|x|y|Buy the other one", 9));
  // This is a scrambled notice whose text has no '|' fields, so it has no token to compare.
  WriteAt(Path("tokenless.notice"), ScrambleNotice("just a text without fields", 9));
  // This file holds only a blank and a line break, so there is no text to show.
  WriteAt(Path("empty.txt"), " \r\n");
  // Stored uncompressed, the 20000 random bytes exceed the 12000-byte volume size, which splits
  // the package into 2 volumes.
  ASSERT_EQ(Build(Path("pkg/split.exe"), "--engine setup.exe --token s3cret --store --volume-size 12000").exitCode, 0);
  std::string damaged = ReadFile(Package());
  // XOR with a nonzero value always changes the byte, so the package's check must fail.
  damaged[damaged.size() / 2] ^= 0x55;
  WriteAt(Path("pkg/damaged.exe"), damaged);
  // Opening a FIFO for reading waits for a writer, so it must be refused before it is read.
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0600), 0);
  const std::string notice = " --notice " + Quote(Path("notice.txt")) + " --inform-url http://www.example/get";

  const std::string url = " --url http://updates.example/app";
  const std::string v4 = "--version 4" + url;
  struct Case {
    const char* what;
    std::string args;  // after "feed"
    int exitCode;
    std::string message;
  };
  // This builds the words after "feed": the package (the fixture's unless another is named), --out
  // and the options.
  auto feed = [&](const std::string& options, const std::string& package = "") {
    return Quote(package.empty() ? Package() : package) + " --out " + Quote(FeedPath()) + " " + options;
  };
  // The agent's own files are AppUpdate.exe, X_AppUpdate.exe, X_AppUpdate.log, app.original and
  // app.info. Names are compared regardless of letter case, and "APP.INFO." with a trailing dot is
  // refused too, because Windows drops trailing dots from file names.
  const Case cases[] = {
      // versions and stamps
      {"version not above the previous", feed("--version 3" + url + prev), kFailure,
       "--version 3 is not above the previous feed's VersionNew 3"},
      {"version below the previous", feed("--version 2" + url + prev), kFailure, "not above the previous feed's"},
      {"version 1, below no installed version", feed("--version 1" + url), kFailure,
       "--version 1 is no version from 2 to 2147483647"},
      {"stamp not above the previous", feed(v4 + prev + " --stamp 500"), kFailure,
       "--stamp 500 is not above the previous feed's Stamp 500"},
      {"stamp 0, the stamp of a fresh installation", feed(v4 + " --stamp 0"), kFailure, "--stamp 0 is no stamp from 1"},
      {"previous feed that is no feed", feed(v4 + " --previous " + Quote(Path("notice.txt"))), kFailure,
       "holds no VersionNew in [NewSetup]"},
      {"previous feed that is a pipe", feed(v4 + " --previous " + Quote(Path("fifo"))), kFailure, "not a regular file"},
      {"valid version with a blank", feed(v4 + " --valid-versions '2, 3'"), kFailure,
       "--valid-versions \"2, 3\": \" 3\" is no version number"},
      {"valid version with a leading zero", feed(v4 + " --valid-versions 03"), kFailure, "\"03\" is no version number"},
      {"valid version not below the new one", feed(v4 + " --valid-versions 2,4"), kFailure,
       "4 is not below the new version 4"},
      // names
      {"name with a folder", feed(v4 + " --name ../update.exe"), kFailure,
       "\"../update.exe\" is no plain file name the agent may write: a path"},
      {"name with a Windows folder", feed(v4 + " --name 'sub\\update.exe'"), kFailure, "a path"},
      {"name with a drive", feed(v4 + " --name C:update.exe"), kFailure, "names a drive or a stream"},
      {"device name", feed(v4 + " --name nul.exe"), kFailure, "a device name"},
      {"the agent itself", feed(v4 + " --name appupdate.exe"), kFailure, "one of the agent's own files"},
      {"the agent's running copy", feed(v4 + " --name X_AppUpdate.exe"), kFailure, "one of the agent's own files"},
      {"the agent's log", feed(v4 + " --name X_AppUpdate.log"), kFailure, "one of the agent's own files"},
      {"the original-setup file", feed(v4 + " --name app.original"), kFailure, "one of the agent's own files"},
      {"the update-info file", feed(v4 + " --name APP.INFO."), kFailure, "one of the agent's own files"},
      {"notice named like the package", feed(v4 + notice + " --notice-name update.exe"), kFailure,
       "--notice-name \"update.exe\" is the package's name too"},
      {"notice named like the agent", feed(v4 + notice + " --notice-name AppUpdate.exe"), kFailure,
       "one of the agent's own files"},
      {"feed under a name the agents do not fetch",
       Quote(Package()) + " --out " + Quote(Path("out/other.info")) + " " + v4, kFailure,
       "--out the package's agents fetch \"app.info\", not \"other.info\""},
      // addresses
      {"ftp address", feed("--version 4 --url ftp://updates.example/app"), kFailure,
       "\"ftp://updates.example/app\" is no http:// or https:// address"},
      {"file address", feed("--version 4 --url file:///srv/app"), kFailure, "is no http:// or https:// address"},
      {"address without a scheme", feed("--version 4 --url updates.example/app"), kFailure,
       "is no http:// or https:// address"},
      {"address without a host", feed("--version 4 --url http:///app"), kFailure, "names no host"},
      {"address with a query", feed("--version 4 --url 'http://u.example/get?app=1'"), kFailure,
       "holds '?': the agent appends \"/NAME\" to it"},
      {"address with a blank", feed("--version 4 --url 'http://u.example/my app'"), kFailure,
       "holds a blank or a control character"},
      {"notice button opening a script",
       feed(v4 + " --notice " + Quote(Path("notice.txt")) + " --inform-url 'javascript:alert(1)'"), kFailure,
       "--inform-url \"javascript:alert(1)\" is no http:// or https:// address"},
      // notices
      {"notice of another product",
       feed(v4 + " --notice " + Quote(Path("foreign.notice")) + " --inform-url http://www.example/get"), kFailure,
       "the notice's token is not the package's"},
      {"scrambled notice without a token",
       feed(v4 + " --notice " + Quote(Path("tokenless.notice")) + " --inform-url http://www.example/get"), kFailure,
       "the notice carries no token"},
      {"notice without text", feed(v4 + " --notice " + Quote(Path("empty.txt")) + " --inform-url http://w.example/"),
       kFailure, "holds no text to show"},
      {"notice that is a device", feed(v4 + " --notice /dev/zero --inform-url http://w.example/"), kFailure,
       "cannot read notice /dev/zero: not a regular file"},
      // values that would change the file's meaning
      {"line break in a value", feed(v4 + " --program-name $'Product\\r\\nVersionNew=99'"), kFailure,
       "--program-name \"Product\r\nVersionNew=99\" holds a control character"},
      {"value in quotes", feed(v4 + " --running-process '\"C:\\app.exe\"'"), kFailure, "is wrapped in quotes"},
      {"value ending in a blank", feed(v4 + " --program-name 'Product '"), kFailure, "ends with a blank"},
      // packages
      {"package split into volumes", feed(v4, Path("pkg/split.exe")), kFailure,
       "is split into 2 volumes; the agent fetches one file"},
      {"damaged package", feed(v4, Path("pkg/damaged.exe")), kFailure, "is not sound"},
      {"missing package", feed(v4, Path("pkg/none.exe")), kFailure, "cannot read " + Path("pkg/none.exe")},
      // command lines that cannot be followed
      {"no version", feed(url.substr(1)), kUsage, "feed needs --version N"},
      {"version not a number", feed("--version three" + url), kUsage, "--version needs a whole number"},
      {"no address", feed("--version 4"), kUsage, "feed needs --url URL"},
      {"no output", Quote(Package()) + " " + v4, kUsage, "feed needs --out FILE"},
      {"no package", "--out " + Quote(FeedPath()) + " " + v4, kUsage, "feed needs the PACKAGE it offers"},
      {"two packages", feed(v4) + " " + Quote(Package()), kUsage, "feed takes one PACKAGE"},
      {"notice without its button", feed(v4 + " --notice " + Quote(Path("notice.txt"))), kUsage,
       "--notice and --inform-url go together"},
      {"notice width without a notice", feed(v4 + " --notice-width 200"), kUsage, "need --notice"},
      {"force without its flag", feed(v4 + " --ask-install-force"), kUsage, "--ask-install-force needs --ask-install"},
      {"restart without a program", feed(v4 + " --restart"), kUsage, "--restart needs --running-process PATH"},
      {"shutdown without a program", feed(v4 + " --shutdown close"), kUsage,
       "--shutdown close needs --running-process PATH"},
      {"unknown shutdown method", feed(v4 + " --running-process p.exe --shutdown kill"), kUsage,
       "--shutdown needs box, close, quit, terminate or none, not \"kill\""},
      {"build option for feed", feed(v4 + " --level 3"), kUsage, "unknown option --level for feed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A marker text sits where the feed goes, so every refusal must leave the earlier feed
    // untouched.
    WriteAt(FeedPath(), "the feed published before");
    // Runs through bash -c so that $'...' in the line-break case turns into a real CR LF in the
    // argument.
    const Result r = Shell("bash -c " + Quote(std::string(PKGBUILD_EXE) + " feed " + c.args), dir_);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    // The prefix must begin stderr, not just appear in it.
    EXPECT_EQ(r.err.rfind("pkgbuild: error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_EQ(ReadFile(FeedPath()), "the feed published before");
    // Only app.info remains, so no notice or temporary file was left by a refused run.
    EXPECT_EQ(OutputFolder(), std::vector<std::string>{"app.info"});
  }
}

// A published pair held to the same rules: each case changes one thing of a sound one.
TEST_F(FeedTest, VerifyFeedFindsWhatAgentsWouldIgnore) {
  // The sound pair every case starts from has a notice, a shutdown method and --restart, so their
  // keys exist to be changed.
  ASSERT_EQ(Feed("--version 3 --url http://updates.example/app --notice " + Quote(Path("notice.txt")) +
                 " --inform-url http://www.example/get --shutdown close --running-process p.exe --restart")
                .exitCode,
            0);
  const std::string feed = ReadFile(FeedPath()), notice = ReadFile(NoticePath()), package = ReadFile(Package());
  // Token s3cre7 has as many characters as s3cret, and the assertion below confirms the two
  // packages have equal size.
  ASSERT_EQ(Build(Path("pkg/other.exe"),
                  "--engine setup.exe --token s3cre7 --info-file app.info --agent-name "
                  "AppUpdate.exe")
                .exitCode,
            0);
  const std::string otherPackage = ReadFile(Path("pkg/other.exe"));
  ASSERT_EQ(otherPackage.size(), package.size()) << "the same size: only the token tells them apart";

  // Replaces the first occurrence. A missing text fails the test instead of leaving the file
  // unchanged, which would let a case pass without testing anything.
  auto replaced = [](std::string text, const std::string& what, const std::string& with) {
    const size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    return at == std::string::npos ? text : text.replace(at, what.size(), with);
  };
  const std::string size = "SizeOfUpdateFile=" + std::to_string(package.size());
  const struct {
    const char* what;
    // Each change edits copies of the feed, the notice and the package before they are written.
    std::function<void(std::string& feed, std::string& notice, std::string& package)> change;
    std::string message;  // empty: sound
  } cases[] = {
      {"as written", [](std::string&, std::string&, std::string&) {}, ""},
      {"size one byte off",
       [&](std::string& f, std::string&, std::string&) {
         // The size is off by exactly one byte; the message names both numbers.
         f = replaced(f, size, "SizeOfUpdateFile=" + std::to_string(package.size() + 1));
       },
       "[NewSetup] SizeOfUpdateFile " + std::to_string(package.size() + 1) + " does not match the package's " +
           std::to_string(package.size()) + " bytes"},
      {"package name with a folder",
       [&](std::string& f, std::string&, std::string&) {
         // A Windows folder in the package name must be caught in a published feed too.
         f = replaced(f, "NameOfUpdateFile=update.exe", "NameOfUpdateFile=..\\update.exe");
       },
       "[NewSetup] NameOfUpdateFile \"..\\update.exe\" is no plain file name the agent may write"},
      {"ftp address",
       [&](std::string& f, std::string&, std::string&) { f = replaced(f, "=http://updates", "=ftp://updates"); },
       "[NewSetup] DownloadURL_UPDATE \"ftp://updates.example/app\" is no http:// or https:// address"},
      {"version 1",
       [&](std::string& f, std::string&, std::string&) { f = replaced(f, "VersionNew=3", "VersionNew=1"); },
       "[NewSetup] VersionNew 1 is no version from 2"},
      {"version no number",
       [&](std::string& f, std::string&, std::string&) { f = replaced(f, "VersionNew=3", "VersionNew=three"); },
       "[NewSetup] VersionNew \"three\" is no number; the agent reads 0"},
      {"stamp 0",
       [&](std::string& f, std::string&, std::string&) {
         // Stamp 0 is the stamp of a fresh installation, so a new stamp must be at least 1.
         f = replaced(f, "Stamp=" + std::to_string(kEpochStamp), "Stamp=0");
       },
       "[NewSetup] Stamp 0 is no stamp from 1"},
      {"flag written as yes",
       [&](std::string& f, std::string&, std::string&) { f = replaced(f, "RestartProcess=1", "RestartProcess=yes"); },
       "[NewSetup] RestartProcess \"yes\" is neither 0 nor 1"},
      {"shutdown method in the wrong case",
       [&](std::string& f, std::string&, std::string&) { f = replaced(f, "Using WM_CLOSE", "using wm_close"); },
       "[NewSetup] ShutDownMethod \"using wm_close\" is none of the agent's methods"},
      {"key given twice",
       [&](std::string& f, std::string&, std::string&) {
         // A second VersionNew of 4 is ignored by the agent, which reads only the first.
         f = replaced(f, "VersionNew=3\r\n", "VersionNew=3\r\nVersionNew=4\r\n");
       },
       "VersionNew comes again in [NewSetup]; the agent reads only the first"},
      {"misspelt key",
       [&](std::string& f, std::string&, std::string&) { f = replaced(f, "RestartProcess=", "RestartProces="); },
       "[NewSetup] RestartProces is no key the agent reads"},
      {"valid version not below the new one",
       [&](std::string& f, std::string&, std::string&) {
         // The new version 3 cannot also be a valid version to update from.
         f = replaced(f, "VersionNew=3\r\n", "VersionNew=3\r\nValidVersions=2,3\r\n");
       },
       "[NewSetup] ValidVersions \"2,3\": 3 is not below the new version 3"},
      {"notice switch neither 0 nor 1",
       [&](std::string& f, std::string&, std::string&) { f = replaced(f, "AutoInform=1", "AutoInform=2"); },
       "[General] AutoInform 2 is neither 0 nor 1"},
      {"notice longer than its size", [&](std::string&, std::string& n, std::string&) { n += "x"; },
       "[AutoInform] SizeOfInformFile " + std::to_string(notice.size()) + " does not match the notice's " +
           std::to_string(notice.size() + 1) + " bytes"},
      {"notice missing", [&](std::string&, std::string& n, std::string&) { n.clear(); },
       "cannot read the notice beside the feed, " + NoticePath()},
      {"notice of another product",
       [&](std::string&, std::string& n, std::string&) {
         // This notice has the same text but the other product's token.
         n = ScrambleNotice("head|" + stub::TGFileInfo(Path("pkg/other.exe")).Token(false) + "|x|y|" + kNoticeText, 7);
         // It is resized to the original notice's length, so the size check passes and the token
         // check is what fails.
         n.resize(notice.size(), ' ');
       },
       "the notice's token is not the package's"},
      {"notice named like the original-setup file",
       [&](std::string& f, std::string&, std::string&) {
         // The notice name is changed in the feed only, to one of the agent's own files.
         f = replaced(f, "NameOfInformFile=update.notice", "NameOfInformFile=app.original");
       },
       "[AutoInform] NameOfInformFile \"app.original\" is no plain file name the agent may write"},
      {"package of another product, of the same size",
       [&](std::string&, std::string&, std::string& p) { p = otherPackage; },
       "the notice's token is not the package's"},
      {"text outside any section", [&](std::string& f, std::string&, std::string&) { f = "VersionNew=9\r\n" + f; },
       "line 1: \"VersionNew\" lies outside any section the agent reads"},
  };
  // In the "package of another product" case, the swapped package has the same size but another
  // token, so the notice's token no longer matches the package.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from fresh copies of the sound pair.
    std::string f = feed, n = notice, p = package;
    c.change(f, n, p);
    // The notice is removed before it is rewritten, so an emptied notice leaves no file at all,
    // which is the "notice missing" case.
    WriteAt(FeedPath(), f);
    ::unlink(NoticePath().c_str());
    if (!n.empty()) WriteAt(NoticePath(), n);
    WriteAt(Package(), p);
    // verify reports on stdout; problems do not go to stderr.
    const Result r = Pkgbuild("verify --feed " + Quote(FeedPath()) + " " + Quote(Package()));
    if (c.message.empty()) {
      EXPECT_EQ(r.exitCode, 0) << r.out;
      // The sound case must name the package the agents can take.
      EXPECT_NE(r.out.find("sound: the agents can take " + Package()), std::string::npos) << r.out;
      continue;
    }
    // A problem found makes verify fail with exit code 1, not a usage error.
    EXPECT_EQ(r.exitCode, kFailure) << r.out;
    // Each problem starts its own line.
    EXPECT_NE(r.out.find("\nproblem: "), std::string::npos) << r.out;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << r.out;
    // The report ends in a refusal line as well as the problem.
    EXPECT_NE(r.out.find("refused: "), std::string::npos) << r.out;
  }
}

// Someone who may write into the publishing folder plants links where the feed and the
// notice go: the files written replace the links, and what they pointed at stays.
TEST_F(FeedTest, LinksPlantedWhereTheFeedGoesAreReplacedNotFollowed) {
  // umask can only be read by setting it, so it is set to 0 and restored on the next line.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  WriteAt(Path("victim.txt"), "precious");
  // Links to victim.txt sit at both paths pkgbuild will write.
  ASSERT_EQ(::symlink(Path("victim.txt").c_str(), FeedPath().c_str()), 0);
  ASSERT_EQ(::symlink(Path("victim.txt").c_str(), NoticePath().c_str()), 0);
  const Result r = Feed("--version 3 --url http://u.example/a --notice " + Quote(Path("notice.txt")) +
                        " --inform-url http://www.example/get");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The link target keeps its contents, so writes did not go through the links.
  EXPECT_EQ(ReadFile(Path("victim.txt")), "precious");
  struct stat st {};
  for (const std::string& path : {FeedPath(), NoticePath()}) {
    // lstat does not follow links, so a regular file here proves each link itself was replaced.
    ASSERT_EQ(::lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode)) << path;
    // New files get 0666 minus the umask; for example, a umask of 022 gives 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << path << ": readable by the web server, as any new file";
  }
  // The file that replaced the link is a feed the agent reads.
  EXPECT_EQ(AgentView(ReadFile(FeedPath())).settings.VersionNew(), 3);
}

// The [feed] section of a description file gives the same feed as the options, for the
// package the file builds.
TEST_F(FeedTest, DescriptionFileFeedSectionGivesTheSameFeed) {
  // Paths in the file, such as ../out/app.info and ../notice.txt, are taken from the pkg folder,
  // so they name the same files the option run uses.
  WriteAt(Path("pkg/package.ini"),
          "[package]\n"
          "out = update.exe\n"
          "[feed]\n"
          "out = ../out/app.info\n"
          "version = 3\n"
          "url = http://updates.example/app\n"
          "notice = ../notice.txt\n"
          "inform-url = http://www.example/get\n"
          "ask-download = yes\n"
          "program-name = Sample Product\n");
  // kEpoch fixes the stamp, so the two runs can be compared byte for byte.
  Result r = Pkgbuild("feed -f " + Quote(Path("pkg/package.ini")), kEpoch);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string fromFile = ReadFile(FeedPath()), noticeFromFile = ReadFile(NoticePath());
  // The same settings are given as options, with "ask-download = yes" becoming the bare
  // --ask-download switch.
  r = Feed("--version 3 --url http://updates.example/app --notice " + Quote(Path("notice.txt")) +
           " --inform-url http://www.example/get --ask-download --program-name 'Sample Product'");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Both the feed and the notice must match byte for byte.
  EXPECT_EQ(ReadFile(FeedPath()), fromFile);
  EXPECT_EQ(ReadFile(NoticePath()), noticeFromFile);

  // The command line overrides the file; a [feed] key in the wrong place names its line.
  r = Pkgbuild("feed -f " + Quote(Path("pkg/package.ini")) + " --version 4", kEpoch);
  // --version 4 on the command line replaces the file's version 3.
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(AgentView(ReadFile(FeedPath())).settings.VersionNew(), 4);
  WriteAt(Path("pkg/package.ini"), "[package]\nout = update.exe\nversion = 3\n");
  r = Pkgbuild("feed -f " + Quote(Path("pkg/package.ini")));
  EXPECT_EQ(r.exitCode, kFailure);
  // The error gives the file name and line number, then the section the key belongs in.
  EXPECT_NE(r.err.find("package.ini:3: \"version\" belongs in [feed], not [package]"), std::string::npos) << r.err;
}
