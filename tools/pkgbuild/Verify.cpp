/*
 * Checks a built package one volume at a time: it opens each with the stub's reader, reads every
 * record, and compares the checksum and content CRC. Tokens and the signature are checked on the
 * first volume, and each later volume's header blocks are compared with the first. Problems are
 * collected as text, and those the stub would refuse also clear extractable. Run stops after the
 * volume whose info says no more follow, or at the first one that fails, and then compares each
 * FilesCount with the total record count.
 */
#include "Verify.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "Authenticode.h"
#include "ContentCrc.h"
#include "JsonText.h"
#include "PackageWriter.h"
#include "format/PackageChecksum.h"
#include "format/PackageReader.h"
#include "format/PackageRecords.h"
#include "format/TGFileInfo.h"
#include "format/TokenUnscramble.h"

namespace pkgbuild {

using tooltext::JsonString;

namespace {

std::string Hex(uint32_t v) {
  char buf[16];
  // Always eight hex digits, for example 0x0000abcd.
  std::snprintf(buf, sizeof buf, "0x%08x", v);
  return buf;
}

// The builder writes a token as 42 (or, for long secrets, more) lower-case
// letters that unscramble to the secret.
bool SoundToken(const std::string& token) {
  // Length and alphabet are checked first, so TokenUnscramble sees only even-length lower-case
  // text of at least 42 letters; the secret it yields is discarded.
  if (token.size() < 42 || token.size() % 2 != 0) return false;
  for (char c : token)
    if (c < 'a' || c > 'z') return false;
  std::string secret;
  return pkg::TokenUnscramble(token, secret);
}

class Verifier {
 public:
  explicit Verifier(const std::string& path) : path_(path) {}

  VerifyReport Run() {
    bool more = true;
    for (int number = 1; more; ++number) {
      // Ends a chain of volumes that keep saying more follow.
      if (number > 999) {
        Refused(path_ + ": more than 999 volumes");
        break;
      }
      // Volume returns false on any failure, so a missing later volume ends the loop after its
      // refusal is recorded.
      more = Volume(VolumeName(path_, number), number);
    }
    // The record count is only meaningful when every record could be read.
    if (recordsReadable_)
      for (const auto& [name, count] : filesCounts_)
        if (count != report_.records)
          Problem(name + ": FilesCount says " + std::to_string(count) + " records, the package holds " +
                  std::to_string(report_.records));
    return report_;
  }

 private:
  void Problem(const std::string& text) { report_.problems.push_back(text); }
  // A problem that makes the stub refuse the package (or extract nothing from it).
  void Refused(const std::string& text) {
    Problem(text);
    report_.extractable = false;
  }

  // Checks one volume; returns whether another one follows.
  bool Volume(const std::string& name, int number) {
    // Cleared so that a failed open which sets no errno is reported as not a regular file.
    errno = 0;
    pkg::PackageFile file(name);
    if (!file.IsOpen()) {
      const std::string why = errno ? std::strerror(errno) : "not a regular file";
      Refused(number == 1 ? "cannot read " + name + ": " + why
                          : name + ": cannot read volume " + std::to_string(number) +
                                " (the volume before it says more follow): " + why);
      recordsReadable_ = false;
      return false;
    }
    const pkg::TrailerLocation loc = pkg::FindTrailer(file);
    if (!loc.IsPackage()) {
      const uint64_t pointer = pkg::ReadOverlayEndPointer(file);
      // An end pointer in the DOS header that lies past the file's size shows the file was cut
      // short rather than not being a package.
      if (pointer > file.Size())
        Refused(name + ": cut short: the package ends at offset " + std::to_string(pointer) + ", the file has " +
                std::to_string(file.Size()) + " bytes");
      else
        Refused(name + ": no package trailer at offset " + std::to_string(loc.found ? loc.offset : file.Size()) +
                " (not a package, or cut short)");
      recordsReadable_ = false;
      return false;
    }
    pkg::PackageRecordReader reader(name);
    if (!reader.IsOpen()) {
      Refused(name + ": the header blocks from offset " + std::to_string(loc.trailer.Start) +
              " run past the trailer at offset " + std::to_string(loc.offset));
      recordsReadable_ = false;
      return false;
    }
    const stub::TGFileInfo& info = reader.Info();
    HeaderBlocks(name, number, info);

    uint64_t records = 0;
    pkg::PackageRecord record;
    while (reader.Next(record)) ++records;
    report_.records += records;
    if (!reader.Error().empty()) {
      // report_.records already includes this volume, so + 1 numbers the failing record across all
      // volumes; 10 earlier records plus 3 read here gives record 14.
      Refused(name + ": record " + std::to_string(report_.records + 1) + ": " + reader.Error());
      recordsReadable_ = false;
    }
    // Each volume's FilesCount is kept and compared with the grand total only after every volume
    // has been read.
    filesCounts_.emplace_back(name, info.FilesCount());

    std::string summary = name + ": " + std::to_string(records) + " records";
    const uint32_t sum = pkg::PackageChecksum(file, info.TrailerLength());
    // ChecksumPasses decides the match, including the kNoChecksum case summarised below.
    if (!pkg::ChecksumPasses(sum, info.Checksum()))
      Refused(name + ": checksum computed " + std::to_string(sum) + ", stored " + std::to_string(info.Checksum()));
    else
      summary += sum == pkg::kNoChecksum || info.Checksum() == pkg::kNoChecksum
                     ? ", checksum not computed (over 51,200 bytes)"
                     : ", checksum " + std::to_string(sum) + " ok";
    uint32_t stored = 0, crc = 0;
    // A trailer without a content CRC is only noted in the summary and is not a problem.
    if (ReadContentCrc(info.Trailer(), stored)) {
      const uint64_t from = info.Start(), to = info.TrailerOffset();
      // A CRC that cannot be computed is reported as a mismatch, with crc left at 0.
      if (!ComputeContentCrc(file, from, to, crc) || crc != stored)
        Problem(name + ": the bytes from offset " + std::to_string(from) + " to " + std::to_string(to) +
                " have the CRC-32 " + Hex(crc) + ", the trailer records " + Hex(stored) + ": they were changed");
      else
        summary += ", content CRC-32 " + Hex(crc) + " ok";
    } else {
      summary += ", no content CRC";
    }
    // signed_ was set by Signature while this volume's header blocks were checked.
    if (number == 1 && !signed_.empty()) summary += "," + signed_;
    report_.volumes.push_back(summary);
    return info.MoreVolumes();
  }

