// ExtractPackage on real package files and a real folder (FolderHost).
#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "PackageFixture.h"
#include "FolderHost.h"
#include "core/Extraction.h"
#include "format/PackageChecksum.h"
#include "format/TGFileInfo.h"
#include "util/DebugLog.h"

namespace {

using fixture::Bytes;

constexpr std::uint32_t kDate = 0x5A2B6C21u;  // 2025-01-11 13:33:02

// One record as a value: length word, then the body (stored or zlib-compressed).
Bytes Stored(const std::string& data) {
  Bytes b;
  fixture::StoredRecord(b, data);
  return b;
}
Bytes Compressed(const std::string& data) {
  Bytes b;
  fixture::CompressedRecord(b, data);
  return b;
}

// All regular files below root, relative, "/"-separated.
std::set<std::string> FilesBelow(const std::string& root, const std::string& relative = "") {
  std::set<std::string> files;
  // A folder that cannot be opened yields an empty set instead of failing the test.
  if (DIR* dir = opendir((root + "/" + relative).c_str())) {
    while (dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      const std::string rel = relative.empty() ? name : relative + "/" + name;
      // Anything that is not a regular file is treated as a folder and walked, and its files come
      // back with the longer relative prefix.
      if (fixture::IsFile(root + "/" + rel)) {
        files.insert(rel);
      } else {
        for (const auto& f : FilesBelow(root, rel)) files.insert(f);
      }
    }
    closedir(dir);
  }
  return files;
}

// Each test gets its own temp dir. The "out" folder below it is not created beforehand. A
// FolderHost records boxes, prompts and waits, and static collectors for progress and trace text
// are cleared in SetUp.
class ExtractionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Resets the once-per-run save-error notice, so a report in one test cannot hide the box
    // expected in the next.
    stub::ResetSaveErrorNotice();
    folder = dir.Path() + "/out";
    progress.clear();
    traced.clear();
    // The lambda captures nothing and appends to the static member, the same pattern as the
    // progress callback below.
    stub::SetTraceSink([](const char* text, std::size_t n) { traced.append(text, n); });
  }
  // The sink is cleared so that later tests do not append into this fixture's statics.
  void TearDown() override { stub::SetTraceSink(nullptr); }

  // forcePrompt asks for each further volume even when it is already present. The <DISK_NUM> in
  // diskPrompt appears in the prompts as the volume number, e.g. "DISK #2".
  stub::ExtractionResult Extract(const std::string& path, const std::string& agent = "", bool force = false) {
    stub::ExtractionRequest request;
    request.packagePath = path;
    request.folder = folder;
    request.agentName = agent;
    request.forcePrompt = force;
    request.diskPrompt = "Please insert <B>DISK #<DISK_NUM></B> and press OK to continue";
    // Each call is recorded as "kind:high". For example, "0:5" is kind 0 with high 5, which the
    // tests read as the range set to FilesCount.
    request.progress = [](int kind, int, int high, const char*, int, int) {
      progress.push_back(std::to_string(kind) + ":" + std::to_string(high));
    };
    // unattended is read when Extract builds the request, so a test must set it before calling
    // Extract.
    request.unattended = unattended;
    return stub::ExtractPackage(request, host);
  }

  std::string Out(const std::string& name) const { return fixture::ReadAll(folder + "/" + name); }

  fixture::TempDir dir;
  std::string folder;
  fixture::FolderHost host;
  bool unattended = false;                   // a hidden run
  static std::vector<std::string> progress;  // the progress driver is a plain function
  static std::string traced;
};
std::vector<std::string> ExtractionTest::progress;
std::string ExtractionTest::traced;

