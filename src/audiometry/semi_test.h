// State and rules of the 6-band manual test, kept apart from its window so that tests can
// drive them directly: the twelve level codes, the selected ear and frequency, the tone
// switch, Enter stepping, slider arithmetic and the 0xA3 tone frame of the selection.
// One test runs at a time, so the state is process-wide like the other test tables.
#pragma once

#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

#include "link/frame.h"
#include "results/band_tables.h"

constexpr int kSemiSliderSelEnd = 86;         // selection drawn on the level slider

// Level codes (dB HL + 5) by ear * 6 + band.
extern uint8_t g_semiLevel[kSemiLevels];
extern uint8_t g_nSemiFreq;          // 0..5
extern uint8_t g_nSemiEar;           // 0 left, 1 right
extern uint8_t g_bSemiToneOn;        // p5 of the tone frame
extern uint8_t g_bSemiModified;      // results changed since the last save
extern uint8_t g_bSemiControlsOn;    // the link watch has enabled the controls
extern uint8_t g_nSemiCursorLevel;   // level code of the last click on a pane
extern uint8_t g_bArrowKeyDown;
extern uint8_t g_bArrowNavGuard;     // an arrow key clicked a button: keep the slider still
extern uint8_t g_nSemiSavedFreq;     // kept during an automatic threshold run
extern uint8_t g_nSemiSavedEar;

// The tone frame's frequency code of those bands (0x10, 0x1B, 0x2B .. 0x5B); any other
// index gives 0.
uint8_t SemiFreqCode(int band);
// Label of the tone shown beside the slider: "250Hz" .. "8,000Hz"; "250Hz" for any other index.
QString SemiFreqText(int band);

// Slider position for a level code and back, clamped to 0..103: the top is the loudest level.
constexpr int SemiSliderPos(int level) { return LevelCodeToSliderPos(ClampLevelCode(level)); }
constexpr int SemiLevelFromSliderPos(int pos) { return ClampLevelCode(SliderPosToLevelCode(pos)); }

// Level code of the current ear and frequency.
uint8_t SemiCurrentLevel();
uint8_t SemiLevelAt(int ear, int band);

// Every variable above back to its value at program start: levels 5, every other byte 0
// (the cursor level and the saved selection included). For tests.
void ResetAudiometryState();

// Fresh test: all twelve levels 5, ear left, 250 Hz, tone off, every flag clear. The cursor
// level survives (it belongs to the last click, not to the test).
void SemiResetState();

// The five parameters of the 0xA3 frame for the current selection: the selected ear's pair
// carries the frequency code and its level (clamped to 0..103), the other pair is 0.
std::array<uint8_t, 5> SemiToneParams();
// Builds and writes that frame. Returns true when it was written.
bool SendSemiToneFrame();

// A slider move to `pos`: turns the tone flag on and, when the level differs from the stored
// one, stores it and marks the results modified. Returns true when the level changed (the
// caller then sends the frame); a move to the same level sends nothing.
bool SemiApplySliderPos(int pos);

// Where Enter goes from (ear, band): the next band of the same ear, from 8000 Hz on the left
// ear to 250 Hz on the right, and nowhere from 8000 Hz on the right.
struct SemiSelection {
  uint8_t ear;
  uint8_t band;
  bool operator==(const SemiSelection &) const = default;
};
std::optional<SemiSelection> SemiEnterTarget(int ear, int band);

// The date strings stamped when a test window opens: g_strTestDateTime
// "%02d:%02d %02d/%02d/%4d" (hour, minute, day, month, year), g_strDateSuffix
// "_%4d-%02d-%02d" (year, month, day) and g_strTestDate "%02d/%02d/%4d" (day, month, year).
struct TestDateStamps {
  QString dateTime;
  QString suffix;
  QString date;
};
TestDateStamps MakeTestDateStamps(const QDateTime &when);
void StampTestDates(const QDateTime &when);

// Arrow-key guard: decides what the key filter does with a key. Returns true when the key is
// swallowed.
enum class SemiKey { Escape, Arrow, Enter, Other };
bool SemiKeyDown(SemiKey key);
void SemiKeyUp(SemiKey key);
// A frequency, ear or Off button was clicked: if an arrow key is down it moved the focus
// here, so the slider must ignore it until the key comes up.
void SemiNoteButtonClick();
