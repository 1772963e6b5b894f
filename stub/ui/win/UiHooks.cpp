/*
 * Gives the main flow a window look taken from the language data of the stub's own package.
 * SetUpUserInterface points the language lookup at that package and returns one look object that
 * lasts as long as the process.
 */
#include "ui/win/UiHooks.h"

#include "core/win/MainWindow.h"
#include "core/win/StubStartup.h"
#include "ui/LanguageStrings.h"
#include "ui/win/LanguageWin.h"
#include "ui/win/MsgBox.h"
#include "ui/win/ProgressWin.h"
#include "ui/LanguageKeys.h"

namespace stub {

namespace {

class LanguageLook : public WindowLookPart {
 public:
  std::string Title() override { return LangText(lang::kMainWindowTitle); }
  int Charset() override { return LangCharset(); }
  // Also attaches the progress bars, whose handles are read from the main window as it is at this
  // call.
  void SetMessageBoxFont() override {
    MsgBoxSetFont(LangFontName(), LangFontSize(), LangCharset());
    const MainWindowHandles& w = MainWindow();
    ProgressUseBars(w.progressBar, w.activityBar);
  }
};

}  // namespace

WindowLookPart& SetUpUserInterface() {
  LangSetupFromPlatform([] { return OwnPackage().LanguageBlock(); });
  static LanguageLook look;
  return look;
}

}  // namespace stub
