// The parts the stub's start-up and main window hand work to. The program entry
// (core/win/WinMain.cpp) makes them and passes them to RunStub, which hands them to the
// main window. A part left out (null) is not present in the program; the main flow then
// does the documented minimum (for the timer: stop the timer and end the message loop).
//
// Window handles travel as std::uintptr_t so that this header stays free of windows.h.
#pragma once
#include <cstdint>
#include <string>

namespace stub {

// The plain stub's run of its package.
class PlainRunPart {
 public:
  virtual ~PlainRunPart() = default;
  // The timer step of a plain stub (runs the package once; ends the message loop itself).
  virtual void RunPlainPackage(std::uintptr_t mainWindow) = 0;
};

// The automatic-update agent inside the stub.
class AgentPart {
 public:
  virtual ~AgentPart() = default;
  // The timer step of an agent (one tick per second).
  virtual void Tick(std::uintptr_t mainWindow) = 0;
  // Messages 0x463, 0x464 and 0x465 sent to the main window; the result of 0x465 is the
  // window procedure's result.
  virtual std::intptr_t Control(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) = 0;
  // "/SleepX=" n >= 0: the agent's initial delay counter becomes -n.
  virtual void SetTickCount(std::int64_t initialTickCount) = 0;
  // The running agent's test-mode check before its window runs.
  virtual void TestModeCheck() = 0;
  // Notification of the agent's registered target window (code, value).
  virtual void NotifyTarget(int code, int value) = 0;
};

// The update settings' "/TRANSIENTx=" hand-over.
class TransientSettingsPart {
 public:
  virtual ~TransientSettingsPart() = default;
  virtual void Apply(const std::string& value) = 0;
};

// The HTTP connection the transfers share.
class HttpConnectionPart {
 public:
  virtual ~HttpConnectionPart() = default;
  // Closes it after the message loop.
  virtual void Close() = 0;
};

// The language entry's say in how the main window looks.
class WindowLookPart {
 public:
  virtual ~WindowLookPart() = default;
  virtual std::string Title() = 0;
  // Character set of the language entry (177 and 178 lay the window out right-to-left).
  virtual int Charset() = 0;
  // Sets the message-box font (after the main window exists).
  virtual void SetMessageBoxFont() = 0;
};

struct MainFlowParts {
  PlainRunPart* plainRun = nullptr;
  AgentPart* agent = nullptr;
  TransientSettingsPart* transientSettings = nullptr;
  HttpConnectionPart* http = nullptr;
  WindowLookPart* look = nullptr;  // none: the built-in title, left-to-right
};

// Built-in default of the main window title (language key "s0").
inline const char* kDefaultMainWindowTitle = "Brisel Installation Suite";

}  // namespace stub
