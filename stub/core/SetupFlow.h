// The setup runs of a stub: the plain run of its own package (or of the setup file it
// downloads first), and the package run the update agent shares. They decide the
// extraction folder, ask about the temporary space, judge the extraction, pass the
// engine's exit code on, check the downloaded setup file's publisher and token, say
// which errors are shown or traced, and clean up what they made; every effect goes
// through SetupPlatform.
#pragma once
#include <string>

#include "core/RunPacing.h"
#include "core/SetupPlatform.h"

namespace stub {

// What a run takes from the stub's command line and its own package.
struct SetupContext {
  bool hidden = false;      // "/hide", or the package asks for a hidden run (HiddenRun)
  std::string stubPath;     // full path of the stub's own file
  std::string firstVolume;  // "/SpanDiskFName1=": the package's first volume, when not the stub
  std::string extraText;    // the command line's tail, for the engine
  bool isAgent = false;     // the stub is an automatic-update agent
  bool installAgent = false;
  std::string agentName;  // configuration field 2
  // The download block: whether there is one, its folder (URL or local), the setup
  // file's name and size, and its flags.
  bool downloadPackage = false;
  std::string downloadFolder, setupName, setupSize;
  bool alwaysDownload = false, confirmDownload = false;
  std::string publisher;      // who must have signed the setup file (may be empty)
  std::string downloadToken;  // unscrambled
};

class SetupFlow : public SetupErrorReporter {
 public:
  SetupFlow(SetupPlatform& platform, SetupContext context);

  // The plain stub's run: the setup file that is downloaded first, or the own package
  // (from its first volume); then the working folder goes.
  void RunPlainPackage();

  // Extracts the package into folder (or into an alternative temporary folder when the
  // folder's drive lacks space), starts its engine and waits for it. agentName: write the
  // automatic-update agent copy under this name (may be empty). foreground: ask the user,
  // show the windows and pause between the steps; else run hidden: no questions, no
  // pauses, and an error is traced and ends the run instead of a box. extraText: goes to
  // the engine's command line. True when the engine reported completion.
  bool RunPackage(const std::string& folder, const std::string& packagePath, const std::string& agentName,
                  bool foreground, const std::string& extraText);

  // The agent copy of the stub when the package asks for one, then RunDownloadPackage
  // from the download block's folder, or from the stub's own folder when the setup file
  // lies there and need not be downloaded.
  void RunDownloadPackageOfStub();

  // Finds the setup file in source (a URL folder or a local folder), downloading it to the
  // temporary folder when it is not a local file, checks its publisher and its token
  // against the stub's own and runs it. A downloaded file is removed afterwards.
  void RunDownloadPackage(const std::string& workingFolder, const std::string& source, const std::string& setupName);

  // The stub's exit code says that the setup failed, and the text is shown in an error
  // box in a visible run, or written to the trace in a hidden one, where no box would
  // ever be answered. True when the run may go on.
  bool ReportSetupError(const std::string& text) override;

  // Whether the run in progress is watched by a person (outside every run: yes).
  bool Attended() const { return attended_; }

 private:
  // Sets whether the run is attended for as long as it lives; runs nest.
  class RunMode {
   public:
    RunMode(SetupFlow& flow, bool attended) : flow_(flow), previous_(flow.attended_) { flow.attended_ = attended; }
    ~RunMode() { flow_.attended_ = previous_; }
    RunMode(const RunMode&) = delete;
    RunMode& operator=(const RunMode&) = delete;

   private:
    SetupFlow& flow_;
    bool previous_;
  };

  void PauseFor(Pause point);
  bool TempSpaceOk(const std::string& folder, const std::string& packagePath);
  bool ConfirmTempSpace(const std::string& folder, const std::string& packagePath, bool showNotice);
  std::string MakeAlternativeFolder();
  bool RunEngine(const std::string& extractionFolder, const std::string& engineEntry, const std::string& extraText,
                 bool foreground);
  std::string SignatureRefusal(const std::string& setupFile, const std::string& url);

  SetupPlatform& platform_;
  SetupContext context_;
  bool attended_ = true;
};

}  // namespace stub
