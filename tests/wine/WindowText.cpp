// Prints the texts of another program's window: for every visible top-level window whose
// title is the argument, one line "window <title>" and one line "child <class> <text>"
// per child window (line breaks in a text written as "\n"). Exit code 1 when there is no
// such window.
//
//   windowtext.exe TITLE
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::string TextOf(HWND window) {
  // WM_GETTEXT reaches controls of other processes too (GetWindowText does not).
  const LRESULT length = SendMessageA(window, WM_GETTEXTLENGTH, 0, 0);
  std::vector<char> buffer(static_cast<std::size_t>(length > 0 ? length : 0) + 1);
  SendMessageA(window, WM_GETTEXT, buffer.size(), reinterpret_cast<LPARAM>(buffer.data()));
  std::string text;
  for (const char* p = buffer.data(); *p; ++p) {
    if (*p == '\r') continue;
    text += *p == '\n' ? std::string("\\n") : std::string(1, *p);
  }
  return text;
}

BOOL CALLBACK PrintChild(HWND child, LPARAM) {
  char cls[256] = {};
  GetClassNameA(child, cls, sizeof cls);
  std::printf("child %s %s\n", cls, TextOf(child).c_str());
  return TRUE;
}

BOOL CALLBACK FindTitle(HWND window, LPARAM param) {
  auto* state = reinterpret_cast<std::pair<std::string, int>*>(param);
  if (!IsWindowVisible(window) || TextOf(window) != state->first) return TRUE;
  std::printf("window %s\n", state->first.c_str());
  EnumChildWindows(window, PrintChild, 0);
  ++state->second;
  return TRUE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: windowtext.exe TITLE\n");
    return 2;
  }
  std::pair<std::string, int> state(argv[1], 0);
  EnumWindows(FindTitle, reinterpret_cast<LPARAM>(&state));
  std::fflush(stdout);
  return state.second > 0 ? 0 : 1;
}