  void HeaderBlocks(const std::string& name, int number, const stub::TGFileInfo& info) {
    if (number == 1) {
      // Kept so that later volumes can be compared with it.
      first_ = info;
      if (!SoundToken(info.Token(false)))
        Problem(name + ": the configuration block's token " + JsonString(info.Token(false)) +
                " is not a scrambled token");
      // The download token is checked only when there are more than two header blocks.
      if (info.HeaderCount() > 2 && !SoundToken(info.DownloadToken(false)))
        Problem(name + ": the download block's token " + JsonString(info.DownloadToken(false)) +
                " is not a scrambled token");
      Signature(name, info);
      return;
    }
    // Later volumes get no token or signature checks, only this comparison.
    if (info.HeaderCount() != first_.HeaderCount() || info.LanguageBlock() != first_.LanguageBlock() ||
        info.ConfigBlock() != first_.ConfigBlock() || info.DownloadBlock() != first_.DownloadBlock())
      Problem(name + ": its header blocks differ from those of " + path_ + " (a volume of another package?)");
  }

  // A package that names its update publisher must carry that publisher's sound
  // signature over all of it; any signature that does not verify is damage.
  void Signature(const std::string& name, const stub::TGFileInfo& info) {
    const PackageSignature signature = ReadPackageSignature(name, info.PackageEnd());
    const std::string publisher = info.UpdatePublisher();
    for (const std::string& problem : PublisherProblems(publisher, signature)) Problem(name + ": " + problem);
    // When a publisher is named, PublisherProblems reports on the signature; without one, any
    // signature present must still verify.
    if (publisher.empty() && signature.isSigned && !signature.Sound())
      Problem(name + ": its Authenticode signature does not verify (" +
              (signature.digestMatches ? "the signature is damaged" : "the file was changed after it was signed") +
              ")");
    if (signature.isSigned)
      signed_ = " signed by " + (signature.signerSubject.empty() ? "an unknown signer" : signature.signerSubject);
  }

  std::string path_;
  std::string signed_;  // what the first volume's summary adds about its signature
  VerifyReport report_;
  stub::TGFileInfo first_;
  std::vector<std::pair<std::string, uint32_t>> filesCounts_;
  // Cleared by any volume or record that cannot be read, which skips the FilesCount comparison.
  bool recordsReadable_ = true;
};

}  // namespace

VerifyReport VerifyPackage(const std::string& path) { return Verifier(path).Run(); }

int RunVerify(const std::string& path, std::ostream& out) {
  const VerifyReport report = VerifyPackage(path);
  for (const auto& line : report.volumes) out << "  " << line << "\n";
  for (const auto& line : report.problems) out << "problem: " << line << "\n";
  // The exit code depends only on whether there are problems, not on extractable.
  if (report.Sound()) {
    out << "sound: " << report.volumes.size() << " volume" << (report.volumes.size() == 1 ? "" : "s") << ", "
        << report.records << " records\n";
    return 0;
  }
  out << "damaged: " << report.problems.size() << " problem" << (report.problems.size() == 1 ? "" : "s") << "\n";
  return 1;
}

}  // namespace pkgbuild
