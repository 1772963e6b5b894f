#pragma once
// A made-up machine for the update agent's tests: files in memory (the settings files are
// read and written through them like ini files), a web server, running programs, and a
// record of every dialog, post, transfer, start and package run the agent asks for.
//
// The agent lives in C:\App\ as "X_AppUpdate.exe"; its package says: update address
// "http://updates.test/app", update-info file "app.info", agent name "AppUpdate.exe".
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "FakeHostSystem.h"
#include "IniText.h"
#include "format/TokenUnscramble.h"
#include "update/AgentPlatform.h"
#include "update/DownloadRules.h"
#include "update/UpdateAgent.h"
#include "util/AsciiText.h"

namespace fake {

inline const char* kAppFolder = "C:\\App\\";
inline const char* kInfoFile = "C:\\App\\app.info";
inline const char* kOriginalFile = "C:\\App\\app.original";
inline const char* kServer = "http://updates.test/app";
inline const char* kProduct = "C:\\App\\product.exe";
constexpr std::uintptr_t kOwnWindow = 0x1234;

// A program the agent may have to end.
struct Program {
  bool running = true;
  bool endsOnClose = true;  // its main window honours WM_CLOSE
  bool endsOnQuit = true;
  bool hasWindow = true;
};

class AgentWorld : public Machine, public stub::AgentPlatform {
 public:
  std::map<std::string, std::string> files;        // by upper-cased path
  std::map<std::string, std::string> web;          // URL -> body (absent: no such file)
  std::map<std::string, std::int64_t> webSizes;    // URL -> size that differs from the body's
  std::map<std::string, std::uint64_t> webLimits;  // URL -> the limit the agent gave its transfer
  std::vector<std::string> wholeReads;             // files read whole (ReadFile), in order
  std::vector<std::string> headReads;              // files of which only the head was read
  std::map<std::string, Program> programs;         // by upper-cased path
  std::map<std::string, std::string> environment;
  std::vector<std::string> events;                   // what the agent asked for, in order
  std::deque<bool> answers;                          // Confirm results (default Yes)
  std::function<void(const stub::AgentBox&)> onBox;  // runs while a box is open (the user, nested ticks)
  bool internet = true;
  bool transferEndsShort = false;  // a download to a file stops early (no error, no target)
  bool transferIsAborted = false;  // the user closes the window during a download
  bool packageRunSucceeds = true;
  bool showNotice = true;
  std::uint32_t ticks = 100000;
  std::string ownToken = pkg::TokenScramble("secret-1");
  // Authenticode signatures by file content (the signature travels with the bytes); a
  // content without an entry is unsigned. Every path whose signature was read, in order.
  std::map<std::string, stub::AuthenticodeFindings> signatures;
  std::vector<std::string> signatureReads;

  AgentWorld() { ownPath = "C:\\App\\X_AppUpdate.exe"; }

  // ---- test helpers
  void SetFile(const std::string& path, const std::string& text) { files[stub::AsciiUpper(path)] = text; }
  bool HasFile(const std::string& path) const { return files.count(stub::AsciiUpper(path)) > 0; }
  std::string File(const std::string& path) const {
    const auto it = files.find(stub::AsciiUpper(path));
    return it == files.end() ? std::string() : it->second;
  }
  std::string Ini(const std::string& path, const std::string& section, const std::string& key) const {
    return IniRead(File(path), section, key, "");
  }
  // A package file's content as this machine reads it: "PKG:" + scrambled token, a line
  // end and the files (a kilobyte).
  static std::string PackageWithToken(const std::string& token) {
    return "PKG:" + token + "\n" + std::string(1024, 'f');
  }
  // The per-user test-mode values, dated on this machine's day (05-MAR-2024).
  void SetTestMode(bool on, const std::string& url) {
    SetRegistry(stub::kTestModeRegistryKey, "TestMode", on ? "1" : "0");
    SetRegistry(stub::kTestModeRegistryKey, "TestModeDate", "05-MAR-2024");
    SetRegistry(stub::kTestModeRegistryKey, "TestModeURL", url);
  }
  std::vector<std::string> EventsStartingWith(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& e : events)
      if (e.compare(0, prefix.size(), prefix) == 0) out.push_back(e);
    return out;
  }
  unsigned WaitedMs() const {
    unsigned sum = 0;
    for (const std::string& e : events)
      if (e.compare(0, 5, "wait ") == 0) sum += static_cast<unsigned>(std::stoul(e.substr(5)));
    return sum;
  }

  // ---- profile files live in the file map
  std::string ReadProfileText(const std::string& file, const std::string& section, const std::string& key,
                              const std::string& def) override {
    return IniRead(File(file), section, key, def);
  }
  bool WriteProfileText(const std::string& file, const std::string& section, const std::string& key,
                        const std::string& value) override {
    SetFile(file, IniWrite(File(file), section, key, value));
    return true;
  }

