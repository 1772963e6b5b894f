// pkgbuild and the update publisher: --update-publisher writes configuration field 5,
// inspect shows the publisher and the Authenticode signature (signer, digest, signature,
// where the package lies), verify refuses a package that names a publisher and is not
// soundly signed by it. Certificates are made by openssl for the test, packages signed
// by osslsigncode.
#include "PkgbuildHarness.h"
#include "format/PeSignature.h"

using namespace harness;

namespace {

// The common name in the subjects of certificates a and renewed below, and the name packages pin
// with --update-publisher.
const char* kPublisher = "Kelp Software Ltd";

// Certificates and keys, made once for all tests: publisher A, A renewed (same subject,
// another key), and B.
class Certificates {
 public:
  // The function-local static makes the certificates on the first call only; every later test in
  // the process reuses them, including a result where ok is false.
  static const Certificates& Get() {
    static const Certificates certificates;
    return certificates;
  }
  // folder is declared before dir, and members initialize in declaration order, so dir reads the
  // path of a folder that already exists.
  const testsupport::TempFolder folder{"", "pkgbuild-certs"};
  const std::string dir = folder.Path();
  // Stays false unless all three certificates were made; the && chain stops at the first failure.
  bool ok = false;

 private:
  // a and renewed share one subject but each gets its own new key, so the renewed case shows that
  // verify matches the signer by name, not by key.
  Certificates() {
    ok = Make("a", std::string("/CN=") + kPublisher + "/O=Kelp Test") &&
         Make("renewed", std::string("/CN=") + kPublisher + "/O=Kelp Test") && Make("b", "/CN=Forgers Inc");
  }
  bool Make(const std::string& name, const std::string& subject) {
    // Makes a self-signed certificate with a new unencrypted 2048-bit RSA key, valid for two days,
    // as name.key and name.pem in dir; success is openssl's exit code 0.
    return Shell("openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj " + Quote(subject) + " -keyout " +
                     Quote(dir + "/" + name + ".key") + " -out " + Quote(dir + "/" + name + ".pem"),
                 dir)
               .exitCode == 0;
  }
};

class PkgbuildSignatureTest : public PkgbuildTest {
 protected:
  void SetUp() override {
    // The base SetUp runs first; a failed ASSERT here ends SetUp, and the test body is then
    // skipped.
    PkgbuildTest::SetUp();
    ASSERT_TRUE(Exists(TINY_EXE)) << "tiny.exe was not built";
    ASSERT_TRUE(Certificates::Get().ok) << "openssl could not make the test certificates";
    Source("setup.exe", "engine");
    Source("readme.txt", Text(3000));
  }
  // Builds with the tiny stub, setup.exe as engine and token abc; options adds the publisher or
  // nothing. A failed build is only an EXPECT failure, so the path is still returned.
  std::string Package(const std::string& name, const std::string& options) {
    const std::string out = Path("out/" + name);
    const Result r = Pkgbuild("build --no-progress --stub " + Quote(TINY_EXE) + " --out " + Quote(out) +
                              " --engine setup.exe --token abc " + options + " " + Quote(Src()));
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return out;
  }
  std::string Sign(const std::string& in, const std::string& certificate) {
    const std::string c = Certificates::Get().dir + "/" + certificate;
    // The counter gives every signing its own output, even for the same input and certificate:
    // pinned.exe signed with a, then again with a, gives names ending a.1.signed and a.2.signed.
    const std::string out = in + "." + certificate + "." + std::to_string(++signedCount_) + ".signed";
    const Result r = Shell("osslsigncode sign -certs " + Quote(c + ".pem") + " -key " + Quote(c + ".key") + " -in " +
                               Quote(in) + " -out " + Quote(out),
                           dir_);
    EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
    return out;
  }
  // The file with one byte of its package data (the middle of its records) changed.
  std::string Tampered(const std::string& in) {
    std::string bytes = ReadFile(in);
    const stub::TGFileInfo info(in);
    // Takes the midpoint between the start of the records and the trailer: records at 1000 and
    // trailer at 5000 give byte 3000, which lies inside the package data that the signature's
    // digest covers.
    const uint64_t middle = (info.RecordsOffset() + info.TrailerOffset()) / 2;
    // XOR with 0x20 always changes the byte. The signature itself is left untouched, so only the
    // digest stops matching.
    bytes[middle] = static_cast<char>(bytes[middle] ^ 0x20);
    WriteAt(in + ".tampered", bytes);
    return in + ".tampered";
  }

