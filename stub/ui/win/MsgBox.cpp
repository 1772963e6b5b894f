// Win32 binding of the message box: window class, rich-text area, buttons, painting and
// the private message loop that applies the keyboard rules before dispatching.
#include "ui/win/MsgBox.h"

#include <richedit.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "ui/ButtonSet.h"
#include "ui/LanguageStrings.h"
#include "ui/MarkupText.h"
#include "ui/MsgBoxGeometry.h"
#include "ui/MsgBoxKeys.h"
#include "ui/win/RichEditLibrary.h"
#include "ui/win/UiPump.h"
#include "util/SelfDelimitedList.h"

namespace stub {

namespace {

// Registered on each ShowBox and unregistered when that box's loop ends.
const char kBoxClass[] = "BMsgBox";
constexpr UINT_PTR kTimeoutTimer = 1;
constexpr int kFirstButtonId = 100;
constexpr int kTextAreaId = 10;

// Changed through MsgBoxSetFont. The size is in points; ShowBox turns it into a pixel height for
// the current screen.
struct FontSetting {
  std::string face = "Tahoma";
  int size = 8;
  int charset = 1;
} g_font;

// One box is open at a time; its state is process-wide.
struct BoxState {
  ButtonSet buttons;
  // One window per button slot, indexed like buttons.slots.
  HWND buttonWindows[3] = {};
  HWND box = nullptr;
  HWND text = nullptr;
  // The window that was active when the box opened. It is disabled while the box runs and enabled
  // and activated again when the box closes.
  HWND remembered = nullptr;
  HFONT font = nullptr;
  HICON icon = nullptr;
  uint32_t style = 0;
  unsigned timeoutMs = 0;
  int result = kResultNone;
  // Id of the registered QueryCancelAutoPlay message; BoxProc answers it with 1.
  UINT queryCancelAutoPlay = 0;
  // Written by EN_REQUESTRESIZE notifications and read by the widening callback in BuildBox.
  SIZE requested{};  // last size the rich-text control asked for
} g_box;

// Measurements and layout of the last box, returned by LastMsgBoxReport. Its box handle is cleared
// when the window is destroyed.
MsgBoxReport g_report;

// Returns -1 when the focus is not on a button, for example when the box window itself has it.
int FocusedSlot() {
  HWND focus = GetFocus();
  for (int s = 0; s < g_box.buttons.count; ++s)
    if (g_box.buttonWindows[s] && g_box.buttonWindows[s] == focus) return s;
  return -1;
}

// Gives the default-button look to the given slot only. An out-of-range slot clears that look
// everywhere and leaves the focus unchanged.
void FocusSlot(int slot) {
  for (int s = 0; s < g_box.buttons.count; ++s)
    SendMessageA(g_box.buttonWindows[s], BM_SETSTYLE, s == slot ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON, TRUE);
  if (slot >= 0 && slot < g_box.buttons.count) SetFocus(g_box.buttonWindows[slot]);
}

// The result is stored before WM_CLOSE is posted, so it is in place when ShowBox's loop finds the
// window gone.
void CloseWith(int result) {
  g_box.result = result;
  PostMessageA(g_box.box, WM_CLOSE, 0, 0);
}

HICON IconForStyle(uint32_t style) {
  // Each of the four icon values picks the matching system icon. Any other value uses the
  // program's "MainIcon" resource, or the generic application icon when that resource is missing.
  switch (style & kStyleIconMask) {
    case 0x10:
      return LoadIconA(nullptr, IDI_HAND);
    case 0x20:
      return LoadIconA(nullptr, IDI_QUESTION);
    case 0x30:
      return LoadIconA(nullptr, IDI_EXCLAMATION);
    case 0x40:
      return LoadIconA(nullptr, IDI_ASTERISK);
    default:
      break;
  }
  HICON own = LoadIconA(GetModuleHandleA(nullptr), "MainIcon");
  return own ? own : LoadIconA(nullptr, IDI_APPLICATION);
}

void Paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT c;
  GetClientRect(window, &c);
  const int ch = c.bottom;
  FillRect(dc, &c, GetSysColorBrush(COLOR_WINDOW));
  HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DDKSHADOW));
  HPEN white = CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
  HGDIOBJ old = SelectObject(dc, dark);
  MoveToEx(dc, 0, ch - 37, nullptr);
  LineTo(dc, c.right, ch - 37);
  SelectObject(dc, white);
  MoveToEx(dc, 0, ch - 36, nullptr);
  LineTo(dc, c.right, ch - 36);
  SelectObject(dc, old);
  DeleteObject(dark);
  DeleteObject(white);
  RECT band{0, ch - 35, c.right, ch};
  FillRect(dc, &band, GetSysColorBrush(COLOR_BTNFACE));
  // The blue band stops at the separator line, above the button strip.
  RECT blue{0, 0, kBandWidth, ch - 37};
  HBRUSH blueBrush = CreateSolidBrush(RGB(0, 78, 152));
  FillRect(dc, &blue, blueBrush);
  DeleteObject(blueBrush);
  if (g_box.icon) DrawIcon(dc, 11, 20, g_box.icon);
  EndPaint(window, &ps);
}

