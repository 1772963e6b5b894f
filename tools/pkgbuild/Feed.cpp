/*
 * Produces the update-info file for a package, and optionally a scrambled notice beside it, then
 * writes both by atomic replacement. MakeFeed runs each input through the FeedRules checks via
 * Refuse. It reads any previous feed so version and stamp keep rising, builds the ini text with
 * CRLF line ends, and prepares the notice. WriteFeed writes the notice before the feed, and
 * RunFeed chains the two and prints a summary.
 */
#include "Feed.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "BuildError.h"
#include "FeedRules.h"
#include "IniFile.h"
#include "Reproducible.h"
#include "format/TGFileInfo.h"
#include "update/NoticeFile.h"
#include "util/AsciiText.h"

namespace pkgbuild {

namespace {

constexpr int64_t kSecondsPerMinute = 60;
const char* const kNoticeHead = "kelpkg-notice";

// An empty problem means the value passed. Otherwise the problem is prefixed with what names the
// value, or stands alone when what is empty.
void Refuse(const std::string& what, const std::string& problem) {
  if (!problem.empty()) throw BuildError(what.empty() ? problem : what + " " + problem);
}

std::string Flag(bool on) { return on ? "1" : "0"; }

// Everything up to the last "." (the whole name when there is none).
std::string Stem(const std::string& name) {
  const size_t dot = name.rfind('.');
  // A leading dot does not count, so ".notice" stays whole, while "setup.exe" gives "setup".
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

}  // namespace

std::string ReadFeedFile(const std::string& path, const std::string& what) {
  const size_t limit = kMaxFeedFile;
  // O_NONBLOCK keeps the open of a FIFO from blocking before fstat rejects anything that is not a
  // regular file.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0) {
    const int e = errno;
    if (fd >= 0) ::close(fd);
    throw BuildError("cannot read " + what + " " + path + ": " + std::strerror(e));
  }
  std::string text;
  if (!S_ISREG(st.st_mode) || static_cast<uint64_t>(st.st_size) > limit) {
    ::close(fd);
    throw BuildError("cannot read " + what + " " + path + ": " +
                     (S_ISREG(st.st_mode) ? "larger than " + std::to_string(limit) + " bytes" : "not a regular file"));
  }
  char buffer[1 << 16];
  ssize_t n;
  // The size was checked before reading; a file that grows past the limit while being read is
  // refused below.
  while ((n = ::read(fd, buffer, sizeof buffer)) > 0 && text.size() <= limit)
    text.append(buffer, static_cast<size_t>(n));
  const int e = errno;
  ::close(fd);
  if (n < 0) throw BuildError("cannot read " + what + " " + path + ": " + std::strerror(e));
  if (text.size() > limit) throw BuildError("cannot read " + what + " " + path + ": it grew while it was read");
  return text;
}

namespace {

struct PreviousFeed {
  int64_t version = 0, stamp = 0;
};

// VersionNew must be present and numeric. Stamp is optional, leaving 0 when absent.
PreviousFeed ReadPreviousFeed(const std::string& path) {
  const IniFile ini(ReadFeedFile(path, "previous feed"));
  PreviousFeed previous;
  std::string text;
  if (!ini.Get("NewSetup", "VersionNew", text) || !stub::ParseInt64(text, previous.version))
    throw BuildError("the previous feed " + path + " holds no VersionNew in [NewSetup]: is it an update-info file?");
  if (ini.Get("NewSetup", "Stamp", text) && !stub::ParseInt64(text, previous.stamp))
    throw BuildError("the previous feed " + path + " holds the Stamp \"" + text + "\", which is no number");
  return previous;
}

uint64_t FileSize(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) throw BuildError("cannot read " + path + ": " + std::strerror(errno));
  return static_cast<uint64_t>(st.st_size);
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// Writes bytes to a fresh file beside path and renames it over path.
void ReplaceFile(const std::string& path, const std::string& bytes) {
  std::string temp = path + ".XXXXXX";
  // mkstemp creates the file with mode 0600. The umask is read by setting it and setting it back,
  // so fchmod can give the usual 0666 minus the umask.
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) throw BuildError("cannot write " + path + ": " + std::strerror(errno));
  const mode_t mask = ::umask(0);
  ::umask(mask);
  bool ok = ::fchmod(fd, 0666 & ~mask) == 0;
  for (size_t done = 0; ok && done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    ok = n > 0;
    if (ok) done += static_cast<size_t>(n);
  }
  // fsync runs before the rename so the name never points at unwritten data. errno is saved before
  // close can change it.
  ok = ok && ::fsync(fd) == 0;
  const int e = errno;
  ok = ::close(fd) == 0 && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    // Reports rename's error when writing succeeded, otherwise the saved write error; the
    // temporary file is removed either way.
    const int why = ok ? errno : e;
    ::unlink(temp.c_str());
    throw BuildError("cannot write " + path + ": " + std::strerror(why));
  }
}