TEST_F(ExtractionTest, RecordsBecomeFilesWithTheirDatesAndAppendToExistingNames) {
  fixture::Package p;
  p.image = fixture::Image(600);
  p.blocks.push_back("|http://dl|setup.exe|0|tok|5|");  // a third header block
  // HeaderCount is raised to 3 to match the extra header block.
  p.trailer.HeaderCount = 3;
  p.trailer.FilesCount = 5;
  // The first record's data fill the output buffer exactly twice.
  const std::string header = std::string("|setup.exe*/quiet /x|") + std::to_string(kDate) + "|";
  // The record data are header, NUL, then content. With h the header length, h + 1 + (2*1048576 -
  // h - 1) = 2097152 bytes, exactly twice the 1048576-byte buffer. The final empty record makes no
  // file.
  p.records = {
      Compressed(fixture::RecordData("setup.exe*/quiet /x", kDate, std::string(2 * 1048576 - header.size() - 1, 'e'))),
      Stored(fixture::RecordData("readme.txt", kDate, "plain text")),
      Compressed(fixture::RecordData("sub\\deeper/data.bin", 0, "in a sub-folder")),
      Stored(fixture::RecordData("readme.txt", kDate, " and more")),  // appended
      Stored("")};                                                    // empty: no file
  const std::string path = dir.Write("setup.exe", p.Build());

  const stub::ExtractionResult r = Extract(path);
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(r.engineEntry, "setup.exe*/quiet /x");
  EXPECT_EQ(Out("setup.exe").size(), 2 * 1048576 - header.size() - 1);
  // The backslash in the third name becomes a folder level, just like the slash.
  EXPECT_EQ(FilesBelow(folder), (std::set<std::string>{"setup.exe", "readme.txt", "sub/deeper/data.bin"}));
  // EXPECT_TRUE instead of EXPECT_EQ keeps a failure from printing two 2 MiB strings.
  EXPECT_TRUE(Out("setup.exe") == std::string(2 * 1048576 - header.size() - 1, 'e'));
  EXPECT_EQ(Out("readme.txt"), "plain text and more");
  EXPECT_EQ(Out("sub/deeper/data.bin"), "in a sub-folder");
  // The record's DOS date is applied as the file's modification time, and it is still there after
  // the append.
  EXPECT_EQ(fixture::ModificationTime(folder + "/readme.txt"), fixture::DosToTime(kDate));
  // Range 0, then FilesCount; one step per new file, none for the appended record.
  EXPECT_EQ(progress, (std::vector<std::string>{"0:0", "0:5", "1:0", "1:0", "1:0"}));
  EXPECT_TRUE(host.errors.empty());
  EXPECT_NE(traced.find("FileInfo.FilesCount=5\n"), std::string::npos) << traced;
  EXPECT_NE(traced.find("UnCompressTime: "), std::string::npos);
  // An interactive run ends with a 500 ms wait; the hidden runs below expect only a single 0.
  EXPECT_EQ(host.waits.back(), 500u);
}

// Only a name containing '*' gives an engine entry. If the star lies outside the name field, the
// whole header line is the entry. The file name is the name field without the star.
TEST_F(ExtractionTest, EngineEntryComesFromTheNameOrElseTheWholeHeaderLine) {
  const struct {
    std::string header;
    std::string spec;
    std::string file;
  } cases[] = {
      {"|setup.exe*|1|", "setup.exe*", "setup.exe"},
      {"|run.exe| 1 |*", "|run.exe| 1 |*", "run.exe"},  // star outside the name
      {"|plain.exe|1|", "", "plain.exe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.header);
    fixture::Package p;
    // The NUL separates the header line from the content "x".
    p.records = {Stored(c.header + std::string(1, '\0') + "x")};
    const stub::ExtractionResult r = Extract(dir.Write("pkg.bin", p.Build()));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.engineEntry, c.spec);
    EXPECT_EQ(Out(c.file), "x");
  }
}