LRESULT CALLBACK BoxProc(HWND window, UINT msg, WPARAM wp, LPARAM lp) {
  // Answering the shell's QueryCancelAutoPlay message with 1 cancels AutoPlay while the box is up.
  if (g_box.queryCancelAutoPlay && msg == g_box.queryCancelAutoPlay) return 1;
  switch (msg) {
    case WM_CREATE:
      // The timer is armed only for a nonzero timeout. When it expires, the box closes with slot
      // 0's result, the leftmost button, or with no result if there are no buttons.
      if (g_box.timeoutMs > 0) SetTimer(window, kTimeoutTimer, g_box.timeoutMs, nullptr);
      return 0;
    case WM_TIMER:
      if (wp == kTimeoutTimer) {
        KillTimer(window, kTimeoutTimer);
        CloseWith(g_box.buttons.count > 0 ? g_box.buttons.slots[0].result : kResultNone);
      }
      return 0;
    case WM_COMMAND: {
      // Button ids are kFirstButtonId plus the slot, so the subtraction gives the slot. Other ids
      // fall outside 0..count-1 and are ignored.
      const int id = LOWORD(wp) - kFirstButtonId;
      if (HIWORD(wp) == BN_CLICKED && id >= 0 && id < g_box.buttons.count) CloseWith(g_box.buttons.slots[id].result);
      return 0;
    }
    case WM_NOTIFY: {
      const NMHDR* hdr = reinterpret_cast<const NMHDR*>(lp);
      if (hdr && hdr->code == EN_REQUESTRESIZE) {
        const REQRESIZE* rr = reinterpret_cast<const REQRESIZE*>(lp);
        // Only the requested size is kept; the widening callback reads it right after sending
        // EM_REQUESTRESIZE.
        g_box.requested = {rr->rc.right - rr->rc.left, rr->rc.bottom - rr->rc.top};
      }
      return 0;
    }
    case WM_SYSCOMMAND:
      // A greyed Close command stays without effect, whichever way it is invoked.
      if ((wp & 0xFFF0) == SC_CLOSE && (g_box.style & kStyleNoClose)) return 0;
      return DefWindowProcA(window, msg, wp, lp);
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_ERASEBKGND:
      // Paint fills the whole client itself, so a background erase would only be painted over.
      return 1;
    case WM_CLOSE:
      // Give the owner back its input before this window goes, so it is re-activated.
      if (g_box.remembered) {
        EnableWindow(g_box.remembered, TRUE);
        SetActiveWindow(g_box.remembered);
      }
      // The timer is killed so no WM_TIMER reaches a window that is being destroyed.
      KillTimer(window, kTimeoutTimer);
      DestroyWindow(window);
      return 0;
    case WM_DESTROY:
      // The font is shared by the text area and the buttons, so it is deleted only when the box
      // window goes.
      if (g_box.font) DeleteObject(g_box.font);
      g_box.font = nullptr;
      g_report.box = nullptr;
      return 0;
    default:
      return DefWindowProcA(window, msg, wp, lp);
  }
}

