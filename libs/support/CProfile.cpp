// Frozen: the trace texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
#include "CProfile.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ArdoTrace.h"
#include "CharHelpers.h"

// Filled by ProfValueGet and read right after it by StringGet and IntGet; being static, each such
// call on any instance overwrites it.
char CProfile::szB[CProfile::kValueSize];

namespace {

// Lets every entry point take a null file name, section, key or value and treat it as an empty
// string.
const char* OrEmpty(const char* s) { return s ? s : ""; }

}  // namespace

CProfile::CProfile() {
  ProfInit();
  m_szFileName[0] = '\0';
}

CProfile::CProfile(const char* fileName) {
  ProfInit();
  StrSaveCopy(m_szFileName, OrEmpty(fileName), sizeof m_szFileName);
}

CProfile::~CProfile() { ProfCleanUp(); }

// Puts the instance into the released state that ProfCleanUp also leaves, so ProfRead and
// ProfCleanUp can run on it at any time.
void CProfile::ProfInit() {
  m_pcText = nullptr;
  m_uiTextLen = 0;
  m_pFile = nullptr;
}

// The int argument is ignored. Opening with "w" creates the file or empties an existing one, so a
// later StringSet starts from an empty text; returns 1 on success and 0 if the file cannot be
// opened.
BOOL CProfile::Create(int, const char* fileName) {
  StrSaveCopy(m_szFileName, OrEmpty(fileName), sizeof m_szFileName);
  FILE* f = fopen(m_szFileName, "w");
  if (!f) return 0;
  fclose(f);
  return 1;
}

// Loads the whole file into a fresh buffer of kMaxText bytes. The text carries no terminator:
// every scan below is bounded by m_uiTextLen. On failure the buffer may stay allocated until
// ProfCleanUp, which every caller runs afterwards.
BOOL CProfile::ProfRead(bool forChange) {
  ProfCleanUp();
  m_pcText = static_cast<char*>(malloc(kMaxText));
  if (!m_pcText) return 0;
  m_pFile = fopen(m_szFileName, "rb");
  if (!m_pFile) return 0;
  m_uiTextLen = static_cast<unsigned>(fread(m_pcText, 1, kMaxText, m_pFile));
  // Only the first 8192 bytes fit; writing such a text back would lose the
  // tail, so a longer file may be read but never changed.
  bool longer = m_uiTextLen == kMaxText && fgetc(m_pFile) != EOF;
  fclose(m_pFile);
  m_pFile = nullptr;
  if (longer && forChange) {
    g_trc.OutTV2(TRC_ERROR, KEB_SIG, TRC_INTERNAL, "Profile file too long",
                 "file='%s' is longer than %u bytes: change refused, file left as it is", m_szFileName, kMaxText);
    return 0;
  }
  return 1;
}

// Rewrites the file from scratch with exactly m_uiTextLen bytes; returns 1 only when all of them
// were written.
BOOL CProfile::ProfSave() {
  m_pFile = fopen(m_szFileName, "wb");
  if (!m_pFile) return 0;
  size_t written = fwrite(m_pcText, 1, m_uiTextLen, m_pFile);
  fclose(m_pFile);
  m_pFile = nullptr;
  return written == m_uiTextLen ? 1 : 0;
}

// Can run repeatedly: it leaves the same state as ProfInit.
void CProfile::ProfCleanUp() {
  free(m_pcText);
  m_pcText = nullptr;
  if (m_pFile) fclose(m_pFile);
  m_pFile = nullptr;
  m_uiTextLen = 0;
}