class IniWriter {
 public:
  // Sections after the first are preceded by a blank line; all lines end in CRLF.
  void Section(const char* name) { text_ += std::string(text_.empty() ? "" : "\r\n") + "[" + name + "]\r\n"; }
  void Key(const char* key, const std::string& value) { text_ += std::string(key) + "=" + value + "\r\n"; }
  const std::string& Text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace

// Output is the prefix, the key byte, then each byte XORed with (i%256+1) plus or minus k in turn,
// keeping the low 8 bits. With k=5, byte 0 uses 6 and byte 1 uses 2-5=-3, i.e. 0xFD.
std::string ScrambleNotice(const std::string& plain, uint8_t k) {
  // The descrambling is an XOR with a key sequence, so scrambling is the same XOR.
  std::string out = std::string(stub::kScrambledNoticePrefix) + static_cast<char>(k);
  int sign = 1;
  for (size_t i = 0; i < plain.size(); ++i) {
    const int key = static_cast<int>((i % 256) + 1) + sign * k;
    out += static_cast<char>(static_cast<unsigned char>(plain[i]) ^ static_cast<unsigned char>(key & 0xFF));
    sign = -sign;
  }
  return out;
}

FeedFiles MakeFeed(const FeedOptions& o, int64_t now) {
  FeedFiles f;
  Refuse("--url", FeedUrlProblem(o.url));
  Refuse("--url", FeedValueProblem(o.url));

  stub::TGFileInfo package;
  // Fills package from the offered file; its token and the agent's own file names are used below.
  Refuse("", OfferedPackageProblem(o.package, package));
  const std::string feedName = BaseName(o.out);
  Refuse("--out", FeedNameProblem(feedName, package));
  const std::vector<std::string> own = AgentOwnFiles(package, feedName);
  // The update name defaults to the package's base name and must not clash with the agent's own
  // files.
  f.updateName = o.updateName.empty() ? BaseName(o.package) : o.updateName;
  Refuse(o.updateName.empty() ? "the package's name" : "--name", FeedFileNameProblem(f.updateName, own));
  f.updateSize = FileSize(o.package);

  f.version = o.version;
  Refuse("--version", FeedVersionProblem(f.version));
  PreviousFeed previous;
  if (!o.previous.empty()) {
    previous = ReadPreviousFeed(o.previous);
    if (f.version <= previous.version)
      throw BuildError("--version " + std::to_string(f.version) + " is not above the previous feed's VersionNew " +
                       std::to_string(previous.version) + ": agents that took that one would never take this one");
  }
  // An explicit stamp must be above the previous one. The clock's stamp is in minutes and is
  // raised when needed: a previous 28000000 with now/60 = 27999990 gives 28000001.
  if (o.hasStamp) {
    f.stamp = o.stamp;
    if (!o.previous.empty() && f.stamp <= previous.stamp)
      throw BuildError("--stamp " + std::to_string(f.stamp) + " is not above the previous feed's Stamp " +
                       std::to_string(previous.stamp) + ": agents that handled that one might take this one for it");
  } else {
    f.stamp = now / kSecondsPerMinute;
    if (!o.previous.empty() && f.stamp <= previous.stamp) f.stamp = previous.stamp + 1;
  }
  Refuse(o.hasStamp ? "--stamp" : "the stamp from the clock,", FeedStampProblem(f.stamp));
  Refuse("--valid-versions", ValidVersionsProblem(o.validVersions, f.version));
  const struct {
    const char* option;
    const std::string& value;
  } texts[] = {
      {"--name", f.updateName},      {"--program-name", o.programName}, {"--running-process", o.runningProcess},
      {"--inform-url", o.informUrl}, {"--notice-name", o.noticeName},   {"--valid-versions", o.validVersions}};
  // Every free text that lands in the ini goes through FeedValueProblem, and the error quotes the
  // offending value.
  for (const auto& t : texts) Refuse(std::string(t.option) + " \"" + t.value + "\"", FeedValueProblem(t.value));

  IniWriter ini;
  ini.Section("NewSetup");
  ini.Key("DownloadURL_UPDATE", o.url);
  ini.Key("NameOfUpdateFile", f.updateName);
  ini.Key("SizeOfUpdateFile", std::to_string(f.updateSize));
  // These keys are always written, as "1" or "0".
  for (const char* key :
       {"RequestConfirmationBeforeDownload", "RequestConfirmationBeforeDownloadForce",
        "RequestConfirmationBeforeInstall", "RequestConfirmationBeforeInstallForce", "BackgroundUpdate"})
    ini.Key(key, Flag(o.on.count(key)));
  if (!o.shutdown.empty()) ini.Key("ShutDownMethod", ShutDownMethodText(o.shutdown));
  for (const char* key : {"RestartProcess", "InformFinish"}) ini.Key(key, Flag(o.on.count(key)));
  if (!o.runningProcess.empty()) ini.Key("RunningProcess", o.runningProcess);
  if (!o.programName.empty()) ini.Key("ProgramName", o.programName);
  ini.Key("VersionNew", std::to_string(f.version));
  ini.Key("Stamp", std::to_string(f.stamp));
  if (!o.validVersions.empty()) ini.Key("ValidVersions", o.validVersions);
  for (const char* key : {"RemoveStartUpShortcut", "RemoveCheckForNewUpdateShortcut"})
    ini.Key(key, Flag(o.on.count(key)));
  ini.Section("General");
  // AutoInform is 1 exactly when a notice is published.
  ini.Key("AutoInform", o.notice.empty() ? "0" : "1");

  if (!o.notice.empty()) {
    Refuse("--inform-url", FeedUrlProblem(o.informUrl));
    f.noticeName = o.noticeName.empty() ? Stem(f.updateName) + ".notice" : o.noticeName;
    Refuse(o.noticeName.empty() ? "the notice's name" : "--notice-name",
           NoticeNameProblem(f.noticeName, f.updateName, own));
    const std::string given = ReadFeedFile(o.notice, "notice");
    // A notice already carrying the scramble prefix is taken as finished.
    if (given.compare(0, std::strlen(stub::kScrambledNoticePrefix), stub::kScrambledNoticePrefix) == 0) {
      // A finished notice is published as it is, once its token is the package's.
      Refuse("--notice " + o.notice + ":", NoticeTokenProblem(given, package));
      f.notice = given;
    } else {
      if (stub::TrimBlanks(given).empty()) throw BuildError("--notice " + o.notice + " holds no text to show");
      if (given.find('\0') != std::string::npos)
        throw BuildError("--notice " + o.notice + " holds a NUL byte, which ends the text the agent shows");
      // A plain notice is wrapped with the head, the package token, the version and the stamp. The
      // scramble key is the low byte of the InputDigest of that text, so the same inputs give the
      // same bytes.
      const std::string plain = std::string(kNoticeHead) + "|" + package.Token(false) + "|" +
                                std::to_string(f.version) + "|" + std::to_string(f.stamp) + "|" + given;
      f.notice = ScrambleNotice(plain, static_cast<uint8_t>(InputDigest().Add(plain).Value() & 0xFF));
    }
    ini.Section("AutoInform");
    ini.Key("DownloadURL_INFORM", o.informUrl);
    ini.Key("NameOfInformFile", f.noticeName);
    // The size announced is that of the scrambled bytes actually written.
    ini.Key("SizeOfInformFile", std::to_string(f.notice.size()));
    // Width and height are written only when nonzero.
    if (o.noticeWidth) ini.Key("AutoInformW", std::to_string(o.noticeWidth));
    if (o.noticeHeight) ini.Key("AutoInformH", std::to_string(o.noticeHeight));
  }
  f.info = ini.Text();
  return f;
}

// The notice goes into the same folder as the feed, since the feed names it by file name only.
void WriteFeed(const FeedFiles& f, const std::string& out) {
  // The notice first: a feed never names a notice that is not there yet.
  if (!f.noticeName.empty()) ReplaceFile(FolderOf(out) + f.noticeName, f.notice);
  ReplaceFile(out, f.info);
}

// Failures throw BuildError, so a return always means both files were written; the result is
// always 0.
int RunFeed(const FeedOptions& options, int64_t now, std::ostream& out) {
  const FeedFiles f = MakeFeed(options, now);
  WriteFeed(f, options.out);
  out << "wrote " << options.out << ": version " << f.version << ", stamp " << f.stamp << ", " << f.updateName << " ("
      << f.updateSize << " bytes) from " << options.url << "\n";
  if (!f.noticeName.empty())
    out << "wrote " << FolderOf(options.out) + f.noticeName << ": the notice the agents show instead ("
        << f.notice.size() << " bytes)\n";
  return 0;
}

}  // namespace pkgbuild