// Record data without a NUL are all header line: the file is made, empty.
TEST_F(ExtractionTest, RecordWithoutANulMakesAnEmptyFile) {
  fixture::Package p;
  // The date is the header field after the name, so setup.exe gets kDate as its time even though
  // it has no content.
  p.records = {Compressed("|setup.exe*/q|" + std::to_string(kDate) + "|"), Stored("|empty.txt|1|")};
  const stub::ExtractionResult r = Extract(dir.Write("pkg.bin", p.Build()));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.engineEntry, "setup.exe*/q");
  EXPECT_EQ(FilesBelow(folder), (std::set<std::string>{"setup.exe", "empty.txt"}));
  EXPECT_EQ(Out("setup.exe"), "");
  EXPECT_EQ(fixture::ModificationTime(folder + "/setup.exe"), fixture::DosToTime(kDate));
}

// The names leave the folder, are absolute or drive-relative, name a stream, a UNC share or a
// reserved device name, or are empty. Each is refused and the run goes on, so only good/ok.txt is
// written.
TEST_F(ExtractionTest, HostileRecordNamesWriteNothingOutsideTheFolder) {
  const char* hostile[] = {"../escape.txt",
                           "..\\escape2.txt",
                           "sub/../../escape3.txt",
                           "/abs.txt",
                           "\\abs2.txt",
                           "C:\\drive.txt",
                           "C:drive2.txt",
                           "ok.txt:stream",
                           "\\\\srv\\x.txt",
                           "CON",
                           "nul.txt",
                           "sub/LPT1.log",
                           "..",
                           "sub/.. /x.txt",
                           ""};
  fixture::Package p;
  for (const char* name : hostile) p.records.push_back(Stored(fixture::RecordData(name, kDate, "bad")));
  // A name that escapes is refused even when it carries the engine star, so no engine entry is
  // reported.
  p.records.push_back(Compressed(fixture::RecordData("../evil.exe*", kDate, "engine outside")));
  p.records.push_back(Stored(fixture::RecordData("good/ok.txt", kDate, "good")));
  const std::string path = dir.Write("pkg.bin", p.Build());

  const stub::ExtractionResult r = Extract(path);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.engineEntry, "") << "no engine from a refused record";
  // Listing the temp root rather than the folder also catches files written beside out/.
  EXPECT_EQ(FilesBelow(dir.Path()), (std::set<std::string>{"pkg.bin", "out/good/ok.txt"}));
  EXPECT_NE(traced.find(" Refused record name: ../escape.txt"), std::string::npos) << traced;
}

// Text that zlib shrinks but not to nothing, so that any damaged byte changes it.
std::string Varied(size_t n) {
  std::string s;
  // A linear congruential generator with a fixed seed, so the text is identical on every run.
  uint32_t x = 12345;
  while (s.size() < n) {
    x = x * 1103515245u + 12345u;
    // Each word number comes from bits 16 and up of the state, modulo 997; a newline replaces the
    // space when the state is divisible by 7.
    s += "word" + std::to_string((x >> 16) % 997) + (x % 7 == 0 ? "\n" : " ");
  }
  return s.substr(0, n);
}

