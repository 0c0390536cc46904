#include "results/band_tables.h"

#include "link/frame.h"

namespace {

BandLevelTable FilledLevels() {
  BandLevelTable t;
  t.fill(kLevelCodeUntested);
  return t;
}

}  // namespace

// The tables start as the 72-band window's reset leaves them, so a reader that comes
// before the first opening sees untested bands rather than level code 0. ResetResultsState
// (results_state.cpp) puts these back to the values given here.
BandLevelTable g_bandLevel = FilledLevels();
BandLevelTable g_compareLevel = FilledLevels();
BandByteTable g_bandMark{};
BandByteTable g_bandFreqOpt{};
uint8_t g_freqOptCountLeft = 0;
uint8_t g_freqOptCountRight = 0;
uint8_t g_freqOptCountWork = 0;
uint8_t g_bandRow = 0;
uint8_t g_bandNote = 0;
uint8_t g_toneEar = 1;
uint8_t g_octaveCode = 0x10;
uint8_t g_modeFlag = 0;
uint8_t g_tdaSingleBand = 0;
uint8_t g_tdaFromBandTest = 0;

QString LevelCodeText(LevelCode code) { return QString::number(LevelCodeToDbHl(code)); }

uint8_t BandFreqCodeOf(BandIndex index) { return BandFreqCode(BandOctave(index), BandSemitone(index)); }

void ResetBandTestTables() {
  g_bandLevel.fill(kLevelCodeUntested);
  g_compareLevel.fill(kLevelCodeUntested);
  g_bandMark.fill(0);
  g_bandFreqOpt.fill(0);
  g_freqOptCountLeft = 0;
  g_freqOptCountRight = 0;
  g_freqOptCountWork = 0;
  g_modeFlag = 0;
}

int CountFreqOptions(const BandByteTable &options, int ear) {
  int count = 0;
  const int first = ear * kBandsPerEar;
  for (int i = first; i < first + kBandsPerEar; ++i)
    if (options[static_cast<size_t>(i)] != kFreqOptDisable) ++count;
  return count;
}
