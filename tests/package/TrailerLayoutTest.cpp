// The trailer's byte layout, pinned down with bytes written by hand: every field has its own
// value, so a field read from (or written to) a neighbour's offset shows at once. The other
// package tests build their files with EncodeTrailer, which a swap on both sides would pass.
#include <gtest/gtest.h>

#include "PackageFixture.h"
#include "core/StubRole.h"
#include "format/TGFileInfo.h"

using namespace fixture;

namespace {

// A trailer whose every field holds a value of its own.
Bytes HandWrittenTrailer(uint32_t start, uint8_t flags, uint8_t installAgent, uint8_t isAgent) {
  Bytes t(pkg::kTrailerSize, 0);
  t[0] = 0x51;                                                                          // builder mark
  t[1] = 2;                                                                             // HeaderCount
  SetU32(t, 4, start);                                                                  // Start
  SetU32(t, 8, 0x0A0B0C0D);                                                             // FilesCount
  SetU32(t, 12, pkg::kMagic);                                                           // Magic
  SetU32(t, 16, 0x11223344);                                                            // Checksum
  for (int i = 20; i < 28; ++i) t[i] = static_cast<uint8_t>(0xE0 + i);                  // reserved
  for (int i = 0; i < 9; ++i) SetU32(t, 28 + 4 * i, 1000u + static_cast<uint32_t>(i));  // SpaceTable
  t[64] = 0x64;                                                                         // reserved
  t[65] = flags;
  t[66] = 0x42;  // DownloadPackage
  t[67] = 0x43;  // ConfirmDownload
  t[68] = installAgent;
  t[69] = isAgent;
  SetU32(t, 70, pkg::kTrailerSize);
  return t;
}

Bytes PackageWithTrailer(const Bytes& trailer) {
  Bytes file = Image();
  const std::string blocks[] = {
      "\x02\x01"
      "English\x01\x02",
      "|http://u|app.info|agent.exe|tok|0|"};
  for (const std::string& block : blocks) {
    AppendU32(file, static_cast<uint32_t>(block.size()));
    Append(file, block);
  }
  file.insert(file.end(), trailer.begin(), trailer.end());
  return file;
}

}  // namespace

TEST(TrailerLayout, EveryFieldAtItsOwnOffset) {
  const Bytes bytes = HandWrittenTrailer(0x01020304, 0x15, 0x44, 0x45);
  const pkg::PackageTrailer t = pkg::DecodeTrailer(bytes.data(), bytes.size());
  EXPECT_EQ(t.BuilderMark, 0x51);
  EXPECT_EQ(t.HeaderCount, 2);
  EXPECT_EQ(t.Start, 0x01020304u);
  EXPECT_EQ(t.FilesCount, 0x0A0B0C0Du);
  EXPECT_EQ(t.Magic, pkg::kMagic);
  EXPECT_EQ(t.Checksum, 0x11223344u);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(t.Reserved[i], 0xE0 + 20 + i) << i;
  for (int i = 0; i < 9; ++i) EXPECT_EQ(t.SpaceTable[i], 1000u + i) << i;
  EXPECT_EQ(t.Reserved64, 0x64);
  EXPECT_EQ(t.flags, 0x15);
  EXPECT_EQ(t.DownloadPackage, 0x42);
  EXPECT_EQ(t.ConfirmDownload, 0x43);
  EXPECT_EQ(t.InstallAgent, 0x44);
  EXPECT_EQ(t.IsAgent, 0x45);
  EXPECT_EQ(t.TrailerLength, pkg::kTrailerSize);
  const auto encoded = pkg::EncodeTrailer(t);
  EXPECT_EQ(Bytes(encoded.begin(), encoded.end()), bytes);
}

TEST(TrailerLayout, EachFlagBitHasItsOwnMeaning) {
  TempDir dir;
  const struct {
    uint8_t bit;
    bool notice, more, tempCopy, activity, logging;
  } cases[] = {
      {0x01, true, false, false, false, false}, {0x02, false, true, false, false, false},
      {0x04, false, false, true, false, false}, {0x08, false, false, false, true, false},
      {0x10, false, false, false, false, true}, {0xE0, false, false, false, false, false},
  };
  for (const auto& c : cases) {
    const stub::TGFileInfo info(dir.Write("p.exe", PackageWithTrailer(HandWrittenTrailer(1024, c.bit, 0, 0))));
    ASSERT_TRUE(info.IsPackage());
    EXPECT_EQ(info.ShowTempDriveNotice(), c.notice) << int(c.bit);
    EXPECT_EQ(info.MoreVolumes(), c.more) << int(c.bit);
    EXPECT_EQ(info.RunFromTempCopy(), c.tempCopy) << int(c.bit);
    EXPECT_EQ(info.ShowActivityBar(), c.activity) << int(c.bit);
    EXPECT_EQ(info.AgentLogging(), c.logging) << int(c.bit);
  }
}

// A package that installs an agent is not itself an agent: started under the agent's own
// name it still runs as a plain stub. And the other way round.
TEST(TrailerLayout, InstallAgentAndIsAgentAreTwoFields) {
  TempDir dir;
  const struct {
    uint8_t installAgent, isAgent;
    stub::StartupAction action;
  } cases[] = {
      {1, 0, stub::StartupAction::RunMainWindow},
      {0, 1, stub::StartupAction::CreateAndRunX},
      {1, 1, stub::StartupAction::CreateAndRunX},
  };
  for (const auto& c : cases) {
    const stub::TGFileInfo info(
        dir.Write("agent.exe", PackageWithTrailer(HandWrittenTrailer(1024, 0, c.installAgent, c.isAgent))));
    ASSERT_TRUE(info.IsPackage());
    EXPECT_EQ(info.InstallAgent(), c.installAgent);
    EXPECT_EQ(info.IsAgent(), c.isAgent);
    EXPECT_EQ(info.DownloadPackage(), 0x42);
    EXPECT_EQ(info.ConfirmDownload(), 0x43);

    stub::RoleInputs in;
    in.isAgent = info.IsAgent() != 0;
    in.runFromTempCopy = info.RunFromTempCopy();
    in.agentName = info.ConfigField(2);
    in.stubPath = "C:\\p\\agent.exe";
    EXPECT_EQ(stub::DecideRole(in).action, c.action) << int(c.installAgent) << "/" << int(c.isAgent);
  }
}
