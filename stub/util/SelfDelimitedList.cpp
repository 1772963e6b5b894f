/*
 * Reads and builds self-delimited lists, whose first character is the separator and which close
 * every field with it, as in "|a|b|". Every reader first cuts the text at its first NUL. Every
 * writer takes the fields apart and calls Build, which picks a separator that no field contains,
 * trying the list's old one first. So a field may hold the old separator and the list still splits
 * the same way afterwards.
 */
#include "util/SelfDelimitedList.h"

#include <algorithm>

#include "util/AsciiText.h"

using stub::AsciiUpper;
using stub::TrimBlanks;

namespace {

// The part of a list that operations look at: everything before the first NUL.
std::string Scan(const std::string& s) {
  const size_t nul = s.find('\0');
  return nul == std::string::npos ? s : s.substr(0, nul);
}

// Example: for the fields {"a|b"} with '|' preferred, '|' is taken, so '*', the next candidate, is
// used.
char PickSeparator(const std::vector<std::string>& fields, char preferred) {
  auto unused = [&](char c) {
    for (const auto& f : fields)
      if (f.find(c) != std::string::npos) return false;
    return true;
  };
  // The order is the preferred separator, then the candidates, then any byte from 1 to 255.
  if (preferred != '\0' && unused(preferred)) return preferred;
  for (char c : SelfDelimitedList::SeparatorCandidates())
    if (unused(c)) return c;
  for (int c = 1; c < 256; ++c)
    if (unused(static_cast<char>(c))) return static_cast<char>(c);
  // Only when all 255 bytes occur in the fields; the list then no longer splits back into the same
  // fields.
  return preferred != '\0' ? preferred : '|';  // every byte is taken: nothing better exists
}

// Removes blanks directly after a separator and blanks directly before "=", so
// that " Key = v" is found like "Key= v".
std::string SqueezeBlanks(const std::string& s, char sep) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    // Example: with sep '|', "| Key = v|" becomes "|Key= v|"; the blank after "=" stays.
    if (c == ' ' && !out.empty() && out.back() == sep) continue;
    if (c == ' ') {
      size_t j = i;
      while (j < s.size() && s[j] == ' ') ++j;
      if (j < s.size() && s[j] == '=') {
        i = j - 1;
        continue;
      }
    }
    out.push_back(c);
  }
  return out;
}

}  // namespace

const std::string& SelfDelimitedList::SeparatorCandidates() {
  // The candidates, in order, end with the byte 0xFF.
  static const std::string candidates = std::string("|*~^!@#$&") + static_cast<char>(0xFF);
  return candidates;
}

int SelfDelimitedList::Count(const std::string& list) {
  const std::string s = Scan(list);
  // Counts the separators after the first, which is the number of fields: "|a|b|" gives 2 and "||"
  // gives 1; an unclosed list gives 0.
  if (s.size() < 2 || s.back() != s.front()) return 0;
  return static_cast<int>(std::count(s.begin() + 1, s.end(), s.front()));
}

std::vector<std::string> SelfDelimitedList::Fields(const std::string& list) {
  std::vector<std::string> fields;
  const std::string s = Scan(list);
  if (s.empty()) return fields;
  const char sep = s.front();
  size_t start = 1;
  for (;;) {
    const size_t next = s.find(sep, start);
    // Example: "|a|b" gives only {"a"}.
    if (next == std::string::npos) break;  // an unclosed trailing field is not a field
    fields.push_back(s.substr(start, next - start));
    start = next + 1;
  }
  return fields;
}

std::string SelfDelimitedList::Field(const std::string& list, int index, const std::string& def) {
  // -1 means the last field by Count; an empty field also yields def, so "|a||c|" at index 1 gives
  // def.
  if (index == -1) index = Count(list) - 1;
  if (index < 0) return def;
  const std::string s = Scan(list);
  if (s.empty()) return def;
  const char sep = s.front();
  size_t start = 1;
  for (int k = 0;; ++k) {
    const size_t next = s.find(sep, start);
    if (next == std::string::npos) return def;
    if (k == index) {
      return next == start ? def : s.substr(start, next - start);
    }
    start = next + 1;
  }
}

// def also for an empty or missing field.
int64_t SelfDelimitedList::IntField(const std::string& list, int index, int64_t def) {
  std::int64_t value = def;
  return stub::ParseInt64(Field(list, index, ""), value) ? value : def;
}

