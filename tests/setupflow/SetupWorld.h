#pragma once
// A made-up machine for the setup runs' tests: drives, folders and files by name, a web
// server, the extraction and the engine as scripted outcomes, and a record of every
// effect the run asks for, the trace lines among them, in order.
//
// The stub is C:\Stub\setup.exe; its working folder is C:\Temp\SETUP_1 and the temporary
// folder C:\Temp\.
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/SetupFlow.h"
#include "core/SetupPlatform.h"
#include "ui/LanguageStrings.h"
#include "util/DebugLog.h"

namespace fake {

inline const char* kStub = "C:\\Stub\\setup.exe";
inline const char* kWorkingFolder = "C:\\Temp\\SETUP_1";
inline const char* kTemp = "C:\\Temp\\";
constexpr double kMegabyte = 1024.0 * 1024.0;

// What the made-up extraction does with a package.
struct Extraction {
  stub::ExtractionResult result;
  std::string errorText;  // reported through the run while extracting (e.g. a file that cannot be saved)
};

struct Package {
  stub::SetupPackageFlags flags;
  double required = 10 * kMegabyte;
  std::string downloadToken = "secret";
  stub::AuthenticodeFindings signature;
  std::string head = "package";  // the first bytes
  Extraction extraction;
};

class SetupWorld : public stub::SetupPlatform {
 public:
  std::vector<std::string> events;          // what the run asked for, in order
  std::vector<std::string> questions;       // texts of the Yes/No boxes
  std::vector<std::string> errorBoxes;      // texts of the error boxes
  std::deque<bool> answers;                 // Confirm results (default Yes)
  std::map<std::string, double> freeSpace;  // by folder or drive root; default 1 GB
  std::set<std::string> folders{"C:\\Temp", kWorkingFolder};
  std::set<std::string> fixedDrives{"C:\\"};
  std::set<std::string> files;
  std::map<std::string, Package> packages;  // by path, for files that are packages
  std::map<std::string, std::string> web;   // URL -> name of the package it serves
  std::string transferError;                // the transfer fails with this
  bool transferEndsShort = false;           // ends early without an error
  bool internet = true;
  stub::EngineRun engine{true, true, 0, std::string()};
  bool exitCodeSet = false;
  std::uint32_t exitCode = 0;
  bool forcePrompt = false;

  SetupWorld() {
    current_ = this;
    stub::SetTraceSink(Sink);
    stub::SetDebugLogIds(nullptr, 500);
  }
  ~SetupWorld() override {
    stub::SetTraceSink(nullptr);
    current_ = nullptr;
  }
  SetupWorld(const SetupWorld&) = delete;
  SetupWorld& operator=(const SetupWorld&) = delete;

  // The stub's own package as a plain run sees it.
  static stub::SetupContext PlainContext(bool hidden) {
    stub::SetupContext c;
    c.hidden = hidden;
    c.stubPath = kStub;
    c.extraText = "/x";
    c.downloadToken = "secret";
    return c;
  }
  // A stub whose setup file "setup.pkg" comes from http://dl.test/app.
  static stub::SetupContext DownloadContext(bool hidden) {
    stub::SetupContext c = PlainContext(hidden);
    c.downloadPackage = true;
    c.downloadFolder = "http://dl.test/app/";
    c.setupName = "setup.pkg";
    c.setupSize = "3145728";
    return c;
  }

  // ---- SetupPlatform
  std::string Text(const char* key) override { return stub::LangText(key); }
  void SetStatusText(const std::string& text) override { events.push_back("status " + text); }
  void ShowActivityBar() override { events.push_back("show activity bar"); }
  void ShowMainWindow() override { events.push_back("show window"); }
  void Wait(unsigned ms) override {
    if (ms) events.push_back("wait " + std::to_string(ms));
  }
  bool Confirm(const std::string& question) override {
    questions.push_back(question);
    const bool yes = answers.empty() || answers.front();
    if (!answers.empty()) answers.pop_front();
    events.push_back(yes ? "confirm: yes" : "confirm: no");
    return yes;
  }
  void ShowError(const std::string& text) override {
    errorBoxes.push_back(text);
    events.push_back("error box");
  }
  void ResetProgress() override { events.push_back("reset progress"); }
  void SetExitCode(std::uint32_t code) override {
    exitCodeSet = true;
    exitCode = code;
    events.push_back("exit code " + std::to_string(code));
  }