// Five damaged forms of the middle record are tested. Each must fail the run, restore an existing
// big.bin to "before", remove a new big.bin, and write neither after.txt nor over.bin.
TEST_F(ExtractionTest, DamagedRecordFailsLikeABadChecksumAndLeavesNoPartialFile) {
  const std::string big = Varied(300000);
  auto good = [&] { return Compressed(fixture::RecordData("big.bin", kDate, big)); };
  Bytes flipped = good();
  flipped[flipped.size() / 2] ^= 0x55;  // deflate data
  Bytes badAdler = good();
  badAdler.back() ^= 0x01;  // Adler-32
  Bytes cut = good();
  cut.resize(cut.size() - 20);
  // The length word at offset 0 is rewritten to the new size minus its own 4 bytes, so the record
  // still fits in the package and only the stream inside it is short.
  fixture::SetU32(cut, 0, static_cast<uint32_t>(cut.size() - 4));  // stream ends early
  Bytes trailing = good();
  trailing.push_back(0);
  fixture::SetU32(trailing, 0, static_cast<uint32_t>(trailing.size() - 4));  // a byte after the stream
  Bytes overlong = Stored(fixture::RecordData("over.bin", kDate, "x"));
  fixture::SetU32(overlong, 0, static_cast<uint32_t>(-100000));  // runs into the trailer

  const struct {
    const char* what;
    Bytes record;
  } cases[] = {{"bad deflate data", flipped},
               {"bad Adler-32", badAdler},
               {"stream cut short", cut},
               {"bytes after the stream", trailing},
               {"length beyond the package", overlong}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The folder is rebuilt for each case so that the "before" file is its only content.
    std::filesystem::remove_all(folder);
    host.CreateFolder(folder);
    const std::string existing = folder + "/big.bin";  // appended to: cut back afterwards
    std::FILE* f = std::fopen(existing.c_str(), "wb");
    std::fputs("before", f);
    std::fclose(f);
    fixture::Package p;
    p.records = {Stored(fixture::RecordData("setup.exe*", kDate, "engine")), c.record,
                 Stored(fixture::RecordData("after.txt", kDate, "never"))};
    const stub::ExtractionResult r = Extract(dir.Write("pkg.bin", p.Build()));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(Out("big.bin"), "before");
    EXPECT_FALSE(fixture::IsFile(folder + "/after.txt"));
    EXPECT_FALSE(fixture::IsFile(folder + "/over.bin"));

    std::remove(existing.c_str());  // and a new file disappears
    // The second run has no prior big.bin and checks the new-file path: the partial file must be
    // deleted.
    const stub::ExtractionResult again = Extract(dir.Write("pkg.bin", p.Build()));
    EXPECT_FALSE(again.ok);
    EXPECT_FALSE(fixture::IsFile(existing));
  }
}

// Header blocks that do not fit before the trailer: the package is damaged, as verify says.
TEST_F(ExtractionTest, DamagedHeaderBlocksFailLikeABadChecksum) {
  fixture::Package p;
  p.records = {Stored(fixture::RecordData("setup.exe*", kDate, "engine"))};
  const Bytes good = p.Build();
  // Trailer offsets below are relative to trailerAt; the word at trailer offset 4 is the block
  // Start that the first two cases damage.
  const size_t trailerAt = good.size() - pkg::kTrailerSize;
  // with copies the good package and applies a single edit, so each case differs from it in one
  // place.
  const auto with = [&](auto change) {
    Bytes b = good;
    change(b);
    return b;
  };
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"Start at the trailer", with([&](Bytes& b) { fixture::SetU32(b, trailerAt + 4, uint32_t(trailerAt)); })},
      {"Start beyond the package", with([&](Bytes& b) { fixture::SetU32(b, trailerAt + 4, 0x10000000); })},
      {"second block runs into the trailer",
       with([&](Bytes& b) { fixture::SetU32(b, 4 + p.blocks[0].size(), uint32_t(trailerAt)); })},
      {"five blocks claimed, two there", with([&](Bytes& b) { b[trailerAt + 1] = 5; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const stub::ExtractionResult r = Extract(dir.Write("pkg.bin", c.file));
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(fixture::IsFile(folder + "/setup.exe"));
  }
  // The undamaged package still extracts, so the failures above come from the edits alone.
  EXPECT_TRUE(Extract(dir.Write("pkg.bin", good)).ok);
  EXPECT_EQ(Out("setup.exe"), "engine");
}

TEST_F(ExtractionTest, FileWithoutAPackageGivesNothingAndNoError) {
  Bytes stubOnly = fixture::Image(60000);  // too big for the checksum: it passes
  for (size_t i = 300; i < stubOnly.size(); ++i) stubOnly[i] = static_cast<uint8_t>(i * 31 + i / 7);
  // An agent name is passed as well, to show that without a package no agent copy is made either.
  const stub::ExtractionResult r = Extract(dir.Write("plain.exe", stubOnly), "agent.exe");
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.engineEntry, "");
  EXPECT_EQ(FilesBelow(dir.Path()), (std::set<std::string>{"plain.exe"}));
  // access and F_OK come from unistd.h, which FolderHost.h includes.
  EXPECT_NE(access(folder.c_str(), F_OK), 0) << "not even the folder is made";
  EXPECT_TRUE(host.errors.empty());
}