 private:
  // gtest makes a new fixture for each test, so the count starts again at 0 in each test.
  int signedCount_ = 0;
};

TEST_F(PkgbuildSignatureTest, VerifyNeedsTheSoundSignatureOfTheNamedPublisher) {
  const std::string pinned = Package("pinned.exe", "--update-publisher " + Quote(kPublisher));
  const std::string free = Package("free.exe", "");
  const struct {
    const char* name;
    std::string file;
    // verify's expected exit code: 1 refuses the file, 0 accepts it.
    int verify;
    std::vector<std::string> problems;  // fragments of verify's output
  } cases[] = {
      {"named, unsigned",
       pinned,
       1,
       {"names the update publisher \"Kelp Software Ltd\" but carries no Authenticode signature"}},
      {"named, signed by A", Sign(pinned, "a"), 0, {"signed by O=Kelp Test,CN=Kelp Software Ltd"}},
      {"named, signed by A renewed", Sign(pinned, "renewed"), 0, {"sound: 1 volume"}},
      {"named, signed by B",
       Sign(pinned, "b"),
       1,
       {"is signed by \"CN=Forgers Inc\", not by the update publisher \"Kelp Software Ltd\""}},
      {"named, signed by A, package data changed",
       Tampered(Sign(pinned, "a")),
       1,
       {"its signature's digest does not match the file: it was changed after it was signed"}},
      {"none named, unsigned", free, 0, {"sound: 1 volume"}},
      {"none named, signed by B", Sign(free, "b"), 0, {"signed by CN=Forgers Inc"}},
      {"none named, signed, package data changed",
       Tampered(Sign(free, "b")),
       1,
       {"its Authenticode signature does not verify (the file was changed after it was signed)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result r = Pkgbuild("verify " + Quote(c.file));
    EXPECT_EQ(r.exitCode, c.verify) << r.out << r.err;
    // Each fragment only has to appear somewhere in stdout, so a case checks one telling phrase,
    // not the whole report.
    for (const std::string& fragment : c.problems) EXPECT_NE(r.out.find(fragment), std::string::npos) << r.out;
  }
}

TEST_F(PkgbuildSignatureTest, InspectShowsPublisherAndSignature) {
  const std::string pinned = Package("pinned.exe", "--update-publisher " + Quote(kPublisher));
  const struct {
    const char* name;
    std::string file;
    const char* text;  // lines of the text report
    const char* json;  // the "signature" object
  } cases[] = {
      {"unsigned", pinned, "Update publisher: \"Kelp Software Ltd\"\nAuthenticode signature: none\n",
       "\"signature\":{\"signed\":false,\"signer_subject\":\"\",\"signer_common_names\":[],\"digest_algorithm\":\"\","
       "\"digest_ok\":false,\"signature_ok\":false,\"package_inside\":false,\"error\":\"\"}"},
      {"signed by A", Sign(pinned, "a"),
       "Authenticode signature: signed by O=Kelp Test,CN=Kelp Software Ltd\n"
       "  digest SHA256 matches the file, signature verifies, package inside the signed part\n",
       "\"signature\":{\"signed\":true,\"signer_subject\":\"O=Kelp Test,CN=Kelp Software Ltd\","
       "\"signer_common_names\":[\"Kelp Software Ltd\"],\"digest_algorithm\":\"SHA256\",\"digest_ok\":true,"
       "\"signature_ok\":true,\"package_inside\":true,\"error\":\"\"}"},
      {"signed by A, changed", Tampered(Sign(pinned, "a")),
       "  digest SHA256 DOES NOT MATCH the file, signature verifies, package inside the signed part\n"
       "  publisher check: its signature's digest does not match the file",
       "\"digest_ok\":false,\"signature_ok\":true,"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Result text = Pkgbuild("inspect " + Quote(c.file));
    EXPECT_NE(text.out.find(c.text), std::string::npos) << text.out;
    const Result json = Pkgbuild("inspect --json " + Quote(c.file));
    EXPECT_NE(json.out.find(c.json), std::string::npos) << json.out;
    // Every case is built from pinned, so each JSON report must carry the publisher, whatever its
    // signature state.
    EXPECT_NE(json.out.find("\"update_publisher\":\"Kelp Software Ltd\""), std::string::npos) << json.out;
  }
  const Result none = Pkgbuild("inspect " + Quote(Package("free.exe", "")));
  EXPECT_NE(none.out.find("Update publisher: none named (downloaded packages are not signature-checked)\n"),
            std::string::npos)
      << none.out;
}

TEST_F(PkgbuildSignatureTest, PublisherIsTheSixthConfigurationField) {
  const std::string pinned = Package("pinned.exe", "--update-publisher " + Quote(kPublisher));
  const stub::TGFileInfo info(pinned);
  EXPECT_EQ(info.UpdatePublisher(), kPublisher);
  // Field 4 stays "0" when a publisher is added after it.
  EXPECT_EQ(info.ConfigField(4), "0");
  // Without a publisher the block keeps its five fields, as packages always had them.
  const stub::TGFileInfo free(Package("free.exe", ""));
  EXPECT_EQ(free.UpdatePublisher(), "");
  // Field 3 is read back instead of being spelled out, so this checks the number of fields and the
  // text around it.
  EXPECT_EQ(free.ConfigBlock(), "|http://|.info|.exe|" + free.ConfigField(3) + "|0|");

  // The description file's key in [update] does the same.
  WriteAt(Path("pkg.ini"), std::string("[package]\nstub = ") + TINY_EXE + "\nout = out/ini.exe\nsource = src\n" +
                               "engine = setup.exe\n[update]\nupdate-publisher = " + kPublisher + "\n");
  // -f takes the options from the description file; its [update] key must store the same publisher
  // as the command-line flag.
  const Result r = Pkgbuild("build --no-progress -f " + Quote(Path("pkg.ini")));
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(stub::TGFileInfo(Path("out/ini.exe")).UpdatePublisher(), kPublisher);

  // A name beyond ASCII is kept as the UTF-8 it was given in.
  const std::string utf8 = "K\xC3\xB6lp \xE2\x82\xAC \xF0\x9F\x90\x99";
  // The name's bytes must come back exactly as they were given.
  EXPECT_EQ(stub::TGFileInfo(Package("utf8.exe", "--update-publisher " + Quote(utf8))).UpdatePublisher(), utf8);
}

// Each value is either not UTF-8 or contains a character that a signer's common name is compared
// against exactly, such as the field separator, an edge blank or a control character.
TEST_F(PkgbuildSignatureTest, PublisherNamesThatCannotMatchAreRefused) {
  const struct {
    const char* value;
    const char* error;
  } cases[] = {
      {"Kelp|Ltd", "must not contain '|'"},
      {" Kelp", "must not begin or end with a blank"},
      {"Kelp ", "must not begin or end with a blank"},
      {"Kelp\tLtd", "must not contain control characters"},
      {"K\xF6lp", "must be UTF-8 text"},          // Latin-1
      {"K\xC0\xAFlp", "must be UTF-8 text"},      // an overlong "/"
      {"K\xED\xA0\x80lp", "must be UTF-8 text"},  // a surrogate
      {"K\xC3", "must be UTF-8 text"},            // cut short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    const Result r = Build(Path("out/bad.exe"), "--update-publisher " + Quote(c.value));
    // Exit code 2 marks a refused option, unlike verify's 1. The message must name both the option
    // and the reason.
    EXPECT_EQ(r.exitCode, 2) << r.err;
    EXPECT_NE(r.err.find("--update-publisher"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
    // A refused name writes no output at all, not even a partial file.
    EXPECT_TRUE(OutputFolder().empty());
  }
}

}  // namespace
