/*
 * Reads a package file with the stub's own reader and reports its trailer, header blocks, token
 * state, Authenticode signature, records and checksum, as text or as one JSON object. RunInspect
 * first gathers everything into a Findings value, from a raw file open and then from a
 * PackageRecordReader, and only then hands it with the reader's TGFileInfo to PrintText or
 * PrintJson. Both printers take flag names from the same kFlags table. The exit code depends on
 * validity, the checksum and record damage; token and signature results are only reported.
 */
#include "Inspect.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "Authenticode.h"
#include "BuildError.h"
#include "DosTime.h"
#include "JsonText.h"
#include "format/PackageChecksum.h"
#include "format/PackageReader.h"
#include "format/PackageRecords.h"
#include "format/TGFileInfo.h"
#include "format/TokenUnscramble.h"

namespace pkgbuild {

using tooltext::JsonString;
using tooltext::PrintableText;

namespace {

struct FlagName {
  pkg::TrailerFlag bit;
  const char* name;
};
// Both printers walk this table in order; a trailer bit missing from it shows up only in the raw
// flags value.
const FlagName kFlags[] = {{pkg::kShowTempDriveNotice, "ShowTempDriveNotice"},
                           {pkg::kMoreVolumes, "MoreVolumes"},
                           {pkg::kRunFromTempCopy, "RunFromTempCopy"},
                           {pkg::kShowActivityBar, "ShowActivityBar"},
                           {pkg::kAgentLogging, "AgentLogging"}};

// Always eight uppercase digits, e.g. 43981 prints as 0x0000ABCD; the ten characters and NUL fit
// in buf.
std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%08X", v);
  return buf;
}

// Results gathered by RunInspect; for an invalid package only fileSize and overlayEnd are filled,
// and every other member keeps its default here.
struct Findings {
  uint64_t fileSize = 0;
  uint64_t overlayEnd = 0;
  bool valid = false;
  uint32_t checksum = 0;
  bool checksumOk = false;
  std::vector<pkg::PackageRecord> records;
  std::string recordError;
  bool tokenOk = false, downloadTokenOk = false;
  PackageSignature signature;
};

const char* JsonBool(bool v) { return v ? "true" : "false"; }

void PrintSignatureText(const stub::TGFileInfo& info, const PackageSignature& s, std::ostream& out) {
  // An empty publisher is reported as none named, since packages built without one carry no sixth
  // config field.
  const std::string publisher = info.UpdatePublisher();
  out << "Update publisher: "
      << (publisher.empty() ? std::string("none named (downloaded packages are not signature-checked)")
                            : "\"" + PrintableText(publisher) + "\"")
      << "\n";
  out << "Authenticode signature: ";
  if (!s.isSigned) {
    out << "none" << (s.error.empty() ? "" : " (" + s.error + ")") << "\n";
  } else {
    out << "signed by " << (s.signerSubject.empty() ? "an unknown signer" : PrintableText(s.signerSubject)) << "\n"
        << "  digest " << (s.digestAlgorithm.empty() ? "?" : s.digestAlgorithm) << " "
        << (s.digestMatches ? "matches the file" : "DOES NOT MATCH the file") << ", signature "
        << (s.signatureValid ? "verifies" : "DOES NOT VERIFY") << ", package "
        << (s.packageInside ? "inside the signed part" : "OUTSIDE the signed part") << "\n";
    if (!s.error.empty()) out << "  " << s.error << "\n";
  }
  // PublisherProblems runs whether or not the file is signed, so an unsigned file with a named
  // publisher still gets its problem lines.
  for (const std::string& problem : PublisherProblems(publisher, s)) out << "  publisher check: " << problem << "\n";
}

void PrintSignatureJson(const PackageSignature& s, std::ostream& out) {
  out << ",\"signature\":{\"signed\":" << JsonBool(s.isSigned) << ",\"signer_subject\":" << JsonString(s.signerSubject)
      << ",\"signer_common_names\":[";
  for (size_t i = 0; i < s.signerCommonNames.size(); ++i) out << (i ? "," : "") << JsonString(s.signerCommonNames[i]);
  out << "],\"digest_algorithm\":" << JsonString(s.digestAlgorithm) << ",\"digest_ok\":" << JsonBool(s.digestMatches)
      << ",\"signature_ok\":" << JsonBool(s.signatureValid) << ",\"package_inside\":" << JsonBool(s.packageInside)
      << ",\"error\":" << JsonString(s.error) << "}";
}

void PrintText(const stub::TGFileInfo& info, const Findings& f, const std::string& path, std::ostream& out) {
  out << "File: " << path << " (" << f.fileSize << " bytes)\n";
  // Nothing from the trailer or blocks is printed for a file the reader rejects.
  if (!f.valid) {
    out << "Not a valid package\n";
    return;
  }
  const pkg::PackageTrailer& t = info.Trailer();
  // A nonzero overlayEnd means an OverlayEndPointer was read, and the label names which of the two
  // bounds the package end came from.
  out << "Trailer at offset " << info.TrailerOffset() << ", package ends at " << info.PackageEnd()
      << (f.overlayEnd ? " (OverlayEndPointer)" : " (end of file)") << "\n";
  out << "  HeaderCount      " << int(t.HeaderCount) << "\n"
      << "  Start            " << t.Start << "\n"
      << "  FilesCount       " << t.FilesCount << "\n"
      << "  Magic            " << Hex(t.Magic) << "\n"
      << "  Checksum         " << t.Checksum << "\n"
      << "  SpaceTable      ";
  for (uint32_t v : t.SpaceTable) out << " " << v;
  char flagsHex[8];
  // A flags value of 5 prints as 0x05, followed by the names of its set bits from kFlags.
  std::snprintf(flagsHex, sizeof flagsHex, "0x%02X", t.flags);
  out << "\n  flags            " << flagsHex;
  for (const auto& fl : kFlags)
    if (t.HasFlag(fl.bit)) out << " " << fl.name;
  out << "\n  DownloadPackage  " << int(t.DownloadPackage) << "\n"
      << "  ConfirmDownload  " << int(t.ConfirmDownload) << "\n"
      << "  InstallAgent     " << int(t.InstallAgent) << "\n"
      << "  IsAgent          " << int(t.IsAgent) << "\n"
      << "  TrailerLength    " << t.TrailerLength << "\n";
  out << "Header blocks:\n"
      << "  1 language (" << info.LanguageBlock().size() << " bytes) " << PrintableText(info.LanguageBlock()) << "\n"
      << "  2 config   (" << info.ConfigBlock().size() << " bytes) " << PrintableText(info.ConfigBlock()) << "\n";
  // A count above two means the third, download block exists, matching HeaderBlocks::Count, which
  // is 3 only when a download was configured.
  if (info.HeaderCount() > 2)
    out << "  3 download (" << info.DownloadBlock().size() << " bytes) " << PrintableText(info.DownloadBlock()) << "\n";
  out << "  token " << (f.tokenOk ? "sound" : "damaged");
  if (info.HeaderCount() > 2) out << ", download token " << (f.downloadTokenOk ? "sound" : "damaged");
  out << "\n";
  PrintSignatureText(info, f.signature, out);
  out << "Records:\n";
  char line[160];
  std::snprintf(line, sizeof line, "  %5s  %-10s %10s %12s %12s  %-19s  %s\n", "#", "kind", "stored", "offset", "size",
                "date", "name");
  out << line;
  for (size_t i = 0; i < f.records.size(); ++i) {
    const auto& r = f.records[i];
    // Records without a header produce no file, so they get "-" for the date and a note instead of
    // a name.
    const std::string date = r.headerMissing ? "-" : DosDateTimeText(r.dosDateTime);
    std::snprintf(line, sizeof line, "  %5zu  %-10s %10lld %12llu %12llu  %-19s  ", i + 1,
                  r.compressed ? "compressed" : "stored", static_cast<long long>(r.storedLength),
                  static_cast<unsigned long long>(r.offset), static_cast<unsigned long long>(r.size), date.c_str());
    out << line;
    if (r.headerMissing) {
      out << "(no header: produces no file)\n";
      continue;
    }
    out << PrintableText(r.name);
    if (r.engine)
      out << "  [engine" << (r.engineArguments.empty() ? "" : ": " + PrintableText(r.engineArguments)) << "]";
    out << "\n";
  }
  if (!f.recordError.empty()) out << "Damaged: " << f.recordError << "\n";
  // The computed value comes from PackageChecksum in RunInspect; ok depends on ChecksumPasses, not
  // on a plain equality of the two printed numbers.
  out << "Checksum: computed " << f.checksum << ", stored " << t.Checksum << " -> " << (f.checksumOk ? "ok" : "BAD CRC")
      << "\n";
}

// Unlike PrintText this writes the trailer, config, download and signature objects even for an
// invalid package; only the blocks array is left empty then, so the JSON always has the same keys.
void PrintJson(const stub::TGFileInfo& info, const Findings& f, const std::string& path, std::ostream& out) {
  const pkg::PackageTrailer& t = info.Trailer();
  out << "{\"file\":" << JsonString(path) << ",\"size\":" << f.fileSize
      << ",\"valid\":" << (f.valid ? "true" : "false");
  out << ",\"trailer\":{\"HeaderCount\":" << int(t.HeaderCount) << ",\"Start\":" << t.Start
      << ",\"FilesCount\":" << t.FilesCount << ",\"Magic\":" << t.Magic << ",\"Checksum\":" << t.Checksum
      << ",\"SpaceTable\":[";
  for (int i = 0; i < pkg::kSpaceTableEntries; ++i) out << (i ? "," : "") << t.SpaceTable[i];
  out << "],\"flags\":" << int(t.flags);
  for (const auto& fl : kFlags) out << ",\"" << fl.name << "\":" << (t.HasFlag(fl.bit) ? "true" : "false");
  out << ",\"DownloadPackage\":" << int(t.DownloadPackage) << ",\"ConfirmDownload\":" << int(t.ConfirmDownload)
      << ",\"InstallAgent\":" << int(t.InstallAgent) << ",\"IsAgent\":" << int(t.IsAgent)
      << ",\"TrailerLength\":" << t.TrailerLength << "}";
  // overlay_end_pointer is 0 when none was read, the same value the text output reads as "end of
  // file".
  out << ",\"trailer_offset\":" << info.TrailerOffset() << ",\"overlay_end_pointer\":" << f.overlayEnd;
  out << ",\"blocks\":[";
  if (f.valid) {
    out << JsonString(info.LanguageBlock()) << "," << JsonString(info.ConfigBlock());
    if (info.HeaderCount() > 2) out << "," << JsonString(info.DownloadBlock());
  }
  // Fields 0 to 2 are the URL, info file and agent name, in the order MakeHeaderBlocks writes the
  // config block; the token is field 3.
  out << "],\"config\":{\"url\":" << JsonString(info.ConfigField(0))
      << ",\"info_file\":" << JsonString(info.ConfigField(1)) << ",\"agent_name\":" << JsonString(info.ConfigField(2))
      << ",\"token_ok\":" << (f.tokenOk ? "true" : "false") << ",\"hidden\":" << (info.Hidden() ? "true" : "false")
      << ",\"update_publisher\":" << JsonString(info.UpdatePublisher()) << "}";
  if (info.HeaderCount() > 2)
    out << ",\"download\":{\"url\":" << JsonString(info.DownloadField(0))
        << ",\"setup_name\":" << JsonString(info.DownloadField(1))
        << ",\"always\":" << (info.AlwaysDownload() ? "true" : "false")
        << ",\"token_ok\":" << (f.downloadTokenOk ? "true" : "false")
        << ",\"size\":" << JsonString(info.DownloadField(4)) << "}";
  PrintSignatureJson(f.signature, out);
  out << ",\"checksum\":" << f.checksum << ",\"checksum_ok\":" << (f.checksumOk ? "true" : "false");
  out << ",\"records\":[";
  for (size_t i = 0; i < f.records.size(); ++i) {
    const auto& r = f.records[i];
    // The raw DOS date/time is written as a number beside its text, which stays empty for a record
    // without a header.
    out << (i ? "," : "") << "{\"name\":" << JsonString(r.name) << ",\"date\":" << r.dosDateTime
        << ",\"date_text\":" << JsonString(r.headerMissing ? "" : DosDateTimeText(r.dosDateTime))
        << ",\"engine\":" << (r.engine ? "true" : "false") << ",\"engine_arguments\":" << JsonString(r.engineArguments)
        << ",\"size\":" << r.size << ",\"compressed\":" << (r.compressed ? "true" : "false")
        << ",\"stored_length\":" << r.storedLength << ",\"offset\":" << r.offset
        << ",\"header_missing\":" << (r.headerMissing ? "true" : "false") << "}";
  }
  out << "]";
  if (!f.recordError.empty()) out << ",\"error\":" << JsonString(f.recordError);
  out << "}\n";
}

}  // namespace