TEST_F(ExtractionTest, SmallPackageWithAWrongChecksumIsRefused) {
  fixture::Package p;
  p.records = {Stored(fixture::RecordData("a.txt", kDate, "content"))};
  Bytes bytes = p.Build();
  const std::string path = dir.Write("small.bin", bytes);
  const uint32_t sum = pkg::PackageChecksum(path, pkg::kTrailerSize);
  // The stored checksum is the word at byte 16 of the trailer. sum is computed from the file as
  // built.
  const size_t checksumAt = bytes.size() - pkg::kTrailerSize + 16;

  fixture::SetU32(bytes, checksumAt, sum + 1);
  EXPECT_FALSE(Extract(dir.Write("small.bin", bytes)).ok);
  EXPECT_FALSE(fixture::IsFile(folder + "/a.txt"));

  fixture::SetU32(bytes, checksumAt, sum);
  EXPECT_TRUE(Extract(dir.Write("small.bin", bytes)).ok);
  EXPECT_EQ(Out("a.txt"), "content");
}

// Only the first volume is written at first; Insert writes volume v (1-based) later, standing for
// a disk being put in. Every trailer claims 4 files, and the first two carry kMoreVolumes.
// big.bin's second record in volume 2 appends to the first.
class VolumeTest : public ExtractionTest {
 protected:
  // Three volumes; big.bin runs from the first into the second.
  void WriteVolumes(const std::string& first, const std::string& base) {
    for (int v = 1; v <= 3; ++v) {
      fixture::Package p;
      if (v == 1) p.image = fixture::Image(600);
      p.trailer.FilesCount = 4;
      if (v < 3) p.trailer.flags = pkg::kMoreVolumes;
      if (v == 1)
        p.records = {Stored(fixture::RecordData("setup.exe*", kDate, "engine")),
                     Compressed(fixture::RecordData("big.bin", kDate, "first half|"))};
      if (v == 2) p.records = {Compressed(fixture::RecordData("big.bin", kDate, "second half"))};
      if (v == 3) p.records = {Stored(fixture::RecordData("last.txt", kDate, "3"))};
      // Later volumes get base + ".002" and ".003"; for base "pkg" that gives pkg.002.
      volumes.push_back(v == 1 ? first : base + stub::VolumeName("", v));
      bytes.push_back(p.Build());
    }
    dir.Write(FileName(volumes[0]), bytes[0]);
  }
  // Everything after the last '/', or the whole path if there is none.
  static std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }
  void Insert(int v) { dir.Write(FileName(volumes[static_cast<size_t>(v - 1)]), bytes[static_cast<size_t>(v - 1)]); }

  std::vector<std::string> volumes;
  std::vector<Bytes> bytes;
};

TEST_F(VolumeTest, PresentVolumesNeedNoPromptUnlessForced) {
  WriteVolumes(dir.Path() + "/setup.exe", dir.Path() + "/setup.exe");
  Insert(2);
  Insert(3);
  stub::ExtractionResult r = Extract(volumes[0]);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.engineEntry, "setup.exe*");
  EXPECT_EQ(Out("big.bin"), "first half|second half");
  EXPECT_EQ(Out("last.txt"), "3");
  EXPECT_TRUE(host.prompts.empty());
  // AutoPlay is suppressed once per volume change, 2 for volumes 2 and 3. The appended big.bin
  // record adds no progress step.
  EXPECT_EQ(host.autoPlaySuppressed, 2);
  // Range, three new files and two volume changes.
  EXPECT_EQ(progress, (std::vector<std::string>{"0:0", "0:4", "1:0", "1:0", "1:0", "1:0", "1:0"}));

  // The folder is removed so the forced run starts fresh. The host's lists were empty before, so
  // they hold only that run's prompts and ejections.
  std::filesystem::remove_all(folder);
  r = Extract(volumes[0], "", true);
  EXPECT_TRUE(r.ok);
  // Each prompt has <DISK_NUM> replaced, and each volume being left is ejected: first volumes[0],
  // then volumes[1].
  EXPECT_EQ(host.prompts, (std::vector<std::string>{"Please insert <B>DISK #2</B> and press OK to continue",
                                                    "Please insert <B>DISK #3</B> and press OK to continue"}));
  EXPECT_EQ(host.ejected, (std::vector<std::string>{volumes[0], volumes[1]}));
}

