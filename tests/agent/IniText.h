#pragma once
// Ini-file text read and written the way the system's profile functions do it, for the
// made-up machine of the agent tests: sections and keys without regard to case, values
// trimmed and stripped of one pair of outer quotes, the first matching key wins; writing
// replaces the value in place or appends the key (and its section) at the end.
#include <string>
#include <vector>

#include "util/AsciiText.h"

namespace fake {

inline std::vector<std::string> IniLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// The section name of a "[name]" line; false for any other line.
inline bool IniSection(const std::string& line, std::string& name) {
  const std::string t = stub::TrimBlanks(line);
  if (t.size() < 2 || t.front() != '[') return false;
  const std::size_t close = t.find(']');
  if (close == std::string::npos) return false;
  name = stub::TrimBlanks(t.substr(1, close - 1));
  return true;
}

inline bool IniKey(const std::string& line, std::string& key, std::string& value) {
  const std::size_t eq = line.find('=');
  if (eq == std::string::npos) return false;
  key = stub::TrimBlanks(line.substr(0, eq));
  value = stub::TrimBlanks(line.substr(eq + 1));
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
  return !key.empty();
}

inline std::string IniRead(const std::string& text, const std::string& section, const std::string& key,
                           const std::string& def) {
  std::string current, k, v;
  bool inSection = false;
  for (const std::string& line : IniLines(text)) {
    if (IniSection(line, current)) {
      inSection = stub::AsciiEqualsNoCase(current, section);
    } else if (inSection && IniKey(line, k, v) && stub::AsciiEqualsNoCase(k, key)) {
      return v;
    }
  }
  return def;
}

inline std::string IniWrite(const std::string& text, const std::string& section, const std::string& key,
                            const std::string& value) {
  std::vector<std::string> lines = IniLines(text);
  std::string current, k, v;
  bool inSection = false;
  std::size_t sectionEnd = std::string::npos;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (IniSection(lines[i], current)) {
      if (inSection) break;
      inSection = stub::AsciiEqualsNoCase(current, section);
      if (inSection) sectionEnd = i + 1;
    } else if (inSection) {
      if (IniKey(lines[i], k, v) && stub::AsciiEqualsNoCase(k, key)) {
        lines[i] = key + "=" + value;
        sectionEnd = std::string::npos;
        break;
      }
      if (!stub::TrimBlanks(lines[i]).empty()) sectionEnd = i + 1;
    }
  }
  if (!inSection) {
    lines.push_back("[" + section + "]");
    lines.push_back(key + "=" + value);
  } else if (sectionEnd != std::string::npos) {
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(sectionEnd), key + "=" + value);
  }
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

}  // namespace fake
