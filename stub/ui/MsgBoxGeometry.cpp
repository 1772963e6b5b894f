/*
 * Turns measured text and system metrics into pixel sizes and rectangles for the message box and
 * the text viewer, and makes no window calls itself. The caller measures lines through a callback
 * and gets a text-area size. That size gives the outer window size and the centred window
 * rectangle. Once the window has its final client size, the text-area and button rectangles lay
 * out the client.
 */
#include "ui/MsgBoxGeometry.h"

#include <algorithm>
#include <cctype>

namespace stub {

namespace {

// Strips spaces and tabs from both ends and upper-cases the rest. An empty or all-blank string
// gives an empty result, because find_first_not_of returns npos.
std::string TrimUpper(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t");
  std::string t = b == std::string::npos ? std::string() : s.substr(b, e - b + 1);
  for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return t;
}

}  // namespace

int MsgBoxLineHeight(int fontHeight, int externalLeading, const std::string& fontFace) {
  int h = fontHeight + externalLeading;
  // Example: tmHeight 13 with no external leading gives 13, or 14 for "ms pgothic " after trimming
  // and upper-casing.
  if (TrimUpper(fontFace) == "MS PGOTHIC") ++h;
  return h;
}

Size2 MsgBoxTextAreaSize(const std::string& plainText, int lineHeight,
                         stub::FunctionRef<int(const std::string&)> lineWidth) {
  // An empty text is measured as one space, so the area is never zero lines high.
  const std::string text = plainText.empty() ? std::string(" ") : plainText;
  int width = 0, height = 0;
  size_t from = 0;
  while (true) {
    size_t brk = text.find("\r\n", from);
    std::string line = text.substr(from, brk == std::string::npos ? std::string::npos : brk - from);
    // A line is counted when it has text or when more text follows its break. An empty line
    // between two breaks still adds height, but nothing after a final CR LF does, and neither does
    // an empty line just before it.
    bool moreFollows = brk != std::string::npos && brk + 2 < text.size();
    if (!line.empty() || moreFollows) {
      int w = lineWidth(line);
      width = std::max(width, w + 10);
      // Each full 600 pixels adds a wrapped line: a 1250-pixel line counts 1250 / 600 + 1 = 3 line
      // heights.
      height += (w / kMaxTextWidth + 1) * lineHeight;
    }
    if (brk == std::string::npos) break;
    from = brk + 2;
  }
  // The widest line plus 10 is capped at 600, then 10 more is added: a widest line of 250 gives
  // 270.
  width = std::min(kMaxTextWidth, width);
  return {width + 10, height};
}

int MsgBoxWidenForBold(int width, int height, stub::FunctionRef<Size2(int)> requiredAt) {
  int widest = 0;
  for (int i = 0; i <= 20; ++i) {
    Size2 need = requiredAt(width + 10 * i);
    widest = std::max(widest, need.cx);
    if (need.cy <= height) return width + 10 * i;
  }
  // After 21 widths (up to width + 200) without fitting, falls back to the widest width the
  // control asked for plus 10.
  return widest + 10;
}

Size2 MsgBoxWindowSize(Size2 area, const WindowMetrics& m) {
  // Narrow or short text areas get wider margins. Example: a 270 x 30 area with 3-pixel frames and
  // a 19-pixel caption gives 270 + 6 + 64 + 54 = 394 wide and 30 + 6 + 19 + 36 + 90 = 181 high.
  const int hMargin = area.cx < 200 ? 64 : 32;
  const int vMargin = area.cy < 39 ? 45 : 32;
  Size2 s;
  s.cx = std::max(360, area.cx + 2 * m.frameX + 2 * hMargin + kBandWidth);
  s.cy = area.cy + 2 * m.frameY + m.caption + 36 + 2 * vMargin;
  return s;
}

Rect2 MsgBoxWindowRect(Size2 area, const WindowMetrics& m, const std::string& plainText, const std::string& dvxValue) {
  Size2 s = MsgBoxWindowSize(area, m);
  // Integer halves centre the window; a window larger than the work area gets a negative offset.
  Rect2 r{m.workArea.x + (m.workArea.w - s.cx) / 2, m.workArea.y + (m.workArea.h - s.cy) / 2, s.cx, s.cy};
  // Only this exact environment value together with this phrase in the text moves the window 150
  // pixels right and down.
  if (dvxValue == "706" && plainText.find("Do you want to store the new Entry in") != std::string::npos) {
    r.x += 150;
    r.y += 150;
  }
  return r;
}

Rect2 MsgBoxTextAreaRect(int clientW, int clientH, Size2 area) {
  Rect2 r;
  // Centred in the space right of the blue band and above the 36-pixel button strip.
  r.x = (clientW - kBandWidth - area.cx) / 2 + kBandWidth;
  r.y = (clientH - 36 - area.cy) / 2;
  r.w = area.cx;
  // The height runs down to 39 pixels above the client bottom, so it can exceed the measured area
  // height.
  r.h = clientH - r.y - 39;
  return r;
}

std::vector<Rect2> MsgBoxButtonRects(int clientW, int clientH, int buttonCount) {
  std::vector<Rect2> rects;
  for (int slot = 0; slot < buttonCount; ++slot) {
    // Counted from the right: with a 400-pixel client and two buttons, slot 1 starts at 320 and
    // slot 0 at 250.
    int fromRight = buttonCount - 1 - slot;
    rects.push_back({clientW - 80 - kButtonWidth * fromRight, clientH - 29, kButtonWidth, kButtonHeight});
  }
  return rects;
}

Rect2 ViewerTextRect(int clientW, int clientH, bool hasLink) {
  // With a link, the bottom 43 pixels are left free for it.
  return {3, 0, clientW - 3, clientH - (hasLink ? 43 : 0)};
}

Rect2 ViewerButtonRect(int clientW, int clientH) { return {(clientW - 160) / 2, clientH - 33, 160, 25}; }

}  // namespace stub