// In a hidden run forcePrompt is ignored: present volumes are read without prompts or ejections.
TEST_F(VolumeTest, HiddenRunTakesPresentVolumesWithoutPromptingEvenWhenForced) {
  WriteVolumes(dir.Path() + "/setup.exe", dir.Path() + "/setup.exe");
  Insert(2);
  Insert(3);
  unattended = true;
  const stub::ExtractionResult r = Extract(volumes[0], "", true);
  EXPECT_TRUE(r.ok);
  EXPECT_FALSE(r.stopped);
  EXPECT_EQ(r.engineEntry, "setup.exe*");
  EXPECT_EQ(Out("big.bin"), "first half|second half");
  EXPECT_EQ(Out("last.txt"), "3");
  EXPECT_TRUE(host.prompts.empty());
  EXPECT_TRUE(host.ejected.empty());
  EXPECT_TRUE(host.errors.empty());
  EXPECT_EQ(host.waits, std::vector<unsigned>{0u}) << "no pause after UnCompressTime, only the messages";
}

// The prompt text is shown as an error instead of asked. The run is stopped, not cancelled, and
// reports no engine. big.bin, which was complete before volume 3, is kept.
TEST_F(VolumeTest, HiddenRunEndsWithTheDiskPromptAsErrorWhenAVolumeIsMissing) {
  WriteVolumes(dir.Path() + "/setup.exe", dir.Path() + "/setup.exe");
  Insert(2);  // the third volume is missing
  unattended = true;
  const stub::ExtractionResult r = Extract(volumes[0]);
  EXPECT_TRUE(r.stopped);
  EXPECT_FALSE(r.cancelled);
  EXPECT_EQ(r.engineEntry, "") << "no engine starts";
  EXPECT_TRUE(host.prompts.empty());
  EXPECT_EQ(host.errors, std::vector<std::string>{"Please insert <B>DISK #3</B> and press OK to continue"});
  EXPECT_EQ(Out("big.bin"), "first half|second half");
  EXPECT_NE(traced.find("UnCompressTime: "), std::string::npos);
}

TEST_F(VolumeTest, PromptRepeatsUntilTheVolumeIsThereAndFirstVolumeMayEndIn001) {
  // The first volume is pkg.001 and the base is pkg, so later volumes are pkg.002 and pkg.003.
  WriteVolumes(dir.Path() + "/pkg.001", dir.Path() + "/pkg");
  EXPECT_EQ(FileName(volumes[1]), "pkg.002");
  host.answer = [this](int n) {
    if (n == 1) Insert(2);  // the disk arrives after the second prompt
    if (n == 2) Insert(3);
    return true;
  };
  const stub::ExtractionResult r = Extract(volumes[0]);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(host.prompts.size(), 3u);
  EXPECT_NE(host.prompts[0].find("DISK #2"), std::string::npos);
  EXPECT_NE(host.prompts[1].find("DISK #2"), std::string::npos);
  EXPECT_NE(host.prompts[2].find("DISK #3"), std::string::npos);
  EXPECT_EQ(Out("last.txt"), "3");
}

// Refusing the first prompt cancels the run: one prompt, no engine, and nothing from volume 3.
TEST_F(VolumeTest, CancelledPromptStartsNothing) {
  WriteVolumes(dir.Path() + "/setup.exe", dir.Path() + "/setup.exe");
  host.answer = [](int) { return false; };
  const stub::ExtractionResult r = Extract(volumes[0]);
  EXPECT_TRUE(r.cancelled);
  EXPECT_EQ(r.engineEntry, "");
  EXPECT_EQ(host.prompts.size(), 1u);
  EXPECT_FALSE(fixture::IsFile(folder + "/last.txt"));
}