// Finds a "[section" header and returns the offset of the first byte after the header line and its
// line breaks, the body start; headerPos gets the offset of "[". As the name is matched as a
// prefix, section "ab" also matches a header "[abc]", whichever comes first. Example: in
// "[S]\r\nk=1" the body of "S" starts at 5.
unsigned CProfile::ProfSectionFind(const char* section, unsigned* headerPos) const {
  const char* t = m_pcText;
  unsigned len = m_uiTextLen;
  size_t n = strlen(OrEmpty(section));
  unsigned i = 0;
  while (i < len) {
    if (t[i] != '[') {  // looking for "["
      ++i;
      continue;
    }
    // i already points past "[", so a failed compare resumes the scan right there.
    unsigned header = i++;
    // The name is compared as a prefix of what follows "[".
    if (i + n > len || memcmp(t + i, section, n) != 0) continue;
    i += static_cast<unsigned>(n);
    while (i < len && t[i] != ']') ++i;
    while (i < len && t[i] != '\r' && t[i] != '\n') ++i;
    while (i < len && (t[i] == '\r' || t[i] == '\n')) ++i;
    if (i >= len) return kNotFound;  // a header ending the text counts as missing
    if (headerPos) *headerPos = header;
    return i;
  }
  return kNotFound;
}

// Scans from the body start up to the next "[" for the key text at any position, then returns the
// offset just past the next "=", where the value begins; keyPos gets where the key text was found.
// A kNotFound body passes straight through, which lets ProfPosFind chain both searches. Example:
// body "k=1\n" at 5 finds key "k" at 5, "=" at 6 and returns 7.
unsigned CProfile::ProfEntryFind(const char* key, unsigned bodyStart, unsigned* keyPos) const {
  if (bodyStart == kNotFound) return kNotFound;
  const char* t = m_pcText;
  unsigned len = m_uiTextLen;
  size_t n = strlen(OrEmpty(key));
  // Every position is tested, not only line starts: keys act as prefixes.
  for (unsigned p = bodyStart; p < len; ++p) {
    if (t[p] == '[') return kNotFound;
    if (p + n <= len && memcmp(t + p, key, n) == 0) {
      unsigned q = p + static_cast<unsigned>(n);
      while (q < len && t[q] != '=') ++q;
      if (q >= len) return kNotFound;
      if (keyPos) *keyPos = p;
      return q + 1;
    }
  }
  return kNotFound;
}

unsigned CProfile::ProfPosFind(const char* section, const char* key) const {
  return ProfEntryFind(key, ProfSectionFind(section));
}

// Copies the value up to the line end into szB and terminates it; on a last line without a break
// the value runs to the end of the text.
void CProfile::ProfValueGet(unsigned position) {
  unsigned n = 0;
  // The value buffer holds 79 characters; a longer value is cut there.
  while (position + n < m_uiTextLen && n < kValueSize - 1) {
    char c = m_pcText[position + n];
    if (c == '\r' || c == '\n') break;
    szB[n++] = c;
  }
  szB[n] = '\0';
}

// Opens a gap of n bytes at position by moving the tail up; the gap keeps its old bytes until the
// caller fills it. The limit is written as n > kMaxText - m_uiTextLen so it cannot wrap: with 8190
// bytes used, n = 3 is refused and the text stays as it was.
BOOL CProfile::ProfDataRaise(unsigned position, unsigned n) {
  if (position > m_uiTextLen || n > kMaxText - m_uiTextLen) return 0;
  memmove(m_pcText + position + n, m_pcText + position, m_uiTextLen - position);
  m_uiTextLen += n;
  return 1;
}

// Closes n bytes at position by moving the tail down; the checks are ordered so that the unsigned
// subtraction never wraps.
BOOL CProfile::ProfDataShrink(unsigned position, unsigned n) {
  if (n > m_uiTextLen || position > m_uiTextLen - n) return 0;
  memmove(m_pcText + position, m_pcText + position + n, m_uiTextLen - position - n);
  m_uiTextLen -= n;
  return 1;
}

// Replaces everything from position up to the next "\n" with value, growing or shrinking the line
// as needed; the "\n" itself stays. Since only "\n" ends the old value, a "\r" in front of it is
// replaced too. Growth opens the gap at the old line end, and the memcpy then writes over the old
// value and the gap together.
BOOL CProfile::ProfValueSet(unsigned position, const char* value) {
  if (position > m_uiTextLen) return 0;
  unsigned end = position;
  while (end < m_uiTextLen && m_pcText[end] != '\n') ++end;
  unsigned oldLen = end - position;
  size_t newLen = strlen(OrEmpty(value));
  // Checked before the cast to unsigned; ProfDataRaise then enforces the room actually left.
  if (newLen > kMaxText) return 0;
  if (newLen > oldLen) {
    if (!ProfDataRaise(end, static_cast<unsigned>(newLen) - oldLen)) return 0;
  } else if (newLen < oldLen) {
    if (!ProfDataShrink(position + static_cast<unsigned>(newLen), oldLen - static_cast<unsigned>(newLen))) return 0;
  }
  memcpy(m_pcText + position, value, newLen);
  return 1;
}