  // ---- AgentPlatform
  std::uint32_t TickCountMs() override { return ticks; }
  void Wait(unsigned ms) override {
    ticks += ms;
    events.push_back("wait " + std::to_string(ms));
  }
  std::uintptr_t OwnWindow() override { return kOwnWindow; }
  void ShowOwnWindow(bool shown) override { events.push_back(shown ? "show window" : "hide window"); }
  void PostQuit() override { events.push_back("quit"); }
  void DestroyOwnWindow() override { events.push_back("destroy window"); }
  void Post(std::uintptr_t window, unsigned message, std::uintptr_t wParam, std::intptr_t lParam) override {
    events.push_back("post " + std::to_string(window) + " " + std::to_string(message) + " " + std::to_string(wParam) +
                     " " + std::to_string(lParam));
  }
  void SetBoxFont(const std::string& face, int size, int charset) override {
    font = face + "/" + std::to_string(size) + "/" + std::to_string(charset);
  }
  bool Confirm(const stub::AgentBox& box) override {
    events.push_back(BoxEvent("confirm", box));
    if (onBox) onBox(box);
    if (answers.empty()) return true;
    const bool answer = answers.front();
    answers.pop_front();
    return answer;
  }
  void Attention(const stub::AgentBox& box) override {
    events.push_back(BoxEvent("attention", box));
    if (onBox) onBox(box);
  }
  void Error(const stub::AgentBox& box) override {
    events.push_back(BoxEvent("error", box));
    if (onBox) onBox(box);
  }
  bool ShowNotice(const stub::AgentNoticeWindow& n) override {
    events.push_back("notice " + n.caption + "|" + n.buttonLabel + "|" + std::to_string(n.width) + "x" +
                     std::to_string(n.height) + "|" + n.link + "|" + n.text);
    // As the viewer: no text and no link shows nothing.
    return showNotice && !(n.text.empty() && stub::TrimBlanks(n.link).empty());
  }
  void SetProgressLabel(const std::string& text, const std::string&, int, int) override {
    events.push_back("label " + text);
  }
  void Progress(int mode, int maximum) override {
    events.push_back("progress " + std::to_string(mode) + " " + std::to_string(maximum));
  }
  bool InternetConnected(std::string& reason) override {
    reason = internet ? "" : "no network";
    return internet;
  }
  std::int64_t HttpFileSize(const std::string& url) override {
    events.push_back("size " + url);
    if (webSizes.count(url)) return webSizes[url];
    const auto it = web.find(url);
    return it == web.end() ? -1 : static_cast<std::int64_t>(it->second.size());
  }
  stub::AgentTransfer HttpDownload(bool withOwner, const std::string& url, const std::string& target,
                                   std::uint64_t maxBytes) override {
    events.push_back("get " + url + (target.empty() ? "" : " -> " + target) + (withOwner ? " (owner)" : ""));
    webLimits[url] = maxBytes;
    stub::AgentTransfer t;
    const auto it = web.find(url);
    if (it != web.end() && it->second.size() > maxBytes) {
      t.error = stub::TooLargeText(stub::DownloadDisplayName(url), maxBytes);
    } else if (transferIsAborted) {
      aborted = true;
      t.error = "Download Aborted";
    } else if (transferEndsShort && !target.empty()) {
      SetFile(target + ".123", it == web.end() ? "" : it->second.substr(0, 3));
    } else if (it == web.end()) {
      t.error = url + " --- File Not Found !";
    } else if (target.empty()) {
      t.body = it->second;
    } else {
      SetFile(target, it->second);
      t.targetWritten = true;
    }
    return t;
  }
  void ClearDownloadAbort() override { aborted = false; }
  bool DownloadAborted() override { return aborted; }
  bool FileExists(const std::string& path) override { return HasFile(path); }
  std::int64_t FileSize(const std::string& path) override { return static_cast<std::int64_t>(File(path).size()); }
  bool ReadFile(const std::string& path, std::string& data, std::uint64_t maxBytes) override {
    wholeReads.push_back(path);
    data = File(path);
    if (HasFile(path) && data.size() <= maxBytes) return true;
    data.clear();
    return false;
  }
  std::string ReadFileHead(const std::string& path, std::size_t bytes) override {
    headReads.push_back(path);
    return File(path).substr(0, bytes);
  }
  bool WriteFile(const std::string& path, const std::string& data) override {
    SetFile(path, data);
    return true;
  }
  bool CopyFileContent(const std::string& from, const std::string& to) override {
    events.push_back("copy " + from + " -> " + to);
    if (!HasFile(from)) return false;
    SetFile(to, File(from));
    return true;
  }
  bool MoveIntoPlace(const std::string& from, const std::string& to) override {
    events.push_back("move " + from + " -> " + to);
    if (!HasFile(from)) return false;
    const std::string content = File(from);
    files.erase(stub::AsciiUpper(from));
    SetFile(to, content);
    return true;
  }
  void RemoveFile(const std::string& path) override {
    if (files.erase(stub::AsciiUpper(path))) events.push_back("delete " + path);
  }
  bool PackageToken(const std::string& path, std::string& token) override {
    const std::string content = File(path);
    if (content.compare(0, 4, "PKG:") != 0) return false;
    token = content.substr(4, content.find('\n') - 4);
    return true;
  }
  stub::AuthenticodeFindings ReadAuthenticode(const std::string& path) override {
    signatureReads.push_back(path);
    const auto it = signatures.find(File(path));
    return it == signatures.end() ? stub::AuthenticodeFindings() : it->second;
  }
  bool IsProcessRunning(const std::string& program) override {
    const auto it = programs.find(stub::AsciiUpper(stub::TrimBlanks(program)));
    return it != programs.end() && it->second.running;
  }
  bool PostToMainWindow(const std::string& program, unsigned message, std::uintptr_t wParam,
                        std::intptr_t lParam) override {
    events.push_back("post to " + program + " " + std::to_string(message) + " " + std::to_string(wParam) + " " +
                     std::to_string(lParam));
    const auto it = programs.find(stub::AsciiUpper(program));
    if (it == programs.end() || !it->second.running || !it->second.hasWindow) return false;
    if ((message == 0x10 && it->second.endsOnClose) || (message == 0x12 && it->second.endsOnQuit))
      it->second.running = false;
    return true;
  }
  bool TerminateProgram(const std::string& program) override {
    events.push_back("terminate " + program);
    const auto it = programs.find(stub::AsciiUpper(program));
    if (it == programs.end() || !it->second.running) return false;
    it->second.running = false;
    return true;
  }
  bool Start(const std::string& commandLine, bool shown) override {
    events.push_back(std::string(shown ? "start " : "start hidden ") + commandLine);
    return true;
  }
  bool RunPackage(const std::string& packagePath, const std::string& agentName, bool foreground,
                  const std::string& extraText) override {
    events.push_back("run " + packagePath + " | " + agentName + " | " + (foreground ? "shown" : "hidden") + " | " +
                     extraText);
    return packageRunSucceeds;
  }
  std::string EnvironmentText(const std::string& name) override {
    const auto it = environment.find(name);
    return it == environment.end() ? std::string() : it->second;
  }

