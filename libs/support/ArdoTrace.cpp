// Frozen: the trace texts written here are read by administrators and their tools (docs/CONVENTIONS.md).
#include "ArdoTrace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "CharHelpers.h"

// The one trace object the frame's code writes through; each KEB_TRACE line and FrameInit's trace
// calls go through it.
CArdoTrace g_trc;

// Shared by every instance: only the first line a process writes may empty the file, and only when
// m_fFileClear is set by then.
bool CArdoTrace::m_fFirst = true;
bool CArdoTrace::m_fFileClear = false;

namespace {

const char szDelim[] = "::";
// Index is the trace level, 1 Error to 6 CCVerbose; index 0 has no label.
const char* const kLabels[] = {nullptr, "Error", "Warning", "Info", "Verbose", "CCInfo", "CCVerbose"};

// snprintf that reports how much it really wrote into the remaining room.
int Append(char* buffer, int used, int size, const char* fmt, ...) __attribute__((format(printf, 4, 5)));
// Returns the new fill mark, never past size - 1. With size 10 and used 5, appending "abcdefg"
// gives n = 7; 5 + 7 is not below 9, so 9 is returned and later calls add nothing.
int Append(char* buffer, int used, int size, const char* fmt, ...) {
  if (used >= size - 1) return used;
  va_list args;
  va_start(args, fmt);
  int n = vsnprintf(buffer + used, static_cast<size_t>(size - used), fmt, args);
  va_end(args);
  if (n < 0) return used;
  return used + n < size - 1 ? used + n : size - 1;
}

// Opens a file the trace writes into (the trace file, or a dump beside it).
// A symbolic link at the path is not followed, a pipe without reader is not
// waited for, and only a file the effective user owns is written to: the path
// comes from a profile, and the file's owner may not be the one running the
// process. truncate empties a regular file before the first write. -1 when the
// file is not to be written.
int OpenOwnFile(const char* path, bool append, bool truncate) {
  // The created file gets 0666 less the umask; O_NONBLOCK makes the open of a pipe without reader
  // fail at once rather than block.
  int fd = open(path, O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (append ? O_APPEND : 0), 0666);
  if (fd < 0) return -1;
  struct stat st;
  // A file of another owner is closed unwritten; only a regular file is truncated, so a pipe or
  // device at the path is never emptied.
  if (fstat(fd, &st) != 0 || st.st_uid != geteuid() || (truncate && S_ISREG(st.st_mode) && ftruncate(fd, 0) != 0)) {
    close(fd);
    return -1;
  }
  return fd;
}

void WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  // write() may take fewer bytes than asked, so the rest is sent in further calls; EINTR retries,
  // a zero or failed write drops the remainder.
  while (size > 0) {
    ssize_t n = write(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;  // a lost line is not reported
    p += n;
    size -= static_cast<size_t>(n);
  }
}

}  // namespace

// Levels outside 1..6 get no label, which is the case for every line whose effective level
// includes a nesting depth of 10 or more.
const char* TraceLevelLabel(unsigned level) { return level >= 1 && level <= 6 ? kLabels[level] : nullptr; }

CArdoTrace::CArdoTrace() { Init(); }

