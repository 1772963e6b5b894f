#include "core/CommandLine.h"

#include "util/AsciiText.h"
#include "util/SelfDelimitedList.h"

namespace stub {

namespace {
// Parses a raw command line. CommandLineTail cuts off everything up to and including the stub's
// own name, and WithoutSwitch removes one switch together with its value. CommandLineSwitches
// answers text, number and flag queries on such a tail. For text and number queries it rebuilds
// the tail as a list framed by kSwitchSeparator and passes it to SelfDelimitedList::Value.
constexpr char kSwitchSeparator = '\x01';

std::string RemoveThrough(const std::string& text, std::size_t pos, std::size_t length) {
  return text.substr(pos + length);
}
}  // namespace

// The search ignores case. The file name with a closing quote is tried first so that the quote
// goes too, then the bare name, then the full path; with no match the whole line stays.
std::string CommandLineTail(const std::string& raw, const std::string& stubFileName, const std::string& stubFullPath) {
  std::string tail;
  std::size_t pos = std::string::npos;
  if (!stubFileName.empty() && (pos = AsciiFindNoCase(raw, stubFileName + "\"")) != std::string::npos) {
    tail = RemoveThrough(raw, pos, stubFileName.size() + 1);
  } else if (!stubFileName.empty() && (pos = AsciiFindNoCase(raw, stubFileName)) != std::string::npos) {
    tail = RemoveThrough(raw, pos, stubFileName.size());
  } else if (!stubFullPath.empty() && (pos = AsciiFindNoCase(raw, stubFullPath)) != std::string::npos) {
    tail = RemoveThrough(raw, pos, stubFullPath.size());
  } else {
    tail = raw;
  }
  tail = TrimBlanks(tail);
  // A single character left after trimming counts as no tail.
  return tail.size() == 1 ? std::string() : tail;
}

std::string WithoutSwitch(const std::string& tail, const std::string& s) {
  const std::string name = TrimBlanks(s);
  if (name.empty()) return tail;
  const std::string prefix(1, name[0]);
  std::string out = tail;
  for (std::size_t pos = AsciiFindNoCase(out, name); pos != std::string::npos; pos = AsciiFindNoCase(out, name, pos)) {
    if (pos > 0 && out[pos - 1] != ' ') {
      ++pos;
      continue;
    }
    // The value runs to the next blank followed by the prefix: removing "/a" from "/a 1 /b 2"
    // erases "/a 1 " and leaves "/b 2".
    std::size_t end = out.find(" " + prefix, pos + name.size());
    if (end == std::string::npos) end = out.size();
    // The switch goes with one of the blanks around it; every other character stays,
    // so quoted values keep their runs of blanks.
    if (pos > 0)
      --pos;
    else if (end < out.size())
      ++end;
    out.erase(pos, end - pos);
  }
  return TrimBlanks(out);
}

CommandLineSwitches::CommandLineSwitches(std::string tail) : tail_(std::move(tail)) {}

// Quotes are dropped, and a leading blank lets the first switch match too; "/a x /b" with '/'
// gives "a x" and "b" between separators, after one extra leading separator.
std::string CommandLineSwitches::SwitchList(char prefix) const {
  std::string text = " ";
  for (char c : tail_)
    if (c != '"') text += c;
  std::string list(1, kSwitchSeparator);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ' && i + 1 < text.size() && text[i + 1] == prefix) {
      list += kSwitchSeparator;
      ++i;  // the prefix character goes with the blank
    } else {
      list += text[i];
    }
  }
  list += kSwitchSeparator;
  return list;
}

std::string CommandLineSwitches::Text(const std::string& s, const std::string& def) const {
  std::string name = TrimBlanks(s);
  // Every prefix character is dropped, so "/out" looks up "out".
  const char prefix = (!name.empty() && name[0] == '-') ? '-' : '/';
  std::string key;
  for (char c : name)
    if (c != prefix) key += c;
  if (key.empty()) return def;
  // The absent case must stay distinguishable from an empty value, so the lookup's
  // own defaults are sentinels that cannot occur in a command line.
  static const std::string kAbsent(1, '\x02');
  const std::string value = SelfDelimitedList::Value(SwitchList(prefix), key, kAbsent, "");
  if (value == kAbsent) return def;
  return TrimBlanks(value);
}

std::int64_t CommandLineSwitches::Number(const std::string& s, std::int64_t def) const {
  std::int64_t value = def;
  return ParseInt64(Text(s, ""), value) ? value : def;
}

bool CommandLineSwitches::Flag(const std::string& s) const {
  // The added blank lets a switch at the very end of the tail match.
  return AsciiFindNoCase(tail_ + " ", TrimBlanks(s) + " ") != std::string::npos;
}

}  // namespace stub