// Inserts "key=\n" at position and returns the offset of that "\n", just past "=", ready for
// ProfValueSet. Example: key "k" at 4 in "[S]\n\n" gives "[S]\nk=\n\n" and returns 6.
unsigned CProfile::ProfEntryAdd(const char* key, unsigned position) {
  size_t n = strlen(OrEmpty(key));
  if (n > kMaxText || !ProfDataRaise(position, static_cast<unsigned>(n) + 2)) return kNotFound;
  memcpy(m_pcText + position, key, n);
  m_pcText[position + n] = '=';
  m_pcText[position + n + 1] = '\n';
  return position + static_cast<unsigned>(n) + 1;
}

// Appends "[section]\n\n" (n + 4 bytes) to the end of the text and returns the offset of the final
// "\n" as the new body start, so an entry added there lands between the two breaks. Example: on an
// empty text, section "S" gives "[S]\n\n" and returns 4.
unsigned CProfile::ProfSectionAdd(const char* section) {
  size_t n = strlen(OrEmpty(section));
  unsigned at = m_uiTextLen;
  if (n > kMaxText || !ProfDataRaise(at, static_cast<unsigned>(n) + 4)) return kNotFound;
  m_pcText[at] = '[';
  memcpy(m_pcText + at + 1, section, n);
  memcpy(m_pcText + at + 1 + n, "]\n\n", 3);
  return m_uiTextLen - 1;
}

// Removes the key's line up to, not including, its "\n", so an empty line stays behind; a missing
// section or key changes nothing.
void CProfile::ProfEntryDel(const char* section, const char* key) {
  unsigned keyPos = 0;
  if (ProfEntryFind(key, ProfSectionFind(section), &keyPos) == kNotFound) return;
  unsigned end = keyPos;
  while (end < m_uiTextLen && m_pcText[end] != '\n') ++end;
  if (end >= m_uiTextLen) end = m_uiTextLen - 1;  // no line end: the last character stays
  if (end > keyPos) ProfDataShrink(keyPos, end - keyPos);
}

// A missing section changes nothing; header and body go as one span.
void CProfile::ProfSectionDel(const char* section) {
  unsigned header = 0;
  if (ProfSectionFind(section, &header) == kNotFound) return;
  unsigned next = header + 1;
  while (next < m_uiTextLen && m_pcText[next] != '[') ++next;
  // Up to, not including, the byte in front of the next "[" (or the last byte).
  unsigned end = next < m_uiTextLen ? next - 1 : m_uiTextLen - 1;
  if (end > header) ProfDataShrink(header, end - header);
}

