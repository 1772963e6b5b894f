/*
 * Defines the single option table that the command line parser, the help text and the description
 * file all read. Each row pairs its metadata with an apply function that checks a value and writes
 * it into a Command, mostly into its BuildOptions. The checks (ListField, PublisherName,
 * ParseWhole, ParseDownload) report a bad value as OptionValueError and leave it to the caller to
 * say where the value came from. OptionTable() builds the full list once, on first use, by
 * appending feed's rows to these. FindOption then searches that list in order, by long or short
 * name, keeping only rows whose command bits include the command asked for.
 */
#include "OptionTable.h"

#include <cerrno>
#include <cstdlib>

#include "Command.h"
#include "format/PackageFormat.h"

namespace pkgbuild {

namespace {

// The upper bound for --threads, and the 256 in that row's help text.
constexpr int kMaxThreads = 256;

// Texts that become fields of a '|'-separated header block or record header line.
const std::string& ListField(const std::string& text) {
  // A value containing '|' would be read back as a field boundary. Every field after it would then
  // shift.
  if (text.find('|') != std::string::npos) throw OptionValueError("must not contain '|'");
  // A std::string can carry an embedded NUL, for example one read from a description file, so it
  // is rejected here.
  if (text.find('\0') != std::string::npos) throw OptionValueError("must not contain a NUL byte");
  // Returns the same reference, so an apply lambda can check a value and assign it in one
  // expression.
  return text;
}

// Whether text is well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length: 0xxxxxxx is 1, 110xxxxx is 2, 1110xxxx is 3 and
    // 11110xxx is 4. Continuation bytes (10xxxxxx) and bytes 0xF8 and above give 0 and fail.
    const size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (n == 0 || i + n > text.size()) return false;
    // 0x7F >> n keeps the payload bits of the lead byte: 0x1F for n=2, 0x0F for n=3, 0x07 for n=4.
    uint32_t code = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      // Each following byte must have the form 10xxxxxx. Its low six bits are shifted onto the
      // code point.
      if ((next & 0xC0) != 0x80) return false;
      code = code << 6 | (next & 0x3F);
    }
    // least[n] is the smallest code point that needs n bytes. For example, C0 80 decodes to 0,
    // which is below 0x80, so this overlong form is rejected.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    // Also rejects values above U+10FFFF and the UTF-16 surrogate range.
    if (code < least[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += n;
  }
  return true;
}

// The update publisher's name is compared byte for byte with the signer's common name in
// UTF-8: blanks around it, control characters or other encodings would make every
// signature fail.
const std::string& PublisherName(const std::string& text) {
  // Called only for its '|' and NUL checks; the returned reference is discarded.
  ListField(text);
  if (!IsUtf8(text)) throw OptionValueError("must be UTF-8 text, as the certificate's name is compared in UTF-8");
  // Bytes at 0x80 and above pass here, because the UTF-8 check has already accepted them. Only
  // bytes below 0x20 and DEL (0x7F) are rejected.
  for (char c : text)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
      throw OptionValueError("must not contain control characters");
  // An empty name passes. Only the blank (0x20) is tested here, because tabs and other control
  // bytes have already been rejected.
  if (!text.empty() && (text.front() == ' ' || text.back() == ' '))
    throw OptionValueError("must not begin or end with a blank (it is compared exactly with the certificate's name)");
  return text;
}

DownloadSettings ParseDownload(const std::string& text) {
  // URL,SETUPNAME,ALWAYS,SIZE: split from the right so that a URL may hold commas.
  DownloadSettings d;
  std::string rest = text;
  std::string* fields[] = {&d.size, &d.always, &d.setupName};
  for (std::string* f : fields) {
    const size_t comma = rest.rfind(',');
    if (comma == std::string::npos) throw OptionValueError("needs URL,SETUPNAME,ALWAYS,SIZE, got \"" + text + "\"");
    *f = rest.substr(comma + 1);
    rest.erase(comma);
  }
  d.url = rest;
  // SIZE is not passed through ListField, because ParseWhole admits only digits.
  for (const std::string* f : {&d.url, &d.setupName, &d.always}) ListField(*f);
  try {
    // The parsed number is discarded: SIZE stays as the original text, leading zeros included.
    ParseWhole(d.size, 0, UINT64_MAX);
  } catch (const OptionValueError& e) {
    // Adds the "SIZE " prefix, so the message names the field that failed.
    throw OptionValueError(std::string("SIZE ") + e.what());
  }
  return d;
}

// Any value other than "1" clears the bit. The casts are needed because | and ~ promote to int.
void SetFlag(Command& c, uint8_t bit, const std::string& v) {
  if (v == "1")
    c.build.flags = static_cast<uint8_t>(c.build.flags | bit);
  else
    c.build.flags = static_cast<uint8_t>(c.build.flags & ~bit);
}

// A short accessor that keeps the table's lambdas on one line.
BuildOptions& B(Command& c) { return c.build; }

// clang-format off
const std::vector<OptionSpec> kTable = {
    {"file", 'f', kForBuild | kForFeed, nullptr, "FILE", nullptr,
     "read a package description file; options given here override it", OptionKind::kInputPath,
     [](Command& c, const std::string& v) { c.descriptionFile = v; }},

    {"stub", 0, kForBuild, "package", "FILE", "pkgstub.exe",
     "the setup stub the package is appended to", OptionKind::kInputPath,
     [](Command& c, const std::string& v) { B(c).stub = v; }},
    {"out", 0, kForBuild, "package", "FILE", "build/setup.exe",
     "the package to write (volumes: FILE.002, ...; or BASE.001, BASE.002, ...)", OptionKind::kOutputPath,
     [](Command& c, const std::string& v) { B(c).out = v; }},
    {"source", 0, kForBuild, "package", "DIR", "files",
     "the folder whose files are packed (also the last argument of build)", OptionKind::kInputPath,
     [](Command& c, const std::string& v) { B(c).sourceDir = v; }},
    {"engine", 0, kForBuild, "package", "\"NAME [ARGS]\"", "setup.exe /quiet",
     "the program started after extraction (placed first), with its arguments", OptionKind::kText,
     [](Command& c, const std::string& v) { B(c).engine = ListField(v); }},
    {"level", 0, kForBuild, "package", "N", "9",
     "compression level, 1 (fastest) to 12 (smallest); default 7", OptionKind::kText,
     [](Command& c, const std::string& v) { B(c).level = static_cast<int>(ParseWhole(v, kMinLevel, kMaxLevel)); }},
    {"store", 0, kForBuild, "package", nullptr, "no",
     "store records without compression", OptionKind::kSwitch,
     [](Command& c, const std::string& v) { B(c).store = v == "1"; }},
    {"volume-size", 0, kForBuild, "package", "BYTES", "0",
     "split into volumes of at most BYTES each (0: one file)", OptionKind::kText,
     [](Command& c, const std::string& v) { B(c).volumeSize = ParseWhole(v, 0, UINT64_MAX); }},
    {"threads", 0, kForBuild, "package", "N", "2",
     "compression threads, 1 to 256 (default: one per core)", OptionKind::kText,
     [](Command& c, const std::string& v) { B(c).threads = static_cast<int>(ParseWhole(v, 1, kMaxThreads)); }},
    {"reproducible", 0, kForBuild, "package", nullptr, "yes",
     "the same inputs give the same bytes (also when SOURCE_DATE_EPOCH is set)", OptionKind::kSwitch,
     [](Command& c, const std::string& v) { B(c).reproducible = v == "1"; }},

    {"language", 0, kForBuild, "languages", "NAME=FILE", "English = english.lang",
     "language entry from key=value lines (repeatable, in order)", OptionKind::kLanguage,
     [](Command& c, const std::string& v) {
         // Splits at the first '=', so FILE may itself contain '='. "English=english.lang" gives
         // NAME "English" and FILE "english.lang", while "=x", "x=" and "x" all throw.
         const size_t eq = v.find('=');
         if (eq == std::string::npos || eq == 0 || eq + 1 == v.size())
             throw OptionValueError("needs NAME=FILE, got \"" + v + "\"");
         // Entries are appended in the order given. Repeating a NAME adds a second entry; it does
         // not replace the first.
         B(c).languages.emplace_back(v.substr(0, eq), v.substr(eq + 1));
     }},

    {"config-url", 0, kForBuild, "update", "URL", "http://updates.example.com/app/",
     "base URL of the update server", OptionKind::kText,
     [](Command& c, const std::string& v) { B(c).configUrl = ListField(v); }},
    {"info-file", 0, kForBuild, "update", "NAME", "app.info",
     "name of the update information file", OptionKind::kText,
     [](Command& c, const std::string& v) { B(c).infoFile = ListField(v); }},
    {"agent-name", 0, kForBuild, "update", "NAME", "AppUpdate.exe",
     "file name of the automatic-update agent", OptionKind::kText,
     [](Command& c, const std::string& v) { B(c).agentName = ListField(v); }},
    {"token", 0, kForBuild, "update", "SECRET", "my-secret",
     "secret token (stored scrambled)", OptionKind::kText,
     [](Command& c, const std::string& v) { B(c).token = v; }},
    {"update-publisher", 0, kForBuild, "update", "NAME", "Kelp Software Ltd",
     "common name of the certificate that signs the updates; the agent and a download stub then "
     "run only packages with its valid Authenticode signature", OptionKind::kText,
     [](Command& c, const std::string& v) { B(c).updatePublisher = PublisherName(v); }},
    {"hidden", 0, kForBuild, "update", nullptr, "no",
     "run hidden, as with /hide", OptionKind::kSwitch,
     [](Command& c, const std::string& v) { B(c).hidden = v == "1"; }},

    {"download-url", 0, kForBuild, "download", "URL", "http://downloads.example.com/app/",
     "download folder URL", OptionKind::kText,
     [](Command& c, const std::string& v) { B(c).download.url = ListField(v); B(c).hasDownload = true; }},
    {"download-name", 0, kForBuild, "download", "NAME", "setup.exe",
     "setup file name on the server", OptionKind::kText,
     [](Command& c, const std::string& v) { B(c).download.setupName = ListField(v); B(c).hasDownload = true; }},
    {"download-always", 0, kForBuild, "download", nullptr, "no",
     "always download, even when a copy lies next to the stub", OptionKind::kSwitch,
     [](Command& c, const std::string& v) {
         // ALWAYS is kept as the raw "1" or "0" text. Only "1" marks the download settings as
         // given, so a lone "no" does not create them.
         B(c).download.always = v;
         if (v == "1") B(c).hasDownload = true;
     }},
    {"download-size", 0, kForBuild, "download", "BYTES", "104857600",
     "size of the setup file in bytes", OptionKind::kText,
     [](Command& c, const std::string& v) {
         // Checked only for digits and range. The original text is what gets stored, so "00100"
         // stays "00100".
         ParseWhole(v, 0, UINT64_MAX);
         B(c).download.size = v;
         B(c).hasDownload = true;
     }},

    {"show-temp-notice", 0, kForBuild, "flags", nullptr, "no",
     "always show the temp-drive notice before extracting", OptionKind::kSwitch,
     [](Command& c, const std::string& v) { SetFlag(c, pkg::kShowTempDriveNotice, v); }},
    {"run-from-temp-copy", 0, kForBuild, "flags", nullptr, "no",
     "run a copy of the stub from the temporary folder (disk changes)", OptionKind::kSwitch,
     [](Command& c, const std::string& v) { SetFlag(c, pkg::kRunFromTempCopy, v); }},
    {"activity-bar", 0, kForBuild, "flags", nullptr, "no",
     "show the activity bar while extracting", OptionKind::kSwitch,
     [](Command& c, const std::string& v) { SetFlag(c, pkg::kShowActivityBar, v); }},
    {"agent-logging", 0, kForBuild, "flags", nullptr, "no",
     "write the agent's log file", OptionKind::kSwitch,
     [](Command& c, const std::string& v) { SetFlag(c, pkg::kAgentLogging, v); }},
    {"download-package", 0, kForBuild, "flags", nullptr, "no",
     "download the setup package instead of carrying it", OptionKind::kSwitch,
     [](Command& c, const std::string& v) { B(c).downloadPackage = v == "1"; }},
    {"confirm-download", 0, kForBuild, "flags", nullptr, "no",
     "ask the user before downloading", OptionKind::kSwitch,
     [](Command& c, const std::string& v) { B(c).confirmDownload = v == "1"; }},
    {"install-agent", 0, kForBuild, "flags", nullptr, "no",
     "write the automatic-update agent", OptionKind::kSwitch,
     [](Command& c, const std::string& v) { B(c).installAgent = v == "1"; }},
    {"agent", 0, kForBuild, "flags", nullptr, "no",
     "this executable is an automatic-update agent", OptionKind::kSwitch,
     [](Command& c, const std::string& v) { B(c).isAgent = v == "1"; }},

    {"download", 0, kForBuild, nullptr, "URL,SETUPNAME,ALWAYS,SIZE", nullptr,
     "download settings (third header block) in one value", OptionKind::kText,
     [](Command& c, const std::string& v) { B(c).download = ParseDownload(v); B(c).hasDownload = true; }},
    {"no-progress", 0, kForBuild, nullptr, nullptr, nullptr,
     "no progress bar", OptionKind::kSwitch,
     [](Command& c, const std::string& v) { B(c).progress = v != "1"; }},
    {"feed", 0, kForVerify, nullptr, "FEED", nullptr,
     "check an update-info file and the notice beside it against FILE, the package it offers", OptionKind::kText,
     [](Command& c, const std::string& v) { c.feedToVerify = v; }},
    {"json", 0, kForBuild | kForInspect, nullptr, nullptr, nullptr,
     "print one JSON object (build: a summary; inspect: the whole package)", OptionKind::kSwitch,
     [](Command& c, const std::string& v) { c.json = v == "1"; }},
    {"help", 'h', kForAll, nullptr, nullptr, nullptr,
     "show this help", OptionKind::kSwitch,
     [](Command& c, const std::string&) { c.kind = Command::kHelp; }},
    {"version", 0, kForAll & ~kForFeed, nullptr, nullptr, nullptr,
     "show the version", OptionKind::kSwitch,
     [](Command& c, const std::string&) { c.kind = Command::kVersion; }},
};
// clang-format on

}  // namespace