// Applies the keyboard rules to a queued message; true when it was handled.
bool PreTranslate(const MSG& msg) {
  // Keys for windows outside the box pass through, so other windows keep their keyboard handling.
  if (msg.hwnd != g_box.box && !IsChild(g_box.box, msg.hwnd)) return false;
  BoxInput input;
  if (msg.message == WM_KEYDOWN) {
    input = {BoxInput::KeyDown, static_cast<int>(msg.wParam)};
  } else if (msg.message == WM_SYSCHAR) {
    // Only the low byte of the character is used for matching.
    input = {BoxInput::AltChar, static_cast<int>(msg.wParam & 0xFF)};
  } else {
    return false;
  }
  BoxAction action = DecideBoxInput(g_box.buttons, FocusedSlot(), input);
  switch (action.kind) {
    case BoxAction::Focus:
      FocusSlot(action.slot);
      return true;
    case BoxAction::Close:
      CloseWith(action.result);
      return true;
    default:
      return false;
  }
}

// Width of one line in the box's font. Tabs advance to the rich-text control's default
// stops (every half inch), so lines with tabs are not measured too narrow.
int LineWidth(HDC dc, const std::string& line) {
  // At 96 pixels per inch, stops fall every 48 pixels.
  const int tabStop = GetDeviceCaps(dc, LOGPIXELSX) / 2;
  int x = 0;
  size_t from = 0;
  while (true) {
    size_t tab = line.find('\t', from);
    std::string part = line.substr(from, tab == std::string::npos ? std::string::npos : tab - from);
    SIZE s{};
    if (!part.empty()) GetTextExtentPoint32A(dc, part.c_str(), static_cast<int>(part.size()), &s);
    x += s.cx;
    if (tab == std::string::npos) break;
    // Jumps to the next stop strictly past x: 30 becomes 48, and 48 becomes 96.
    x = (x / tabStop + 1) * tabStop;
    from = tab + 1;
  }
  return x;
}

void ApplyBold(HWND text, const std::vector<BoldRange>& ranges, int textLength) {
  for (const BoldRange& r : ranges) {
    // Ranges are offsets at the moment they were found; odd nesting can leave them past the end.
    CHARRANGE sel{std::min(r.start, textLength), std::min(r.end, textLength)};
    SendMessageA(text, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&sel));
    CHARFORMATA cf{};
    cf.cbSize = sizeof(cf);
    // Bold is the only effect set, so the mask also clears italic, underline and strikeout on the
    // range.
    cf.dwMask = CFM_BOLD | CFM_ITALIC | CFM_UNDERLINE | CFM_STRIKEOUT;
    cf.dwEffects = CFE_BOLD;
    SendMessageA(text, EM_SETCHARFORMAT, SCF_SELECTION, reinterpret_cast<LPARAM>(&cf));
  }
  CHARRANGE none{0, 0};
  // Collapses the selection to the start so no text stays highlighted.
  SendMessageA(text, EM_EXSETSEL, 0, reinterpret_cast<LPARAM>(&none));
}

