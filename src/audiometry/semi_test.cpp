/*
 * Holds the 6-band manual test's process-wide state and the rules that read and change it. Levels
 * are stored as codes indexed by SemiLevelIndex(ear, band), and every accessor checks that the ear
 * is 0 or 1 and the band is in range, falling back instead of indexing. The tone frame's five
 * bytes are built from the current ear, band, level and tone flag. The key functions share two
 * flags: an arrow key held while a button is clicked sets a guard that swallows arrow keys until
 * the key comes up.
 */
#include "audiometry/semi_test.h"

#include "link/frame.h"
#include "shared/globals.h"

#include <initializer_list>

// At program start every level is 5 and every index and flag is 0; ResetAudiometryState restores
// exactly these.
uint8_t g_semiLevel[kSemiLevels] = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
uint8_t g_nSemiFreq = 0;
uint8_t g_nSemiEar = 0;
uint8_t g_bSemiToneOn = 0;
uint8_t g_bSemiModified = 0;
uint8_t g_bSemiControlsOn = 0;
uint8_t g_nSemiCursorLevel = 0;
uint8_t g_bArrowKeyDown = 0;
uint8_t g_bArrowNavGuard = 0;
uint8_t g_nSemiSavedFreq = 0;
uint8_t g_nSemiSavedEar = 0;

namespace {
bool ValidBand(int band) { return band >= 0 && band < kSemiBands; }
}  // namespace

// Looked up at the left ear's entry, and SemiToneParams uses this code for either ear.
uint8_t SemiFreqCode(int band) { return ValidBand(band) ? BandFreqCodeOf(SixBandBandIndex(kEarLeft, band)) : 0; }

// A band out of range falls back to index 0, so its label is the first band's.
QString SemiFreqText(int band) {
  // The band label without its leading blank.
  return FormatFreqLabel(kSemiFreqHz[static_cast<size_t>(ValidBand(band) ? band : 0)]).mid(1);
}

uint8_t SemiLevelAt(int ear, int band) {
  // An ear or band out of range gives kLevelCodeUntested instead of reading past the table.
  if (ear < 0 || ear > 1 || !ValidBand(band)) return kLevelCodeUntested;
  return g_semiLevel[SemiLevelIndex(ear, band)];
}

uint8_t SemiCurrentLevel() { return SemiLevelAt(g_nSemiEar, g_nSemiFreq); }

void SemiResetState() {
  for (uint8_t &level : g_semiLevel) level = kLevelCodeUntested;
  g_nSemiFreq = 0;
  g_nSemiEar = 0;
  g_bSemiToneOn = 0;
  g_bSemiModified = 0;
  g_bSemiControlsOn = 0;
  g_bArrowKeyDown = 0;
  g_bArrowNavGuard = 0;
}

// The start values of the definitions above, restated rather than taken from SemiResetState,
// which is what a fresh test wants and may come to differ.
void ResetAudiometryState() {
  for (uint8_t &level : g_semiLevel) level = 5;
  for (uint8_t *b : {&g_nSemiFreq, &g_nSemiEar, &g_bSemiToneOn, &g_bSemiModified, &g_bSemiControlsOn,
                     &g_nSemiCursorLevel, &g_bArrowKeyDown, &g_bArrowNavGuard, &g_nSemiSavedFreq, &g_nSemiSavedEar})
    *b = 0;
}

std::array<uint8_t, 5> SemiToneParams() {
  const uint8_t code = SemiFreqCode(g_nSemiFreq);
  const uint8_t level = ClampLevelCode(SemiCurrentLevel());
  const uint8_t on = g_bSemiToneOn ? 1 : 0;
  // Ear 0 fills bytes 1 and 2, ear 1 bytes 3 and 4. For example, the right ear gives {0, 0, code,
  // level, on}.
  if (g_nSemiEar == 0) return {code, level, 0, 0, on};
  return {0, 0, code, level, on};
}

bool SendSemiToneFrame() { return SendShortFrame(kCmdTone, SemiToneParams()); }

bool SemiApplySliderPos(int pos) {
  // Set before the checks, so a rejected or unchanged move still leaves the tone flag on.
  g_bSemiToneOn = 1;
  const int level = SemiLevelFromSliderPos(pos);
  if (!ValidBand(g_nSemiFreq) || g_nSemiEar > 1) return false;
  uint8_t &stored = g_semiLevel[SemiLevelIndex(g_nSemiEar, g_nSemiFreq)];
  // An unchanged level returns false without marking the results modified, and the caller then
  // sends no frame.
  if (stored == level) return false;
  stored = static_cast<uint8_t>(level);
  g_bSemiModified = 1;
  return true;
}

std::optional<SemiSelection> SemiEnterTarget(int ear, int band) {
  // With six bands, (0, 2) gives (0, 3), (0, 5) gives (1, 0) and (1, 5) gives no target.
  if (band < kSemiBands - 1) return SemiSelection{static_cast<uint8_t>(ear), static_cast<uint8_t>(band + 1)};
  if (ear == 0) return SemiSelection{1, 0};
  return std::nullopt;
}

TestDateStamps MakeTestDateStamps(const QDateTime &when) {
  const QDate d = when.date();
  const QTime t = when.time();
  auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
  // "%4d" pads with blanks, not zeros; years below 1000 never occur on a real clock.
  const QString year = QStringLiteral("%1").arg(d.year(), 4);
  TestDateStamps s;
  // Hour 9 and minute 5 give "09:05"; every field but the year is zero-padded to two digits.
  s.dateTime = two(t.hour()) + QLatin1Char(':') + two(t.minute()) + QLatin1Char(' ') + two(d.day()) +
               QLatin1Char('/') + two(d.month()) + QLatin1Char('/') + year;
  s.suffix = QLatin1Char('_') + year + QLatin1Char('-') + two(d.month()) + QLatin1Char('-') + two(d.day());
  s.date = two(d.day()) + QLatin1Char('/') + two(d.month()) + QLatin1Char('/') + year;
  return s;
}

void StampTestDates(const QDateTime &when) {
  const TestDateStamps s = MakeTestDateStamps(when);
  // All three strings come from one captured time, so they always agree with each other.
  g_strTestDateTime = s.dateTime;
  g_strDateSuffix = s.suffix;
  g_strTestDate = s.date;
}

bool SemiKeyDown(SemiKey key) {
  switch (key) {
    // Escape is always swallowed.
    case SemiKey::Escape:
      return true;
    case SemiKey::Arrow:
      // The press is recorded, and it is swallowed only once a button click during this press has
      // set the guard.
      g_bArrowKeyDown = 1;
      return g_bArrowNavGuard != 0;
    default:
      return false;
  }
}

void SemiKeyUp(SemiKey key) {
  if (key == SemiKey::Arrow) {
    // Key up clears both flags, so the next arrow press starts unguarded.
    g_bArrowKeyDown = 0;
    g_bArrowNavGuard = 0;
  }
}

void SemiNoteButtonClick() {
  // Without an arrow key down, for example after a mouse click, the guard stays clear.
  if (g_bArrowKeyDown) g_bArrowNavGuard = 1;
}