uint64_t ParseWhole(const std::string& text, uint64_t min, uint64_t max) {
  // The range text is built up front because both error messages use it.
  const std::string range = "a whole number from " + std::to_string(min) + " to " + std::to_string(max);
  // Rejects an empty value and any sign, blank or other character. strtoull by itself would accept
  // leading whitespace, '+' and even '-', which it negates.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    throw OptionValueError("needs " + range + ", not \"" + text + "\"");
  // strtoull sets ERANGE on overflow but never clears errno, so errno must be reset first.
  // "18446744073709551616" overflows and is rejected.
  errno = 0;
  const unsigned long long v = std::strtoull(text.c_str(), nullptr, 10);
  if (errno != 0 || v < min || v > max) throw OptionValueError("needs " + range + ", not " + text);
  return v;
}

const std::vector<OptionSpec>& OptionTable() {
  // A function-local static, built once and thread-safe in C++11. The pointers returned by
  // FindOption into it therefore stay valid.
  static const std::vector<OptionSpec> table = [] {
    // Build rows come first, then feed's rows. A lookup therefore finds a build row before a feed
    // row of the same name, unless the command bits exclude it, as --version excludes feed.
    std::vector<OptionSpec> all = kTable;
    const std::vector<OptionSpec> feed = FeedOptionRows();
    all.insert(all.end(), feed.begin(), feed.end());
    return all;
  }();
  return table;
}

// init takes no option but these two.
bool IsGeneralOption(const OptionSpec& o) { return !o.section && (o.commands & kForInit); }

// A linear scan in table order that returns the first row whose command bits overlap the command
// mask.
const OptionSpec* FindOption(const std::string& name, unsigned command) {
  for (const auto& o : OptionTable())
    if ((o.commands & command) && name == o.name) return &o;
  return nullptr;
}

// Rows without a short letter hold 0. The o.shortName test keeps '\0' from ever matching them.
const OptionSpec* FindOption(char shortName, unsigned command) {
  for (const auto& o : OptionTable())
    if ((o.commands & command) && o.shortName && o.shortName == shortName) return &o;
  return nullptr;
}

const std::vector<std::string>& DescriptionSections() {
  // The order in which the example file writes its sections.
  static const std::vector<std::string> sections{"package", "languages", "update", "download", "flags", "feed"};
  return sections;
}

}  // namespace pkgbuild