void BuildBox(const std::string& markup, bool haveRichText) {
  const MarkupResult converted = ConvertMarkup(markup);
  g_report.boldRanges = static_cast<int>(converted.bold.size());
  g_report.hadTextArea = false;
  HWND box = g_box.box;

  // Measure the text in the box's font.
  HDC dc = GetDC(box);
  // The box font is selected so the metrics match what the controls will show; the old font is put
  // back before the DC is released.
  HGDIOBJ oldFont = SelectObject(dc, g_box.font);
  TEXTMETRICA tm{};
  GetTextMetricsA(dc, &tm);
  const int lineHeight = MsgBoxLineHeight(tm.tmHeight, tm.tmExternalLeading, g_font.face);
  Size2 area = MsgBoxTextAreaSize(converted.text, lineHeight, [&](const std::string& l) { return LineWidth(dc, l); });
  SelectObject(dc, oldFont);
  ReleaseDC(box, dc);

  // Without the rich-text library no text control is created; the box shows only its buttons, and
  // hadTextArea stays false.
  if (haveRichText) {
    DWORD style = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_READONLY;
    DWORD exStyle = 0;
    if (g_box.style & kStyleRightAlign) style |= ES_RIGHT;
    if (g_box.style & kStyleRtlReading) exStyle |= WS_EX_RTLREADING;
    g_box.text = CreateWindowExA(exStyle, "RICHEDIT", "", style, 0, 0, area.cx, area.cy, box,
                                 reinterpret_cast<HMENU>(kTextAreaId), GetModuleHandleA(nullptr), nullptr);
  }
  if (g_box.text) {
    g_report.hadTextArea = true;
    SendMessageA(g_box.text, WM_SETFONT, reinterpret_cast<WPARAM>(g_box.font), FALSE);
    SendMessageA(g_box.text, EM_SETBKGNDCOLOR, 0, GetSysColor(COLOR_WINDOW));
    // Raises the control's text limit so long messages are not cut off.
    SendMessageA(g_box.text, EM_EXLIMITTEXT, 0, 0x7FFFFFFF);
    SendMessageA(g_box.text, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(converted.text.c_str()));
    ApplyBold(g_box.text, converted.bold, static_cast<int>(converted.text.size()));
    // Keeps the size from before any widening for bold; area is reported later, after widening.
    g_report.measured = {area.cx, area.cy};
    if (!converted.bold.empty()) {
      SendMessageA(g_box.text, EM_SETEVENTMASK, 0, ENM_REQUESTRESIZE);
      const int height = area.cy;
      area.cx = MsgBoxWidenForBold(area.cx, height, [&](int width) {
        // The height is preset to 0x7FFF, so a width whose resize request never arrives counts as
        // not fitting.
        g_box.requested = {width, 0x7FFF};
        SetWindowPos(g_box.text, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        SendMessageA(g_box.text, EM_REQUESTRESIZE, 0, 0);
        return Size2{g_box.requested.cx, g_box.requested.cy};
      });
      // Resize notifications are switched off again so later size changes leave g_box.requested
      // alone.
      SendMessageA(g_box.text, EM_SETEVENTMASK, 0, 0);
    }
  }
  g_report.area = {area.cx, area.cy};

  WindowMetrics m;
  m.frameX = GetSystemMetrics(SM_CXFIXEDFRAME);
  m.frameY = GetSystemMetrics(SM_CYFIXEDFRAME);
  m.caption = GetSystemMetrics(SM_CYCAPTION);
  // The full screen is the fallback if the work-area query fails.
  RECT work{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0);
  m.workArea = {work.left, work.top, work.right - work.left, work.bottom - work.top};
  const char* dvx = std::getenv("DVX");
  Rect2 wr = MsgBoxWindowRect(area, m, converted.text, dvx ? dvx : "");
  // The window gets its final size here; the client rectangle read next drives the text and button
  // layout.
  SetWindowPos(box, HWND_TOPMOST, wr.x, wr.y, wr.w, wr.h, SWP_NOACTIVATE);

  RECT client;
  GetClientRect(box, &client);
  if (g_box.text) {
    Rect2 tr = MsgBoxTextAreaRect(client.right, client.bottom, area);
    SetWindowPos(g_box.text, nullptr, tr.x, tr.y, tr.w, tr.h, SWP_NOZORDER | SWP_NOACTIVATE);
    g_report.textArea = {tr.x, tr.y, tr.x + tr.w, tr.y + tr.h};
    g_report.textLines = static_cast<int>(SendMessageA(g_box.text, EM_GETLINECOUNT, 0, 0));
    g_report.rightAligned = (GetWindowLongA(g_box.text, GWL_STYLE) & ES_RIGHT) != 0;
    g_report.rightToLeft = (GetWindowLongA(g_box.text, GWL_EXSTYLE) & WS_EX_RTLREADING) != 0;
  } else {
    g_report.textArea = {};
  }

  // The icon is chosen before the first paint, which draws it if one was found.
  g_box.icon = IconForStyle(g_box.style);
  std::vector<Rect2> rects = MsgBoxButtonRects(client.right, client.bottom, g_box.buttons.count);
  for (int s = 0; s < g_box.buttons.count; ++s) {
    const Rect2& r = rects[s];
    // Buttons are created only now, so their rectangles use the final client size.
    g_box.buttonWindows[s] = CreateWindowExA(0, "BUTTON", g_box.buttons.slots[s].label.c_str(),
                                             WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, r.x, r.y, r.w, r.h,
                                             box, reinterpret_cast<HMENU>(static_cast<INT_PTR>(kFirstButtonId + s)),
                                             GetModuleHandleA(nullptr), nullptr);
    SendMessageA(g_box.buttonWindows[s], WM_SETFONT, reinterpret_cast<WPARAM>(g_box.font), FALSE);
  }
}

int ShowBox(HWND owner, const std::string& markup, const std::string& caption, unsigned timeoutMs, uint32_t style,
            const std::string& buttonList) {
  // Lives for the whole call, so the rich-text control stays usable until the box has gone.
  RichEditLibrary richText;  // released when the box has gone
  // A box opened from inside another box's loop must not lose the outer box's state.
  const BoxState outer = g_box;
  // Starts from fresh state; the saved outer copy is put back on every return path.
  g_box = BoxState{};
  g_box.remembered = GetActiveWindow();
  // Disabling the active window makes the box modal to it.
  if (g_box.remembered) EnableWindow(g_box.remembered, FALSE);
  g_box.result = kResultNone;
  g_box.timeoutMs = timeoutMs;
  g_box.style = style;
  g_box.buttons = ResolveButtons(style, buttonList);
  g_box.queryCancelAutoPlay = RegisterWindowMessageA("QueryCancelAutoPlay");

  HDC screen = GetDC(nullptr);
  // A negative height asks for the character height: 8 points at 96 dpi gives -MulDiv(8, 96, 72) =
  // -11.
  const int height = -MulDiv(g_font.size, GetDeviceCaps(screen, LOGPIXELSY), 72);
  ReleaseDC(nullptr, screen);
  g_box.font = CreateFontA(height, 0, 0, 0, FW_DONTCARE, FALSE, FALSE, FALSE, static_cast<BYTE>(g_font.charset),
                           OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FF_SWISS, g_font.face.c_str());

  WNDCLASSA wc{};
  wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
  wc.lpfnWndProc = BoxProc;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kBoxClass;
  RegisterClassA(&wc);

  g_box.box = CreateWindowExA(WS_EX_TOPMOST | WS_EX_DLGMODALFRAME, kBoxClass, caption.c_str(),
                              WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 360, 120, owner, nullptr,
                              GetModuleHandleA(nullptr), nullptr);
  // If creation fails, the font, class and disabled owner are undone and the outer state is
  // restored.
  if (!g_box.box) {
    if (g_box.font) DeleteObject(g_box.font);
    UnregisterClassA(kBoxClass, GetModuleHandleA(nullptr));
    if (g_box.remembered) EnableWindow(g_box.remembered, TRUE);
    g_box = outer;
    return kResultNone;
  }
  g_report = MsgBoxReport{};
  g_report.box = g_box.box;
  // Greys Close in the system menu; BoxProc also ignores SC_CLOSE while this style bit is set.
  if (style & kStyleNoClose) EnableMenuItem(GetSystemMenu(g_box.box, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_GRAYED);

  BuildBox(markup, richText.Loaded());
  GetWindowRect(g_box.box, &g_report.window);
  GetClientRect(g_box.box, &g_report.client);
  MapWindowPoints(g_box.box, nullptr, reinterpret_cast<POINT*>(&g_report.client), 2);
  g_report.closeGreyed = (GetMenuState(GetSystemMenu(g_box.box, FALSE), SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED) != 0;
  ShowWindow(g_box.box, SW_SHOW);
  SetForegroundWindow(g_box.box);
  // Without a focus slot the box window takes the focus, so FocusedSlot returns -1 and Return
  // stays unhandled.
  g_box.buttons.focusSlot >= 0 ? FocusSlot(g_box.buttons.focusSlot) : (void)SetFocus(g_box.box);

  MSG msg;
  while (IsWindow(g_box.box)) {
    BOOL got = GetMessageA(&msg, nullptr, 0, 0);
    if (got == 0) {  // the quit message belongs to the caller's loop
      // The quit message is posted again so the caller's loop still ends, and the box is destroyed
      // because its loop stops here.
      PostQuitMessage(static_cast<int>(msg.wParam));
      if (IsWindow(g_box.box)) DestroyWindow(g_box.box);
      break;
    }
    // A GetMessage error ends the loop with whatever result is stored so far.
    if (got < 0) break;
    // Keys handled by the rules skip TranslateMessage, so no character message follows them.
    if (PreTranslate(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  // The owner is enabled again here too, in case WM_CLOSE never ran, as after a quit message or an
  // error.
  if (g_box.remembered) EnableWindow(g_box.remembered, TRUE);
  UnregisterClassA(kBoxClass, GetModuleHandleA(nullptr));
  // Read before the outer state is restored, because restoring overwrites g_box.result.
  const int result = g_box.result;
  g_box = outer;
  return result;
}

std::string CaptionOr(const std::string& caption, int item) {
  // An empty caption takes the given field of the default caption list: the callers below use 0
  // for error, 1 for attention and 2 for confirm.
  return caption.empty() ? SelfDelimitedList::Field(kDefaultCaptionList, item, "") : caption;
}

}  // namespace

const MsgBoxReport& LastMsgBoxReport() { return g_report; }

void MsgBoxSetFont(const std::string& face, int size, int charset) {
  g_font.face = face;
  // A size of 0 keeps the current size; the face and charset are always replaced.
  if (size != 0) g_font.size = size;
  g_font.charset = charset;
}

int MsgBoxShow(MsgBoxOwner owner, const std::string& text, const std::string& caption, unsigned timeoutMs,
               uint32_t style, int charset, const std::string& buttonList) {
  // Right-to-left character sets switch the text control to right alignment and right-to-left
  // reading.
  if (IsRightToLeftCharset(charset)) style |= kStyleRightAlign | kStyleRtlReading;
  std::string markup = owner.Is(BoxOwnerMode::kCaptionHeader) ? AddCaptionHeader(caption, text) : text;
  if (owner.Is(BoxOwnerMode::kNoClose)) style |= kStyleNoClose;
  // Without an owner window, the window active at this moment owns the box.
  HWND ownerWindow = owner.Window() ? owner.Window() : GetActiveWindow();
  const int result = ShowBox(ownerWindow, markup, caption, timeoutMs, style | kStyleFrontEndBits, buttonList);
  PumpMessagesFor(100);  // lets the owner repaint before the caller goes on
  return result;
}

void MsgBoxError(MsgBoxOwner owner, const std::string& text, const std::string& caption, int charset,
                 const std::string& buttonList) {
  // 0x10 picks the hand icon in IconForStyle; caption field 0 is used when none is given.
  MsgBoxShow(owner, text, CaptionOr(caption, 0), 0, 0x10, charset, buttonList);
}

void MsgBoxAttention(MsgBoxOwner owner, const std::string& text, const std::string& caption, int charset,
                     const std::string& buttonList, unsigned timeoutMs) {
  // 0x30 picks the exclamation icon. A nonzero timeout closes the box with slot 0's result.
  MsgBoxShow(owner, text, CaptionOr(caption, 1), timeoutMs, 0x30, charset, buttonList);
}

bool MsgBoxConfirm(MsgBoxOwner owner, const std::string& text, const std::string& caption, int charset,
                   const std::string& buttonList, unsigned timeoutMs) {
  // True only for kResultYes; Escape gives kResultNone and so counts as false.
  return MsgBoxShow(owner, text, CaptionOr(caption, 2), timeoutMs, 0x24, charset, buttonList) == kResultYes;
}

bool MsgBoxOkCancel(MsgBoxOwner owner, const std::string& text, const std::string& caption, int charset,
                    const std::string& buttonList) {
  // True only for kResultOk; Escape or closing without a button counts as false.
  return MsgBoxShow(owner, text, CaptionOr(caption, 2), 0, 0x21, charset, buttonList) == kResultOk;
}

}  // namespace stub