// The name is looked for as separator + name + "=", without regard to case, so "|XB=1|" does not
// match the name "B"; the first match wins.
std::string SelfDelimitedList::Value(const std::string& list, const std::string& name, const std::string& def,
                                     const std::string& emptyDef) {
  std::string s = Scan(list);
  if (s.size() < 3 || s.back() != s.front()) return def;
  const char sep = s.front();
  std::string key = std::string(1, sep) + name;
  // A name that already ends in "=" is not given a second one, except "=" on its own.
  if (name.empty() || name.back() != '=' || name == "=") key += '=';
  // Blanks are squeezed only when the separator is not a blank; the value is cut from the squeezed
  // text, so positions in upper match.
  if (sep != ' ' && s.find(' ') != std::string::npos) s = SqueezeBlanks(s, sep);
  const std::string upper = AsciiUpper(s);
  const size_t at = upper.find(AsciiUpper(key));
  if (at == std::string::npos) return def;
  const size_t begin = at + key.size();
  const size_t end = s.find(sep, begin);
  if (end == std::string::npos) return def;
  // Example: in "|A=1|b=|", the name "B" finds an empty value and gets emptyDef; a missing name
  // gets def.
  if (end == begin) return emptyDef;
  return s.substr(begin, end - begin);
}

// Fields without "=" are skipped; each other field splits at its first "=". The result is rebuilt
// by Build, so its separator may differ from the input's.
static std::string SplitParts(const std::string& list, bool wantNames) {
  std::vector<std::string> parts;
  for (const auto& f : SelfDelimitedList::Fields(list)) {
    const size_t eq = f.find('=');
    if (eq == std::string::npos) continue;
    parts.push_back(wantNames ? f.substr(0, eq) : f.substr(eq + 1));
  }
  return SelfDelimitedList::Build(parts);
}

std::string SelfDelimitedList::Names(const std::string& list) { return SplitParts(list, true); }
std::string SelfDelimitedList::Values(const std::string& list) { return SplitParts(list, false); }

// The shorter side is padded with empty texts: names "|a|b|" and values "|1|" give "|a=1|b=|".
std::string SelfDelimitedList::Pairs(const std::string& names, const std::string& values) {
  const auto n = Fields(names), v = Fields(values);
  std::vector<std::string> out;
  for (size_t i = 0; i < std::max(n.size(), v.size()); ++i)
    out.push_back((i < n.size() ? n[i] : "") + "=" + (i < v.size() ? v[i] : ""));
  return Build(out);
}

bool SelfDelimitedList::Contains(const std::string& list, const std::string& text, bool trim, bool ignoreCase) {
  std::string s = Scan(list);
  if (s.empty()) return false;
  const char sep = s.front();
  std::string needle = trim ? TrimBlanks(text) : text;
  // With trimming, the list is rebuilt from trimmed fields, which drops an unclosed trailing
  // field.
  if (trim) {
    s = std::string(1, sep);
    for (const auto& f : Fields(list)) s += TrimBlanks(f) + sep;
  }
  // Wrapping the text in separators makes only whole fields match.
  needle = std::string(1, sep) + needle + sep;
  if (ignoreCase) {
    s = AsciiUpper(s);
    needle = AsciiUpper(needle);
  }
  return s.find(needle) != std::string::npos;
}

int SelfDelimitedList::IndexOf(const std::string& list, const std::string& text, bool prefix, int def) {
  const std::string want = AsciiUpper(TrimBlanks(text));
  const auto fields = Fields(list);
  for (size_t i = 0; i < fields.size(); ++i) {
    const std::string f = AsciiUpper(TrimBlanks(fields[i]));
    // The comparison is on trimmed, upper-cased text; with prefix set, an empty text matches the
    // first field.
    if (prefix ? f.compare(0, want.size(), want) == 0 : f == want) return static_cast<int>(i);
  }
  return def;
}

// No fields gives "", not a list; one empty field gives "||".
std::string SelfDelimitedList::Build(const std::vector<std::string>& fields, char preferred) {
  if (fields.empty()) return "";
  std::vector<std::string> clean;
  clean.reserve(fields.size());
  // Each field is cut at its first NUL, so no field can hold one.
  for (const auto& f : fields) clean.push_back(Scan(f));
  const char sep = PickSeparator(clean, preferred);
  std::string out(1, sep);
  for (const auto& f : clean) {
    out += f;
    out += sep;
  }
  return out;
}

// The separator to keep for a rewritten list: '|' for an empty list or one that starts with NUL.
static char SeparatorOf(const std::string& list) {
  const size_t nul = list.find('\0');
  return (list.empty() || nul == 0) ? '|' : list.front();
}