  std::string font;
  bool aborted = false;

 private:
  static std::string BoxEvent(const char* kind, const stub::AgentBox& box) {
    return std::string(kind) + " " + std::to_string(static_cast<int>(box.ownerMode)) + " " + box.caption + ": " +
           box.text;
  }
};

// The agent of these tests over a world, with its settings and variables.
struct AgentRig {
  AgentWorld world;
  stub::UpdateSettings settings{world, kAppFolder, "app.info", "app.original"};
  stub::PathVariables variables{world};
  std::unique_ptr<stub::UpdateAgent> agent;

  AgentRig() {
    stub::AgentIdentity identity;
    identity.programFolder = kAppFolder;
    identity.updateAddress = kServer;
    identity.infoFileName = "app.info";
    identity.agentFileName = "AppUpdate.exe";
    identity.token = world.ownToken;
    identity.programFileName = "X_AppUpdate.exe";
    agent = std::make_unique<stub::UpdateAgent>(world, settings, variables, identity);
  }

  // Version 4 (stamp 1) of "Product" installed in C:\App and running; the server offers
  // version 5 (stamp 2) as update.exe carrying the agent's token, to be installed after
  // ending the program with WM_CLOSE and restarting it. newSetup: lines that come first
  // in [NewSetup] (the first of two equal keys counts); more: further sections.
  void OfferUpdate(const std::string& newSetup = "", const std::string& more = "") {
    world.SetFile(kOriginalFile,
                  "[OriginalSetup]\r\nVersionOriginal=4\r\nStamp=1\r\nProgramName=Old Product\r\n"
                  "[Directories]\r\nTargetDir=C:\\App\r\n");
    const std::string package = AgentWorld::PackageWithToken(world.ownToken);
    world.web[std::string(kServer) + "/update.exe"] = package;
    world.web[std::string(kServer) + "/app.info"] =
        "[NewSetup]\r\n" + newSetup + "DownloadURL_UPDATE=" + kServer +
        "\r\nNameOfUpdateFile=update.exe\r\nSizeOfUpdateFile=" + std::to_string(package.size()) +
        "\r\nShutDownMethod=Using WM_CLOSE\r\nRestartProcess=1\r\nRunningProcess=<InstallDir>product.exe\r\n"
        "ProgramName=Product\r\nVersionNew=5\r\nStamp=2\r\n" +
        more;
    world.programs[stub::AsciiUpper(kProduct)] = Program{};
  }
  std::string Original(const std::string& key) const { return world.Ini(kOriginalFile, "OriginalSetup", key); }
};

}  // namespace fake