int RunInspect(const std::string& path, bool json, std::ostream& out) {
  Findings f;
  // Reset so that an open failure that sets no errno is reported as "not a regular file" instead
  // of a stale error.
  errno = 0;
  pkg::PackageFile file(path);
  if (!file.IsOpen())
    throw BuildError("cannot read " + path + ": " + (errno ? std::strerror(errno) : "not a regular file"));
  f.fileSize = file.Size();
  f.overlayEnd = pkg::ReadOverlayEndPointer(file);
  // The raw handle is closed before PackageRecordReader opens the same path again on its own.
  file.Close();

  pkg::PackageRecordReader reader(path);
  const stub::TGFileInfo& info = reader.Info();
  f.valid = info.IsPackage();
  if (f.valid) {
    pkg::PackageRecord record;
    while (reader.Next(record)) f.records.push_back(record);
    f.recordError = reader.Error();
    f.checksum = pkg::PackageChecksum(path, info.TrailerLength());
    f.checksumOk = pkg::ChecksumPasses(f.checksum, info.Checksum());
    std::string secret;
    // Only success matters; the unscrambled secret is discarded and the same variable is reused
    // for the download token.
    f.tokenOk = pkg::TokenUnscramble(info.Token(false), secret);
    f.downloadTokenOk = pkg::TokenUnscramble(info.DownloadToken(false), secret);
    f.signature = ReadPackageSignature(path, info.PackageEnd());
  }
  if (json)
    PrintJson(info, f, path, out);
  else
    PrintText(info, f, path, out);
  // Example: a valid package with a good checksum but a damaged token or a failed signature still
  // returns 0.
  return f.valid && f.checksumOk && f.recordError.empty() ? 0 : 1;
}

}  // namespace pkgbuild
