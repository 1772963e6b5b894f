// Test controller of a running update agent (a Windows program of the tests): finds the
// agent's window by its class, registers itself for the notifications, sends commands and
// records, in order, every notification and every command result to a file.
//
//   agentctl.exe AGENT_CLASS ACTION... OUTFILE STOPFILE
//
// Actions, run in order:
//   find:S       wait up to S seconds for the agent's window (the other actions need it)
//   register     post 0x464 with this program's window and its notification message
//   get:N        send 0x465 command N (value 0), record "result N VALUE"
//   set:N=V      send 0x465 command N with value V, record "result N VALUE"
//   stop:N       post 0x463 with N
//   wait:C:V:S   wait up to S seconds until the notification (C, V) has come
//   exit         end at once (otherwise the program runs until STOPFILE appears)
// Lines of OUTFILE: "notify CODE VALUE", "result COMMAND VALUE", "error TEXT". OUTFILE is
// created once the window exists; the program ends after ten minutes at the latest.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr UINT kNotifyMessage = WM_APP + 7;
constexpr UINT kShutDown = 0x463, kLocal = 0x464, kAgent = 0x465;

const char* g_outFile = nullptr;
std::vector<std::pair<long, long>> g_notifications;

void Record(const std::string& line) {
  if (FILE* f = std::fopen(g_outFile, "ab")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

LRESULT CALLBACK ControllerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == kNotifyMessage) {
    g_notifications.emplace_back(static_cast<long>(wParam), static_cast<long>(lParam));
    Record("notify " + std::to_string(static_cast<long>(wParam)) + " " + std::to_string(static_cast<long>(lParam)));
    return 0;
  }
  return DefWindowProcA(window, message, wParam, lParam);
}

void Pump(DWORD ms) {
  const DWORD start = GetTickCount();
  do {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageA(&msg);
    }
    Sleep(10);
  } while (GetTickCount() - start < ms);
}

bool Has(long code, long value) {
  for (const auto& n : g_notifications)
    if (n.first == code && n.second == value) return true;
  return false;
}

std::vector<std::string> Split(const std::string& text, char separator) {
  std::vector<std::string> parts(1);
  for (char c : text) {
    if (c == separator)
      parts.emplace_back();
    else
      parts.back() += c;
  }
  return parts;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc < 4) return 2;
  const char* agentClass = __argv[1];
  g_outFile = __argv[__argc - 2];
  const char* stopFile = __argv[__argc - 1];

  WNDCLASSA wc{};
  wc.lpfnWndProc = ControllerProc;
  wc.hInstance = instance;
  wc.lpszClassName = "KebAgentController";
  RegisterClassA(&wc);
  HWND own = CreateWindowA(wc.lpszClassName, "Agent Controller", WS_OVERLAPPED, 0, 0, 100, 100, nullptr, nullptr,
                           instance, nullptr);
  if (!own) return 3;
  if (FILE* f = std::fopen(g_outFile, "wb")) std::fclose(f);  // ready

  HWND agent = FindWindowA(agentClass, nullptr);
  for (int i = 2; i < __argc - 2; ++i) {
    const std::string action = __argv[i];
    const std::vector<std::string> parts = Split(action, ':');
    if (parts[0] == "find") {
      const DWORD limit = static_cast<DWORD>(std::atoi(parts.size() > 1 ? parts[1].c_str() : "10")) * 1000;
      const DWORD start = GetTickCount();
      while (!(agent = FindWindowA(agentClass, nullptr)) && GetTickCount() - start < limit) Pump(50);
      if (!agent) Record("error no agent window");
    } else if (parts[0] == "exit") {
      return 0;
    } else if (parts[0] == "wait" && parts.size() == 4) {
      const DWORD start = GetTickCount();
      const long code = std::atol(parts[1].c_str()), value = std::atol(parts[2].c_str());
      while (!Has(code, value) && GetTickCount() - start < static_cast<DWORD>(std::atoi(parts[3].c_str())) * 1000)
        Pump(20);
      if (!Has(code, value)) Record("error no notification " + parts[1] + " " + parts[2]);
    } else if (!agent) {
      Record("error no agent window for " + action);
    } else if (parts[0] == "register") {
      PostMessageA(agent, kLocal, reinterpret_cast<WPARAM>(own), kNotifyMessage);
      Pump(200);
    } else if ((parts[0] == "get" || parts[0] == "set") && parts.size() == 2) {
      const std::vector<std::string> nv = Split(parts[1], '=');
      const WPARAM command = static_cast<WPARAM>(std::atol(nv[0].c_str()));
      const LPARAM value = nv.size() > 1 ? static_cast<LPARAM>(std::atol(nv[1].c_str())) : 0;
      DWORD_PTR result = 0;
      if (SendMessageTimeoutA(agent, kAgent, command, value, SMTO_NORMAL, 10000, &result))
        Record("result " + nv[0] + " " + std::to_string(static_cast<long>(result)));
      else
        Record("error no answer to " + action);
    } else if (parts[0] == "stop" && parts.size() == 2) {
      PostMessageA(agent, kShutDown, static_cast<WPARAM>(std::atol(parts[1].c_str())), 0);
    } else {
      Record("error unknown action " + action);
    }
  }

  const DWORD start = GetTickCount();
  while (GetFileAttributesA(stopFile) == INVALID_FILE_ATTRIBUTES && GetTickCount() - start < 600000) Pump(50);
  DestroyWindow(own);
  return 0;
}
