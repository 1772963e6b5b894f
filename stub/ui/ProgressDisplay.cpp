/*
 * Drives a two-bar progress display through one process-wide driver and the bars object attached
 * to it. The driver keeps the activity position even while no bars are attached. TProgBar wraps
 * any driver for the download code: it pumps messages around each call, and it resets the display
 * through the start mode when it finishes or is destroyed.
 */
#include "ui/ProgressDisplay.h"

namespace stub {

namespace {

ProgressBars* g_bars = nullptr;
int g_activity = 0;  // position of the activity bar, cycles 0..5

constexpr int kActivityTop = 5;

}  // namespace

void ProgressAttachBars(ProgressBars* bars) { g_bars = bars; }

int ProgressActivityPosition() { return g_activity; }

void ProgressDriver(int mode, int low, int maximum, const char* /*text*/, int step, int position) {
  if (mode == kProgressStart) {
    g_activity = 0;
    if (!g_bars) return;
    // The range message carries both bounds as 16-bit halves.
    g_bars->SetMainRange(low & 0xFFFF, maximum & 0xFFFF);
    g_bars->SetMainPosition(position);
    g_bars->SetMainStep(step);
    g_bars->SetActivityRange(0, kActivityTop);
    g_bars->SetActivityPosition(0);
    g_bars->SetActivityStep(1);
  } else if (mode == kProgressStep) {
    // The position cycles through 1, 2, 3, 4, 5 and 0, and is counted before the bars are checked.
    g_activity = g_activity + 1 > kActivityTop ? 0 : g_activity + 1;
    if (!g_bars) return;
    g_bars->StepMain();
    g_bars->SetActivityPosition(g_activity);
  }
}

TProgBar::TProgBar(ProgressCallback driver, Pump pump) : m_driver(driver), m_pump(pump) {}

// Destruction always resets the display, even after an explicit Finish.
TProgBar::~TProgBar() { Finish(); }

void TProgBar::Call(int mode, int low, int maximum, const char* text, int step, int position) {
  if (m_pump) m_pump();
  if (m_driver) m_driver(mode, low, maximum, text, step, position);
  if (m_pump) m_pump();
}

void TProgBar::Start(int position, int maximum) { Call(kProgressStart, 0, maximum, nullptr, 1, position); }

void TProgBar::Step(const char* text) { Call(kProgressStep, 0, 0, text, 0, 0); }

// Resets the main range to 0..0 and the activity bar to 0 through the start mode.
void TProgBar::Finish() { Call(kProgressStart, 0, 0, nullptr, 1, 0); }

void TProgBar::SetItemName(const char* text) { m_itemName = text ? text : ""; }

}  // namespace stub