// m_fFileClear is static, so calling Init on any instance resets it for all; m_fFirst keeps its
// value.
void CArdoTrace::Init() {
  m_fEnabled = false;
  m_fHeld = false;
  m_iPrefixWidth = 0;
  m_uiMaxLevel = 0;
  m_uiDepth.store(0);
  m_iStopCount = 0;
  memset(m_apfnStopStack, 0, sizeof m_apfnStopStack);
  m_szLine[0] = '\0';
  strcpy(m_szFilePath, "Trace.trc");
  m_fFileClear = false;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
CArdoTrace::~CArdoTrace() {
  // For g_trc itself the leave line is never written, because tracing is switched off between the
  // two calls and OutTV2 then returns at once.
  g_trc.OutTV2(TRC_CCVERBOSE, "CArdoTrace::~CArdoTrace()", TRC_ENTER, "", "this=0x%08p ", static_cast<void*>(this));
  m_fEnabled = false;
  g_trc.OutTV2(TRC_CCVERBOSE, "CArdoTrace::~CArdoTrace()", TRC_LEAVE, "", "this=0x%08p ", static_cast<void*>(this));
}
#pragma GCC diagnostic pop

bool CArdoTrace::Passes(unsigned level, unsigned& effective) const {
  if (!m_fEnabled) return false;
  // Depth grows in steps of 10 per Enter, so level 3 at depth 20 gives 23, which passes only with
  // m_uiMaxLevel of 23 or more; level 0 passes whenever tracing is on.
  effective = level == 0 ? 0 : level + Depth();
  return effective <= m_uiMaxLevel;
}

bool CArdoTrace::CriticalEnter() {
  m_Lock.lock();
  return true;
}

void CArdoTrace::CriticalLeave() { m_Lock.unlock(); }

void CArdoTrace::OutBase() {
  LineGuard guard(*this);
  bool clear = false;
  // m_fFirst is cleared on the first call, whether or not the file could be opened.
  if (m_fFirst) {
    clear = m_fFileClear;
    m_fFirst = false;
  }
  // The file is opened and closed for each piece, so a line and its newline reach it in separate
  // writes.
  int fd = OpenOwnFile(m_szFilePath, true, clear);
  if (fd >= 0) {
    WriteAll(fd, m_szLine, strlen(m_szLine));
    close(fd);
  }
}

void CArdoTrace::StrSaveCopy(char* dst, const char* src, int size) { ::StrSaveCopy(dst, src, size); }

void CArdoTrace::PrefixInsert(unsigned level, int& length) {
  LineGuard guard(*this);
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  time_t seconds = tv.tv_sec;
  struct tm local;
  int used = 0;
  if (localtime_r(&seconds, &local))
    used = static_cast<int>(strftime(m_szLine, kLineSize, "%d.%m.%Y %H:%M:%S.", &local));
  used = Append(m_szLine, used, kLineSize, "%03u", static_cast<unsigned>(tv.tv_usec / 1000));
  used = Append(m_szLine, used, kLineSize, "\t%04u", static_cast<unsigned>(getpid()));
  // The third column is always written as 0000.
  used = Append(m_szLine, used, kLineSize, "\t%04u\t", 0u);
  if (const char* label = TraceLevelLabel(level)) used = Append(m_szLine, used, kLineSize, "%s", label);
  length = used;
}

int CArdoTrace::OutTVFix(unsigned level, const char* className, const char* functionName, const char* category,
                         const char* text) {
  LineGuard guard(*this);
  int used = 0;
  PrefixInsert(level, used);
  // Null parts become empty columns, keeping the number of tabs the same on every line.
  return Append(m_szLine, used, kLineSize, "\t%s\t%s\t%s\t%s\t", className ? className : "",
                functionName ? functionName : "", category ? category : "", text ? text : "");
}

// For "CSharedObject::Init()" className gets "CSharedObject" and functionName "Init"; without "::"
// the class is "<global>" and the name runs up to the first '(' or the end. Each output must hold
// 256 bytes.
void CArdoTrace::OutTVSplitFunction(const char* signature, char* className, char* functionName) {
  const int kPart = 256;  // each output holds at most 255 characters
  if (!signature) signature = "";
  const char* rest = signature;
  const char* delim = strstr(signature, szDelim);
  if (delim) {
    int n = static_cast<int>(delim - signature);
    if (n > kPart - 1) n = kPart - 1;
    memcpy(className, signature, static_cast<size_t>(n));
    className[n] = '\0';
    rest = delim + strlen(szDelim);
  } else {
    strcpy(className, "<global>");
  }
  const char* paren = strchr(rest, '(');
  int n = paren ? static_cast<int>(paren - rest) : static_cast<int>(strlen(rest));
  if (n > kPart - 1) n = kPart - 1;
  memcpy(functionName, rest, static_cast<size_t>(n));
  functionName[n] = '\0';
}

void CArdoTrace::FormatTail(int used, const char* fmt, va_list args) {
  // A prefix that already fills the buffer leaves no room for the message; the line is only
  // terminated.
  if (used >= kLineSize - 1) {
    m_szLine[kLineSize - 1] = '\0';
    return;
  }
  // Messages longer than the line buffer are cut at its end.
  int n = vsnprintf(m_szLine + used, static_cast<size_t>(kLineSize - used), fmt ? fmt : "", args);
  // On a formatting error the message part is left empty rather than holding partial text.
  if (n < 0) m_szLine[used] = '\0';
}

void CArdoTrace::OutTV2V(unsigned level, const char* signature, const char* category, const char* text, const char* fmt,
                         va_list args) {
  unsigned effective;
  if (!Passes(level, effective)) return;
  char className[256];
  char functionName[256];
  OutTVSplitFunction(signature, className, functionName);
  LineGuard guard(*this);
  int used = OutTVFix(effective, className, functionName, category, text);
  FormatTail(used, fmt, args);
  OutBase();
  // The newline goes out as a line of its own after the formatted text.
  strcpy(m_szLine, "\n");
  OutBase();
}

void CArdoTrace::OutTV2(unsigned level, const char* signature, const char* category, const char* text, const char* fmt,
                        ...) {
  if (!m_fEnabled) return;
  va_list args;
  va_start(args, fmt);
  OutTV2V(level, signature, category, text, fmt, args);
  va_end(args);
}

void CArdoTrace::WriteLine(unsigned effective, const char* fmt, va_list args, bool withPrefix) {
  LineGuard guard(*this);
  int used = 0;
  if (withPrefix) PrefixInsert(effective, used);
  FormatTail(used, fmt, args);
  OutBase();
}

void CArdoTrace::Out(unsigned level, const char* fmt, ...) {
  unsigned effective;
  if (!Passes(level, effective)) return;
  va_list args;
  va_start(args, fmt);
  WriteLine(effective, fmt, args, false);
  va_end(args);
}

void CArdoTrace::OutID(unsigned level, const char* fmt, ...) {
  unsigned effective;
  if (!Passes(level, effective)) return;
  // The blank prefix width comes from TStampFormatSelect and is clamped to what the line buffer
  // can hold.
  int blanks = m_iPrefixWidth < 0 ? 0 : (m_iPrefixWidth > kLineSize - 1 ? kLineSize - 1 : m_iPrefixWidth);
  LineGuard guard(*this);
  memset(m_szLine, ' ', static_cast<size_t>(blanks));
  va_list args;
  va_start(args, fmt);
  FormatTail(blanks, fmt, args);
  va_end(args);
  OutBase();
}

void CArdoTrace::OutTS(unsigned level, const char* fmt, ...) {
  unsigned effective;
  if (!Passes(level, effective)) return;
  va_list args;
  va_start(args, fmt);
  WriteLine(effective, fmt, args, true);
  va_end(args);
}

void CArdoTrace::Enter(unsigned level, const char* fmt, ...) {
  if (!m_fEnabled) return;
  // The level of this line uses the depth this call made, whatever other
  // threads do meanwhile.
  unsigned depth = m_uiDepth.fetch_add(10) + 10;
  unsigned effective = level == 0 ? 0 : level + depth;
  if (!fmt || effective > m_uiMaxLevel) return;
  va_list args;
  va_start(args, fmt);
  WriteLine(effective, fmt, args, true);
  va_end(args);
}

void CArdoTrace::Leave(unsigned level, const char* fmt, ...) {
  if (!m_fEnabled) return;
  unsigned effective = level;
  // Lowered only from 10 or more, in one step that no other thread's change
  // can come between.
  unsigned depth = m_uiDepth.load();
  while (depth >= 10 && !m_uiDepth.compare_exchange_weak(depth, depth - 10)) {
  }
  // At depth below 10 nothing is lowered and the line keeps its plain level.
  if (depth >= 10) effective = level == 0 ? 0 : level + depth;
  if (!fmt || effective > m_uiMaxLevel) return;
  va_list args;
  va_start(args, fmt);
  WriteLine(effective, fmt, args, true);
  va_end(args);
}

void CArdoTrace::OutTVBin2(unsigned level, const char* signature, const char* category, const char* text,
                           const void* data, int size, int bytesPerLine, int groupSize, bool skipZeroLines) {
  unsigned effective;
  if (!Passes(level, effective)) return;
  LineGuard guard(*this);  // the dump follows its header line
  // The plain level is passed on; OutTV2 adds the depth again itself.
  OutTV2(level, signature, category, text, "Binary data at address 0x%p (%d Bytes)\n", data, size);
  OutBinary(level, data, size, bytesPerLine, groupSize, skipZeroLines, nullptr);
}

void CArdoTrace::OutTVBin2Secure(unsigned level, const char* signature, const char* category, const char* text,
                                 const void* data, int size, ...) {
  unsigned effective;
  if (!Passes(level, effective)) return;
  int masks[7];
  int used = 0;
  va_list args;
  va_start(args, size);
  // Up to three start/value pairs are read from the arguments; a start of -1 ends the list early,
  // and masks always ends with -1, so seven slots suffice.
  for (int pair = 0; pair < 3; ++pair) {
    int start = va_arg(args, int);
    if (start == -1) break;
    masks[used++] = start;
    masks[used++] = va_arg(args, int);
  }
  va_end(args);
  masks[used] = -1;
  LineGuard guard(*this);
  OutTV2(level, signature, category, text, "Binary data at address 0x%p (%d Bytes)\n", data, size);
  OutBinary(level, data, size, 16, 8, false, masks);
}

void CArdoTrace::StoreBin(unsigned level, const char* signature, const char* category, const char* fileName,
                          const void* data, int size, bool append) {
  unsigned effective;
  if (!Passes(level, effective)) return;
  // Walks back from the end of the trace path to its last '/', so the dump lands beside the trace
  // file: "/var/log/Trace.trc" gives cut 8 and "/var/log/" plus fileName.
  int cut = static_cast<int>(strlen(m_szFilePath));
  while (cut > 0 && m_szFilePath[cut] != '/') --cut;
  char path[kPathSize + 512];
  if (cut == 0)
    snprintf(path, sizeof path, "./%s", fileName ? fileName : "");
  else
    snprintf(path, sizeof path, "%.*s/%s", cut, m_szFilePath, fileName ? fileName : "");
  OutTV2(effective, signature, category, "DUMPING DATA INTO FILE", "path='%s' m_szFilePath='%s', pData=0x%p, Size=%u",
         path, m_szFilePath, data, static_cast<unsigned>(size));
  // Without append the dump file is emptied first; with append new data follows the old.
  int fd = OpenOwnFile(path, append, !append);
  if (fd < 0) return;
  if (data && size > 0) WriteAll(fd, data, static_cast<size_t>(size));
  close(fd);
}

void CArdoTrace::StopPush(void (*fn)()) {
  // Pushes beyond kStopStackSize are traced and dropped, so later pops return older entries.
  if (m_iStopCount >= kStopStackSize) {
    g_trc.OutTV2(TRC_ERROR, KEB_SIG, TRC_INTERNAL, "StopStack overflow", "%s", "");
    return;
  }
  m_apfnStopStack[m_iStopCount++] = fn;
}

void (*CArdoTrace::StopPop())() {
  if (m_iStopCount <= 0) {
    g_trc.OutTV2(TRC_WARNING, KEB_SIG, TRC_INTERNAL, "Pop on empty stop stack overflow", "%s", "");
    return nullptr;
  }
  return m_apfnStopStack[--m_iStopCount];
}

void CArdoTrace::Stop() {
  // Calls the topmost function without popping it; an empty stack or a null entry does nothing.
  if (m_iStopCount > 0 && m_apfnStopStack[m_iStopCount - 1]) m_apfnStopStack[m_iStopCount - 1]();
}

void CArdoTrace::Hold() {
  // Continue restores the state saved here; without an earlier Hold, m_fHeld is false from Init
  // and Continue switches tracing off.
  m_fHeld = m_fEnabled;
  m_fEnabled = false;
}

void CArdoTrace::Continue() { m_fEnabled = m_fHeld; }

void CArdoTrace::Delay(unsigned level, unsigned seconds) {
  if (seconds == 0) return;
  time_t start = time(nullptr);
  OutTV2(level, "Delay", TRC_INTERNAL, "EXECUTION DELAY BEGIN", "Execution is stopped for %lu seconds",
         static_cast<unsigned long>(seconds));
  // The thread spins on time() without sleeping until the given seconds have passed.
  while (time(nullptr) - start < static_cast<time_t>(seconds)) {
  }
  OutTV2(level, "Delay", TRC_INTERNAL, "EXECUTION DELAY END", "Execution continues");
}

void CArdoTrace::BuildInfo(unsigned level, const char* signature, const char* category) {
  OutTV2(level, signature, category, "BUILD INFORMATION", "NODEBUG; TIME=%s, %s, this=0x%p", __DATE__, __TIME__,
         static_cast<void*>(this));
}

void CArdoTrace::TStampFormatSelect(unsigned mode) {
  if (mode != 0) {
    // Any nonzero mode only widens the existing prefix by 4 on each call.
    m_iPrefixWidth += 4;
    return;
  }
  time_t now = time(nullptr);
  struct tm local;
  char text[64] = "";
  // The width follows the length of the formatted weekday and time, e.g. "Mon, 12:34:56 " is 14
  // characters, giving 18.
  if (localtime_r(&now, &local)) strftime(text, sizeof text, "%a, %H:%M:%S ", &local);
  m_iPrefixWidth = static_cast<int>(strlen(text)) + 4;
}
