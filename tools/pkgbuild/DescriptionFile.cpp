/*
 * Reads the ini-style description file line by line into a Command, through the same option table
 * and apply functions as the command line, so both share validation. Sections and keys are checked
 * against the table, and relative paths are resolved against the file's folder. Each applied key
 * records its FILE:LINE in the returned origins, and input paths are collected there for a later
 * CheckInputs. The commented example file is generated from the same table.
 */
#include "DescriptionFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "BuildError.h"
#include "Command.h"
#include "OptionTable.h"
#include "WholeFile.h"

namespace pkgbuild {

namespace {

// Build keys written uncommented in the example file, so a fresh package.ini at least names what
// build requires.
const std::set<std::string> kRequiredKeys{"stub", "out", "source"};

// Strips only spaces and tabs; an all-blank string becomes "".
std::string Trim(const std::string& s) {
  const size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Parses one description file into a command, line by line.
class DescriptionParser {
 public:
  // folder_ keeps its trailing '/' so Resolve can prepend it; a path without '/' leaves relative
  // values as written.
  DescriptionParser(const std::string& path, Command& command) : path_(path), command_(command) {
    const size_t slash = path.rfind('/');
    folder_ = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  }

  DescriptionOrigins Parse() {
    const std::string text = ReadWholeFile(path_, "description file");
    // The <= also reads a last line that has no newline. A file ending in '\n' yields one extra
    // empty line, which Line ignores. line_ counts from 1.
    for (size_t start = 0; start <= text.size();) {
      ++line_;
      size_t end = text.find('\n', start);
      if (end == std::string::npos) end = text.size();
      std::string line = text.substr(start, end - start);
      // Accepts CRLF files by dropping the '\r'.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      Line(Trim(line));
      start = end + 1;
    }
    return origins_;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) const {
    throw BuildError(path_ + ":" + std::to_string(line_) + ": " + what);
  }
  std::string Here() const { return path_ + ":" + std::to_string(line_); }

  void Line(const std::string& line) {
    if (line.empty() || line[0] == ';' || line[0] == '#') return;
    if (line[0] == '[') {
      if (line.back() != ']') Fail("a section line must end with ']'");
      // Section names are case-insensitive. "[]" gives an empty name, which fails as unknown.
      section_ = Lower(Trim(line.substr(1, line.size() - 2)));
      const auto& known = DescriptionSections();
      if (std::find(known.begin(), known.end(), section_) == known.end()) {
        std::string names;
        for (const auto& s : known) names += (names.empty() ? "" : ", ") + s;
        Fail("unknown section [" + section_ + "] (sections: " + names + ")");
      }
      return;
    }
    const size_t eq = line.find('=');
    if (eq == std::string::npos) Fail("expected KEY = VALUE, got \"" + line + "\"");
    const std::string key = Trim(line.substr(0, eq));
    std::string value = Trim(line.substr(eq + 1));
    // One pair of surrounding quotes is removed, keeping inner spaces; there are no escapes.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    if (key.empty()) Fail("a key is missing before '='");
    if (section_.empty()) Fail("\"" + key + "\" comes before the first [section]");
    // Language names keep their case; every other key is lowered before lookup.
    if (section_ == "languages")
      Language(key, value);
    else
      Setting(Lower(key), value);
  }

  void Language(const std::string& name, const std::string& file) {
    // Duplicate language names are rejected; the comparison is case-sensitive.
    if (!languages_.insert(name).second) Fail("language \"" + name + "\" is given twice");
    const std::string path = InputPath("language", "language " + name, file, kForBuild);
    // Applied through the language option as "NAME=PATH". origins holds one "language" entry, the
    // last language line, so one command-line --language makes CheckInputs skip every language
    // file.
    Apply(*FindOption("language", kForBuild), "language " + name, name + "=" + path);
    origins_.lines["language"] = Here();
  }

  // The option of a key in the current section; a key of another section fails.
  const OptionSpec& Key(const std::string& key) const {
    const OptionSpec* elsewhere = nullptr;
    for (const auto& o : OptionTable()) {
      if (!o.section || o.kind == OptionKind::kLanguage || key != o.name) continue;
      if (section_ == o.section) return o;
      if (!elsewhere) elsewhere = &o;
    }
    if (!elsewhere) Fail("unknown key \"" + key + "\"");
    Fail("\"" + key + "\" belongs in [" + elsewhere->section + "], not [" + section_ + "]");
  }

  void Setting(const std::string& key, const std::string& value) {
    const OptionSpec& spec = Key(key);
    // Duplicates are tracked per section and key, and the error names the first occurrence.
    if (const auto it = given_.find(section_ + "/" + key); it != given_.end())
      Fail("\"" + key + "\" is given twice (first at " + it->second + ")");
    given_[section_ + "/" + key] = Here();
    std::string v = value;
    // Switches are normalised to "1" or "0", input paths are resolved and recorded for checking,
    // output paths are only resolved, and other kinds pass as written.
    switch (spec.kind) {
      case OptionKind::kSwitch:
        v = Switch(key, value);
        break;
      case OptionKind::kInputPath:
        v = InputPath(key, key, value, spec.commands);
        break;
      case OptionKind::kOutputPath:
        v = Resolve(key, value);
        break;
      default:
        break;
    }
    Apply(spec, key, v);
    origins_.lines[key] = Here();
  }

  std::string Switch(const std::string& key, const std::string& value) const {
    const std::string v = Lower(value);
    // Case-insensitive, so "Yes" and "ON" both give "1".
    if (v == "yes" || v == "true" || v == "on" || v == "1") return "1";
    if (v == "no" || v == "false" || v == "off" || v == "0") return "0";
    Fail(key + " needs yes or no, not \"" + value + "\"");
  }

  std::string Resolve(const std::string& key, const std::string& value) const {
    if (value.empty()) Fail(key + " needs a path");
    // Absolute paths stay. Otherwise the file's folder is prepended, e.g. "conf/package.ini" with
    // "stub.exe" gives "conf/stub.exe".
    return value[0] == '/' ? value : folder_ + value;
  }

  // Checked once the command line had its say: an input it overrides need not exist.
  std::string InputPath(const std::string& option, const std::string& key, const std::string& value,
                        unsigned commands) {
    const std::string path = Resolve(key, value);
    // Only recorded here, because a command-line option may still replace this path.
    origins_.inputs.push_back({option, key, path, Here(), commands});
    return path;
  }

  void Apply(const OptionSpec& spec, const std::string& key, const std::string& value) {
    try {
      spec.apply(command_, value);
    } catch (const OptionValueError& e) {
      Fail(key + " " + e.what());
    }
  }

  std::string path_, folder_, section_;
  Command& command_;
  int line_ = 0;
  std::set<std::string> languages_;
  std::map<std::string, std::string> given_;  // "section/key" -> "FILE:LINE"
  DescriptionOrigins origins_;
};

}  // namespace

// An input is tested only when its command bit matches and its option still has a file origin;
// errno is the one access left.
void DescriptionOrigins::CheckInputs(unsigned command) const {
  for (const auto& input : inputs)
    if ((input.commands & command) && lines.count(input.option) && ::access(input.path.c_str(), R_OK) != 0)
      throw BuildError(input.origin + ": " + input.key + ": cannot read " + input.path + ": " + std::strerror(errno));
}

DescriptionOrigins LoadDescriptionFile(const std::string& path, Command& command) {
  return DescriptionParser(path, command).Parse();
}

// Walks the sections in DescriptionSections order. Each option is preceded by its help as a
// comment. Languages get a commented example line, the required build keys are active, and every
// other key starts with ';'.
std::string ExampleDescription() {
  std::string text =
      "# Package description for pkgbuild:  pkgbuild build -f package.ini\n"
      "# Paths are relative to this file; options on the command line override it.\n"
      "# Switches take yes or no. Remove the ';' in front of a key to use it.\n";
  for (const std::string& section : DescriptionSections()) {
    text += "\n[" + section + "]\n";
    for (const auto& o : OptionTable()) {
      if (!o.section || section != o.section) continue;
      text += std::string("# ") + o.help + "\n";
      if (o.kind == OptionKind::kLanguage) {
        text += std::string(";") + o.example + "\n";
        continue;
      }
      const bool required = (o.commands & kForBuild) && kRequiredKeys.count(o.name);
      text += (required ? "" : ";") + std::string(o.name) + " = " + o.example + "\n";
    }
  }
  return text;
}

std::string WriteExampleDescription(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0777) != 0 && errno != EEXIST)
    throw BuildError("cannot make folder " + dir + ": " + std::strerror(errno));
  const std::string path = dir + "/package.ini";
  // Exclusive creation makes an existing package.ini fail with EEXIST instead of being truncated.
  std::FILE* f = std::fopen(path.c_str(), "wx");  // never overwrite an author's file
  if (!f) {
    if (errno == EEXIST) throw BuildError(path + " exists already; it was left as it is");
    throw BuildError("cannot write " + path + ": " + std::strerror(errno));
  }
  const std::string text = ExampleDescription();
  const bool written = std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Keeps fwrite's errno before fclose can change it. On any failure the partial file is removed,
  // so init leaves no half-written example.
  const int writeErrno = errno;
  if (std::fclose(f) != 0 || !written) {
    const int e = written ? errno : writeErrno;
    ::unlink(path.c_str());
    throw BuildError("cannot write " + path + ": " + std::strerror(e));
  }
  return path;
}

}  // namespace pkgbuild