TEST_F(ExtractionTest, AgentCopyIsTheStubWithHeaderBlocksAndAnAgentTrailer) {
  fixture::Package p;
  p.image = fixture::Image(1024);
  fixture::SetU32(p.image, 252, 0x12345);  // an end pointer, cleared in the copy
  p.trailer.InstallAgent = 1;
  p.trailer.FilesCount = 1;
  p.records = {Stored(fixture::RecordData("setup.exe*", kDate, "engine"))};
  Bytes bytes = p.Build();
  fixture::SetU32(bytes, 252, 0);  // the stub itself has none (the package ends the file)
  const std::string exe = dir.Write("Setup.EXE", bytes);

  ASSERT_TRUE(Extract(exe, "C:\\Program\\agent.exe").ok);
  const std::string copy = Out("agent.exe");
  // Worked size: the 1024-byte image plus two blocks, each with a 4-byte length word. The copy is
  // that prefix followed by one trailer of kTrailerSize bytes.
  const size_t headEnd = 1024 + 4 + p.blocks[0].size() + 4 + p.blocks[1].size();
  ASSERT_EQ(copy.size(), headEnd + pkg::kTrailerSize);
  EXPECT_EQ(copy.substr(0, headEnd), std::string(bytes.begin(), bytes.begin() + static_cast<long>(headEnd)));
  const stub::TGFileInfo info(folder + "/agent.exe");
  ASSERT_TRUE(info.IsPackage());
  EXPECT_EQ(info.IsAgent(), 1);
  EXPECT_EQ(info.TrailerLength(), 74u);
  EXPECT_EQ(info.ConfigBlock(), p.blocks[1]);
  // The traced path joins the folder and the name with a backslash.
  EXPECT_NE(traced.find(" New AU-Agent: " + folder + "\\agent.exe"), std::string::npos) << traced;

  std::filesystem::remove_all(folder);
  // The same bytes saved as setup.bin produce no agent copy.
  ASSERT_TRUE(Extract(dir.Write("setup.bin", bytes), "agent.exe").ok);
  EXPECT_FALSE(fixture::IsFile(folder + "/agent.exe")) << "only a package named .exe or .exe.001";

  // 'ABCD' sits at offset 252. AgentCopyBytes zeroes those four bytes and keeps the first 252. It
  // appends the trailer with IsAgent set to 1 and TrailerLength changed from 90 to 74, while Magic
  // is kept.
  const std::string head = "MZ" + std::string(250, 'x') + "ABCD" + std::string(10, 'y');
  pkg::PackageTrailer t;
  t.Magic = pkg::kMagic;
  t.TrailerLength = 90;
  const auto enc = pkg::EncodeTrailer(t);
  const std::string agent = stub::AgentCopyBytes(head, std::string(enc.begin(), enc.end()));
  EXPECT_EQ(agent.substr(252, 4), std::string(4, '\0'));
  EXPECT_EQ(agent.substr(0, 252), head.substr(0, 252));
  const pkg::PackageTrailer back =
      pkg::DecodeTrailer(reinterpret_cast<const uint8_t*>(agent.data() + head.size()), pkg::kTrailerSize);
  EXPECT_EQ(back.IsAgent, 1);
  EXPECT_EQ(back.TrailerLength, 74u);
  EXPECT_EQ(back.Magic, pkg::kMagic);
}

