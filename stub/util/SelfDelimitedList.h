#pragma once
// Self-delimited lists: a text whose first character is its field separator and
// which ends with the same character, e.g. "|&OK|&Cancel|". Fields are numbered
// from 0. All operations are pure string functions; a NUL byte ends the scan.
// Fields are trimmed (where an operation trims) and compared without regard to case by
// the stub's text helpers (util/AsciiText.h).
#include <cstdint>
#include <string>
#include <vector>

namespace SelfDelimitedList {

// Separators tried, in order, when a list has to be rebuilt.
const std::string& SeparatorCandidates();

// ---- reading ----
// Number of fields; 0 when the list is shorter than 2 characters or its last
// character differs from its first.
int Count(const std::string& list);
// Field i (0-based, -1 = last). Empty, missing or unclosed fields give def.
std::string Field(const std::string& list, int index, const std::string& def = "");
// Field i as a 64-bit integer (optional blanks and sign), def on failure.
int64_t IntField(const std::string& list, int index, int64_t def = 0);
// Value of the first field name=value (name compared without case); def when
// absent or the list is not closed, emptyDef when present with an empty value.
std::string Value(const std::string& list, const std::string& name, const std::string& def = "",
                  const std::string& emptyDef = "");
// New lists of the name parts / value parts of all name=value fields.
std::string Names(const std::string& list);
std::string Values(const std::string& list);
// New list of name=value fields, as many as the longer of both lists has.
std::string Pairs(const std::string& names, const std::string& values);
// Whether separator + text + separator occurs in the list; with trim the text
// and the fields are compared trimmed.
bool Contains(const std::string& list, const std::string& text, bool trim = false, bool ignoreCase = false);
// Index of the first field equal to text (or starting with it when prefix),
// compared trimmed and upper-cased; def when there is none.
int IndexOf(const std::string& list, const std::string& text, bool prefix = false, int def = -1);
// All complete fields, in order (empty when the list holds none).
std::vector<std::string> Fields(const std::string& list);

// ---- building ----
// A list of the texts with separator "|" (another candidate when a text holds
// "|"), optionally without duplicates; no texts give the empty string.
std::string FromArray(const std::vector<std::string>& texts, bool removeDuplicates = false);
// The list with the texts added as fields; the separator changes only when a
// new text contains it.
std::string Append(const std::string& list, const std::vector<std::string>& texts);
std::string Append(const std::string& list, const std::string& text);
// Field i replaced (the list grows with empty fields when shorter).
std::string SetField(const std::string& list, int index, const std::string& text);
std::string DeleteField(const std::string& list, int index);
std::string Reverse(const std::string& list);
// Fields in first-occurrence order, each once (trimmed, case-insensitive).
std::string Distinct(const std::string& list);
// Empty fields removed from the end and/or the start.
std::string TrimEmpty(const std::string& list, bool atEnd = true, bool atStart = true);
// Rewritten with the first candidate separator that occurs in no field.
std::string Normalise(const std::string& list);
// Every separator replaced by c.
std::string ChangeSeparator(const std::string& list, char c);

// Builds a list from fields with the preferred separator (when possible) or the
// first candidate that no field contains. Empty fields vector gives "".
std::string Build(const std::vector<std::string>& fields, char preferred = '|');

}  // namespace SelfDelimitedList