std::string SelfDelimitedList::FromArray(const std::vector<std::string>& texts, bool removeDuplicates) {
  const std::string list = Build(texts);
  return removeDuplicates ? Distinct(list) : list;
}

// An unclosed trailing field of list is lost, since Fields drops it.
std::string SelfDelimitedList::Append(const std::string& list, const std::vector<std::string>& texts) {
  auto fields = Fields(list);
  fields.insert(fields.end(), texts.begin(), texts.end());
  return Build(fields, SeparatorOf(list));
}

std::string SelfDelimitedList::Append(const std::string& list, const std::string& text) {
  return Append(list, std::vector<std::string>{text});
}

std::string SelfDelimitedList::SetField(const std::string& list, int index, const std::string& text) {
  auto fields = Fields(list);
  // -1 means the last field, or field 0 of an empty list; other negative indexes return the list
  // unchanged.
  if (index == -1) index = fields.empty() ? 0 : static_cast<int>(fields.size()) - 1;
  if (index < 0) return Scan(list);
  // Gaps are filled with empty fields: "|a|" with index 2 and "c" gives "|a||c|".
  if (static_cast<size_t>(index) >= fields.size()) fields.resize(static_cast<size_t>(index) + 1);
  fields[static_cast<size_t>(index)] = text;
  return Build(fields, SeparatorOf(list));
}

std::string SelfDelimitedList::DeleteField(const std::string& list, int index) {
  auto fields = Fields(list);
  if (index == -1) index = static_cast<int>(fields.size()) - 1;
  // An out-of-range index leaves the list as it is; deleting the only field gives "".
  if (index < 0 || static_cast<size_t>(index) >= fields.size()) return Scan(list);
  fields.erase(fields.begin() + index);
  return Build(fields, SeparatorOf(list));
}

std::string SelfDelimitedList::Reverse(const std::string& list) {
  auto fields = Fields(list);
  std::reverse(fields.begin(), fields.end());
  return Build(fields, SeparatorOf(list));
}

std::string SelfDelimitedList::Distinct(const std::string& list) {
  std::vector<std::string> out, seen;
  for (const auto& f : Fields(list)) {
    // Fields are equal when they match after trimming and upper-casing; the first spelling is
    // kept.
    const std::string k = AsciiUpper(TrimBlanks(f));
    if (std::find(seen.begin(), seen.end(), k) != seen.end()) continue;
    seen.push_back(k);
    out.push_back(f);
  }
  return Build(out, SeparatorOf(list));
}

std::string SelfDelimitedList::TrimEmpty(const std::string& list, bool atEnd, bool atStart) {
  auto fields = Fields(list);
  if (atEnd)
    while (!fields.empty() && fields.back().empty()) fields.pop_back();
  if (atStart)
    while (!fields.empty() && fields.front().empty()) fields.erase(fields.begin());
  return Build(fields, SeparatorOf(list));
}

// Works on characters and not on Fields, so an unclosed tail is kept. Old separators become NUL
// for a moment, so the old separator counts as free: "*a*b*" becomes "|a|b|", and "|a*b|" stays as
// it is.
std::string SelfDelimitedList::Normalise(const std::string& list) {
  std::string s = Scan(list);
  if (s.empty()) return s;
  const char sep = s.front();
  for (char& c : s)
    if (c == sep) c = '\0';
  char chosen = '\0';
  for (char c : SeparatorCandidates())
    if (s.find(c) == std::string::npos) {
      chosen = c;
      break;
    }
  // Any byte from 1 to 255 not in the text; failing that, the old separator.
  if (chosen == '\0') {
    for (int c = 1; c < 256 && chosen == '\0'; ++c)
      if (s.find(static_cast<char>(c)) == std::string::npos) chosen = static_cast<char>(c);
  }
  if (chosen == '\0') chosen = sep;
  for (char& c : s)
    if (c == '\0') c = chosen;
  // A list made of a single separator becomes "".
  return s.size() == 1 ? std::string() : s;
}

// Every occurrence of the first character, the first and last included, becomes c: "|a|b|" with
// ',' gives ",a,b,".
std::string SelfDelimitedList::ChangeSeparator(const std::string& list, char c) {
  std::string s = Scan(list);
  if (s.empty()) return s;
  const char sep = s.front();
  for (char& ch : s)
    if (ch == sep) ch = c;
  return s;
}
