/*
 * Parses ini text once, in the constructor, into sections of key/value pairs, the way the agent's
 * profile reader would take them, and records a problem line for everything that reader would read
 * differently from what was written. Section and key lookups ignore ASCII case and use the first
 * match, so Get, Has and Keys all answer from the first occurrence. Problems are only collected,
 * never thrown; a caller reads them through Problems after construction.
 */
#include "IniFile.h"

#include "util/AsciiText.h"

namespace pkgbuild {

namespace {

std::string Unquoted(const std::string& value) {
  // Strips exactly one pair of outer quotes: "\"a\"" gives a, "\"\"" gives an empty value, and a
  // lone "\"" stays as it is.
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') return value.substr(1, value.size() - 2);
  return value;
}

}  // namespace

IniFile::IniFile(const std::string& text) {
  Section* current = nullptr;
  int number = 0;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = stub::TrimBlanks(text.substr(start, end - start));
    // When the last line has no newline, end is text.size(), so start passes the end and the loop
    // stops; a final "\n" therefore yields no extra empty line.
    start = end + 1;
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    if (line.empty() || line[0] == ';') continue;
    if (line[0] == '[') {
      const size_t close = line.find(']');
      // line[0] is '[', so close is at least 1 and close - 1 never underflows; with no ']' the
      // length 0 yields an empty name and the problem branch below.
      const std::string name = stub::TrimBlanks(line.substr(1, close == std::string::npos ? 0 : close - 1));
      if (close == std::string::npos || name.empty()) {
        problems_.push_back(where + "\"" + line + "\" is no section line");
        current = nullptr;
        continue;
      }
      if (Find(name)) {
        problems_.push_back(where + "section [" + name + "] comes again; the agent reads only the first");
        // Clearing current makes every key of the repeated section be reported as lying outside
        // any section, since the agent never reads them.
        current = nullptr;
        continue;
      }
      sections_.push_back({name, {}});
      current = &sections_.back();
      continue;
    }
    const size_t eq = line.find('=');
    const std::string key = eq == std::string::npos ? "" : stub::TrimBlanks(line.substr(0, eq));
    if (key.empty()) {
      problems_.push_back(where + "\"" + line + "\" is no KEY=VALUE line");
      continue;
    }
    if (!current) {
      problems_.push_back(where + "\"" + key + "\" lies outside any section the agent reads");
      continue;
    }
    bool twice = false;
    // A key repeated in any letter case is refused here so that the first one, the one the agent
    // uses, stays the stored value.
    for (const auto& kv : current->keys) twice = twice || stub::AsciiEqualsNoCase(kv.first, key);
    if (twice) {
      problems_.push_back(where + key + " comes again in [" + current->name + "]; the agent reads only the first");
      continue;
    }
    current->keys.emplace_back(key, Unquoted(stub::TrimBlanks(line.substr(eq + 1))));
  }
}

const IniFile::Section* IniFile::Find(const std::string& name) const {
  for (const Section& s : sections_)
    if (stub::AsciiEqualsNoCase(s.name, name)) return &s;
  return nullptr;
}

bool IniFile::Has(const std::string& section) const { return Find(section) != nullptr; }

// value is left untouched when false is returned.
bool IniFile::Get(const std::string& section, const std::string& key, std::string& value) const {
  const Section* s = Find(section);
  if (!s) return false;
  for (const auto& kv : s->keys) {
    if (stub::AsciiEqualsNoCase(kv.first, key)) {
      value = kv.second;
      return true;
    }
  }
  return false;
}

// Keys keep the case they were written in; an unknown section gives an empty vector.
std::vector<std::string> IniFile::Keys(const std::string& section) const {
  std::vector<std::string> keys;
  if (const Section* s = Find(section))
    for (const auto& kv : s->keys) keys.push_back(kv.first);
  return keys;
}

}  // namespace pkgbuild