namespace {
// The bytes an existing hex block may consist of; ProfBinarySectSet replaces the whole run of them
// after the header.
bool IsBlockByte(char c) { return MscIsHexDigit(c) || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
}  // namespace

BOOL CProfile::ProfBinarySectSet(const char* section, const unsigned char* data, int count) {
  if (!data || count < 1 || count > static_cast<int>(kMaxText)) return 0;
  unsigned body = ProfSectionFind(section);
  if (body == kNotFound) body = ProfSectionAdd(section);
  if (body == kNotFound) return 0;
  // end marks the end of the old block. For a section just added, body is its last "\n", which
  // counts as a block byte, so the old block is that one byte.
  unsigned end = body;
  while (end < m_uiTextLen && IsBlockByte(m_pcText[end])) ++end;

  // 16 bytes on the first line, 47 on each further one.
  std::string block;
  block.reserve(static_cast<size_t>(count) * 3);
  // Room for at most three characters ("\nxx") and the terminator.
  char item[4];
  // Each byte adds "xx" or " xx", and block.size() counts the line breaks too: after 16 bytes the
  // size is 47, so the 17th byte starts a new line.
  for (int i = 0; i < count; ++i) {
    if (i == 0)
      snprintf(item, sizeof item, "%2.2x", data[i]);
    else
      snprintf(item, sizeof item, block.size() % 47 == 0 ? "\n%2.2x" : " %2.2x", data[i]);
    block += item;
  }
  block += '\n';

  // The new block replaces the old one in place; growth opens the room at the old block end.
  unsigned oldLen = end - body;
  unsigned newLen = static_cast<unsigned>(block.size());
  if (newLen > oldLen) {
    if (!ProfDataRaise(end, newLen - oldLen)) return 0;
  } else if (newLen < oldLen) {
    ProfDataShrink(body + newLen, oldLen - newLen);
  }
  memcpy(m_pcText + body, block.data(), newLen);
  return 1;
}

// Returns the number of hex pairs read from the section body, stopping at count or at the first
// byte that is neither whitespace nor part of a complete pair. With count 0 or data null it only
// counts, so a caller can size its buffer first.
int CProfile::ProfBinarySectGet(const char* section, unsigned char* data, int count) const {
  unsigned i = ProfSectionFind(section);
  if (i == kNotFound) return 0;
  bool countOnly = count == 0 || data == nullptr;
  int read = 0;
  while (countOnly || read < count) {
    while (i < m_uiTextLen && (m_pcText[i] == ' ' || m_pcText[i] == '\t' || m_pcText[i] == '\r' || m_pcText[i] == '\n'))
      ++i;
    if (i + 1 >= m_uiTextLen || !MscIsHexDigit(m_pcText[i]) || !MscIsHexDigit(m_pcText[i + 1])) break;
    char pair[3] = {m_pcText[i], m_pcText[i + 1], '\0'};
    if (!countOnly) data[read] = static_cast<unsigned char>(MscHexAscToInt(pair));
    ++read;
    i += 2;
  }
  return read;
}

// ---- public operations ----

int CProfile::StringGet(const char* section, const char* key, const char* defaultValue, char* out, int size) {
  defaultValue = OrEmpty(defaultValue);
  int result;
  // Returns 0 when the file cannot be read and 1 when the key is missing, the default being copied
  // in both cases; otherwise the value length plus one, capped at size: value "abc" gives 4 with
  // size 10 and 3 with size 3.
  if (!ProfRead(false)) {
    result = 0;
    if (out && size > 0) strncpy(out, defaultValue, static_cast<size_t>(size));
  } else {
    unsigned pos = ProfPosFind(section, key);
    if (pos == kNotFound) {
      result = 1;
      if (out && size > 0) strncpy(out, defaultValue, static_cast<size_t>(size));
    } else {
      ProfValueGet(pos);
      int length = static_cast<int>(strlen(szB));
      result = length + 1 < size ? length + 1 : size;
      if (out && size > 0) strncpy(out, szB, static_cast<size_t>(size));
    }
  }
  ProfCleanUp();
  return result;
}

// Returns 0 when the file cannot be read, otherwise the length plus one of what out received, a
// default included.
int CProfile::StringGet(const char* section, const char* key, const char* defaultValue, CString& out) {
  int result;
  if (!ProfRead(false)) {
    out = defaultValue;
    result = 0;
  } else {
    unsigned pos = ProfPosFind(section, key);
    if (pos == kNotFound) {
      out = defaultValue;
    } else {
      ProfValueGet(pos);
      out = szB;
    }
    result = out.GetLength() + 1;
  }
  ProfCleanUp();
  return result;
}

// A value atoi cannot read gives 0, not the default; the default is used only when the file or the
// key is missing.
int CProfile::IntGet(const char* section, const char* key, int defaultValue) {
  int result = defaultValue;
  if (ProfRead(false)) {
    unsigned pos = ProfPosFind(section, key);
    if (pos != kNotFound) {
      ProfValueGet(pos);
      result = atoi(szB);
    }
  }
  ProfCleanUp();
  return result;
}

// The frame of every changing operation: read the file (refused when it cannot
// be read or is longer than a text may be), let `change` work on the text, save
// it and clean up. A change that does not fit leaves the text exactly as it was
// and is saved all the same; a change that is refused saves nothing. Trace
// lines name the public operation by its `signature`.
template <typename Change>
BOOL CProfile::ProfChange(const char* signature, const char* section, Change change) {
  BOOL result = 0;
  if (ProfRead(true)) {
    // A snapshot of the text as read: Raise and Shrink may already have moved bytes when a later
    // step runs out of room, so the whole text is restored from it.
    std::vector<char> before(m_pcText, m_pcText + m_uiTextLen);
    ChangeResult done = change();
    if (done == kNoRoom) {
      if (!before.empty()) memcpy(m_pcText, before.data(), before.size());
      m_uiTextLen = static_cast<unsigned>(before.size());
      g_trc.OutTV2(TRC_WARNING, signature, TRC_INTERNAL, "Profile text full",
                   "file='%s' section='%s': the change does not fit into %u bytes, not made", m_szFileName,
                   OrEmpty(section), kMaxText);
    }
    // kNoRoom therefore reports 1 as well; only a refusal or a failed ProfRead reports 0.
    if (done != kRefused) {
      ProfSave();
      result = 1;
    }
  }
  ProfCleanUp();
  return result;
}

BOOL CProfile::StringSet(const char* section, const char* key, const char* value) {
  // A missing section is appended together with the entry; a missing key is inserted at the start
  // of its section's body. Example on an empty text with section "S", key "k", value "v":
  // "[S]\n\n", then "[S]\nk=\n\n" with the value at 6, and ProfValueSet gives "[S]\nk=v\n\n".
  return ProfChange(KEB_SIG, section, [&] {
    unsigned body = ProfSectionFind(section);
    unsigned pos;
    if (body == kNotFound) {
      pos = ProfSectionAdd(section);
      if (pos != kNotFound) pos = ProfEntryAdd(key, pos);
    } else {
      pos = ProfEntryFind(key, body);
      if (pos == kNotFound) pos = ProfEntryAdd(key, body);
    }
    return pos != kNotFound && ProfValueSet(pos, value) ? kMade : kNoRoom;
  });
}

BOOL CProfile::IntSet(const char* section, const char* key, int value) {
  // 16 bytes hold any int in decimal with its sign and terminator.
  char text[16];
  snprintf(text, sizeof text, "%d", value);
  return StringSet(section, key, text);
}

BOOL CProfile::EntryAdd(const char* section, const char* key) {
  // Refused when the section is missing; an existing key leaves the text as it was, which is still
  // saved.
  return ProfChange(KEB_SIG, section, [&] {
    unsigned body = ProfSectionFind(section);
    if (body == kNotFound) return kRefused;
    if (ProfEntryFind(key, body) == kNotFound && ProfEntryAdd(key, body) == kNotFound) return kNoRoom;
    return kMade;
  });
}

BOOL CProfile::EntryDel(const char* section, const char* key) {
  // ProfEntryDel ignores a missing section or key, so this reports 1 whenever the file could be
  // read.
  return ProfChange(KEB_SIG, section, [&] {
    ProfEntryDel(section, key);
    return kMade;
  });
}

BOOL CProfile::SectionAdd(const char* section) {
  // An existing section is left as it is.
  return ProfChange(KEB_SIG, section, [&] {
    if (ProfSectionFind(section) == kNotFound && ProfSectionAdd(section) == kNotFound) return kNoRoom;
    return kMade;
  });
}

BOOL CProfile::SectionDel(const char* section) {
  return ProfChange(KEB_SIG, section, [&] {
    ProfSectionDel(section);
    return kMade;
  });
}

BOOL CProfile::BinarySectSet(const char* section, unsigned char* data, int count) {
  // Rejected before the file is read; the upper bound on count is checked in ProfBinarySectSet,
  // where exceeding it counts as no room.
  if (!data || count < 1) return 0;
  return ProfChange(KEB_SIG, section, [&] { return ProfBinarySectSet(section, data, count) ? kMade : kNoRoom; });
}

// count 0 or null data asks only for the number of bytes stored.
int CProfile::BinarySectGet(const char* section, unsigned char* data, int count) {
  int result = 0;
  if (ProfRead(false)) result = ProfBinarySectGet(section, data, count);
  ProfCleanUp();
  return result;
}
