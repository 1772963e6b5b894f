/*
 * Turns a finished BuildResult into either a few summary lines for people or one JSON object on a
 * single line for scripts. The JSON also takes the effective level and the reproducible flag from
 * the options, so a stored build reports level 0.
 */
#include "BuildReport.h"

#include "JsonText.h"

namespace pkgbuild {

using tooltext::JsonString;

void PrintBuildText(const BuildResult& r, std::ostream& out) {
  out << "packed " << r.files << " files (" << r.inputBytes << " bytes) into " << r.records << " records, "
      << r.outputBytes << " bytes in " << r.volumes.size() << " volume" << (r.volumes.size() == 1 ? "" : "s") << ":\n";
  // One indented line per volume, in the order the result lists them.
  for (const auto& v : r.volumes) out << "  " << v.name << "\n";
}

void PrintBuildJson(const BuildResult& r, const BuildOptions& o, std::ostream& out) {
  out << "{\"files\":" << r.files << ",\"records\":" << r.records << ",\"input_bytes\":" << r.inputBytes
      << ",\"output_bytes\":" << r.outputBytes << ",\"level\":" << o.EffectiveLevel()
      << ",\"reproducible\":" << (o.reproducible ? "true" : "false") << ",\"volumes\":[";
  // A comma goes before every volume but the first, so an empty volume list prints as [] and the
  // object stays valid.
  for (size_t i = 0; i < r.volumes.size(); ++i) {
    const VolumeResult& v = r.volumes[i];
    out << (i ? "," : "") << "{\"file\":" << JsonString(v.name) << ",\"size\":" << v.size
        << ",\"checksum\":" << v.checksum << ",\"content_crc32\":" << v.contentCrc << "}";
  }
  out << "],\"moved_pe_header\":" << (r.movedPeHeader ? "true" : "false")
      << ",\"stripped_package\":" << (r.strippedPackage ? "true" : "false") << "}\n";
}

}  // namespace pkgbuild