TEST_F(ExtractionTest, FirstFileThatCannotBeWrittenIsReportedOnceAndExtractionGoesOn) {
  fixture::Package p;
  p.records = {Stored(fixture::RecordData("blocked", kDate, "12345")),
               Stored(fixture::RecordData("blocked2", kDate, "6")),
               Stored(fixture::RecordData("fine.txt", kDate, "ok"))};
  // A folder at each target path makes both file opens fail.
  host.CreateFolder(folder + "/blocked");  // folders in the way of both files
  host.CreateFolder(folder + "/blocked2");
  const stub::ExtractionResult r = Extract(dir.Write("pkg.bin", p.Build()));
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(Out("fine.txt"), "ok");
  // Only the first of the two failures produces a box, and extraction still writes fine.txt and
  // succeeds.
  ASSERT_EQ(host.errors.size(), 1u);
  EXPECT_EQ(host.errors[0].find(folder + "\\blocked<P><P>Unable to save Extracted File!<P><P>"), 0u) << host.errors[0];
  // The data size shown is the 5 bytes of "12345".
  EXPECT_NE(host.errors[0].find("  Data Size: <T>5 Bytes<P>"), std::string::npos) << host.errors[0];
}

TEST_F(ExtractionTest, HiddenRunEndsAtTheFirstErrorItReports) {
  struct Case {
    const char* name;
    bool folderIsAFile;      // the extraction folder cannot be created
    const char* inTheWay;    // a folder where a file is to be written
    const char* errorAfter;  // the error's text after the extraction folder
  };
  const Case cases[] = {
      {"write error", false, "blocked", "\\blocked<P><P>Unable to save Extracted File!<P><P>"},
      {"folder error", true, nullptr, "<P><P>Unable to create Directory!<P><P>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stub::ResetSaveErrorNotice();
    // A fresh host starts each case with empty errors and waits.
    host = fixture::FolderHost();
    std::filesystem::remove_all(folder);
    fixture::Package p;
    p.records = {Stored(fixture::RecordData("setup.exe*", kDate, "engine")),
                 Stored(fixture::RecordData("blocked", kDate, "12345")),
                 Stored(fixture::RecordData("later.txt", kDate, "not written"))};
    const std::string package = dir.Write("pkg.bin", p.Build());
    // "out" as a plain file makes creating the extraction folder fail.
    if (c.folderIsAFile) dir.Write("out", fixture::Bytes{'x'});
    if (c.inTheWay) host.CreateFolder(folder + "/" + c.inTheWay);

    unattended = true;
    const stub::ExtractionResult r = Extract(package);
    EXPECT_TRUE(r.stopped);
    EXPECT_EQ(r.engineEntry, "") << "no engine starts";
    ASSERT_EQ(host.errors.size(), 1u);
    // rfind with position 0 is a starts-with test.
    EXPECT_EQ(host.errors[0].rfind(folder + c.errorAfter, 0), 0u) << host.errors[0];
    EXPECT_FALSE(fixture::IsFile(folder + "/later.txt")) << "nothing after the error";
    EXPECT_EQ(host.waits, std::vector<unsigned>{0u});
    // Removes the blocking file so the next case can create the folder.
    std::remove((dir.Path() + "/out").c_str());
  }
}

TEST(SaveErrorText, NamesTheFileSizesAndFreeSpace) {
  // The free space 12.0 is printed as "12", with no decimals.
  EXPECT_EQ(stub::SaveErrorText("C:\\t\\a.bin", "There is not enough space on the disk.", 5000, 4096, 12.0),
            "C:\\t\\a.bin<P><P>Unable to save Extracted File!<P><P>There is not enough space on the disk.<P>"
            "  Data Size: <T>5000 Bytes<P>  File Size:  <T>4096 Bytes<P>  Bytes Free: <T>12 Bytes");
}

TEST(VolumeNames, BaseAndNumbers) {
  // Only a ".001" suffix is stripped; a name without it, even in upper case, is returned
  // unchanged.
  EXPECT_EQ(stub::VolumeBaseName("D:\\setup.exe.001"), "D:\\setup.exe");
  EXPECT_EQ(stub::VolumeBaseName("D:\\SETUP.EXE"), "D:\\SETUP.EXE");
  EXPECT_EQ(stub::VolumeName("D:\\setup.exe", 2), "D:\\setup.exe.002");
  // The number is zero-padded to three digits: 12 gives ".012".
  EXPECT_EQ(stub::VolumeName("x", 12), "x.012");
}

}  // namespace