  stub::SetupPackageFlags ReadPackageFlags(const std::string& path) override { return packages[path].flags; }
  double RequiredSpace(const std::string& path, const std::string&) override { return packages[path].required; }
  double FreeSpace(const std::string& folder) override {
    const auto it = freeSpace.find(folder);
    return it == freeSpace.end() ? 1024 * kMegabyte : it->second;
  }
  bool FolderExists(const std::string& folder) override { return folders.count(folder) > 0; }
  bool FixedDrive(const std::string& root) override { return fixedDrives.count(root) > 0; }
  std::uint32_t VaryingNumber() override { return 5; }
  stub::FolderCreation CreateFolderExclusively(const std::string& folder) override {
    if (folders.count(folder)) return stub::FolderCreation::NameTaken;
    folders.insert(folder);
    events.push_back("make folder " + folder);
    return stub::FolderCreation::Created;
  }
  void DeleteTree(const std::string& folder) override {
    folders.erase(folder);
    events.push_back("delete folder " + folder);
  }
  std::string WorkingFolder() override { return kWorkingFolder; }
  void DeleteWorkingFolder() override {
    folders.erase(kWorkingFolder);
    events.push_back("delete working folder");
  }
  bool ForcePrompt() override { return forcePrompt; }

  stub::ExtractionResult Extract(const stub::ExtractionRequest& r, stub::SetupErrorReporter& errors) override {
    events.push_back("extract " + r.packagePath + " -> " + r.folder + (r.unattended ? " unattended" : "") +
                     (r.agentName.empty() ? "" : " agent " + r.agentName) + (r.forcePrompt ? " force prompt" : ""));
    lastRequest = r;
    const Extraction& e = packages[r.packagePath].extraction;
    stub::ExtractionResult result = e.result;
    if (!e.errorText.empty() && !errors.ReportSetupError(e.errorText)) result.stopped = true;
    return result;
  }
  std::uint32_t ThreadId() override { return 77; }
  stub::EngineRun RunEngine(const stub::EngineCommandInputs& in, bool foreground) override {
    events.push_back("engine " + stub::EngineCommandLine(in) + (foreground ? " shown" : " hidden"));
    return engine;
  }

  bool FileExists(const std::string& path) override { return files.count(path) > 0; }
  std::string OwnFolder(bool trailing) override { return trailing ? "C:\\Stub\\" : "C:\\Stub"; }
  std::string TemporaryFolder() override { return kTemp; }
  bool InternetConnected(std::string& reason) override {
    if (!internet) reason = "no route";
    return internet;
  }
  stub::SetupTransfer Download(bool withWindow, const std::string& url, const std::string& target) override {
    events.push_back("download " + url + " -> " + target + (withWindow ? " with window" : ""));
    stub::SetupTransfer t;
    if (!transferError.empty()) {
      t.error = transferError;
    } else if (!transferEndsShort) {
      const auto it = web.find(url);
      if (it == web.end()) {
        t.error = url + " --- HTTP status 404";
      } else {
        files.insert(target);
        packages[target] = packages[it->second];
        t.targetWritten = true;
      }
    }
    return t;
  }
  void RemoveFile(const std::string& path) override {
    files.erase(path);
    events.push_back("remove " + path);
  }
  stub::AuthenticodeFindings ReadAuthenticode(const std::string& path) override {
    events.push_back("read signature " + path);
    return packages[path].signature;
  }
  std::string PageHead(const std::string& path) override { return packages[path].head; }
  std::string PackageDownloadToken(const std::string& path) override {
    const auto it = packages.find(path);
    return it == packages.end() ? std::string() : it->second.downloadToken;
  }
  void WriteStubAgentCopy(const std::string& agentName) override { events.push_back("agent copy " + agentName); }

  stub::ExtractionRequest lastRequest;

 private:
  static void Sink(const char* text, std::size_t length) {
    std::string line(text, length);
    if (!line.empty() && line.back() == '\n') line.pop_back();
    if (current_) current_->events.push_back("trace " + line);
  }
  static inline SetupWorld* current_ = nullptr;
};

// The events that start with one of the prefixes, in order.
inline std::vector<std::string> Only(const std::vector<std::string>& events, const std::vector<std::string>& prefixes) {
  std::vector<std::string> kept;
  for (const std::string& e : events)
    for (const std::string& p : prefixes)
      if (e.compare(0, p.size(), p) == 0) {
        kept.push_back(e);
        break;
      }
  return kept;
}

// An extraction that succeeds and names an engine.
inline Extraction ExtractsEngine() {
  Extraction e;
  e.result.engineEntry = "engine.exe";
  e.result.ok = true;
  return e;
}

}  // namespace fake
