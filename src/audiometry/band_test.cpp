/*
 * Derives the 72-band test's values from the shared band globals and tables: the band the
 * selection names, its 0xA3 tone parameters, the default level of an untested band, where Enter
 * steps next, how an option choice changes the table, and the colours of the option list items.
 * Band72ToneParams takes its level from SelectedBandIndex. ApplyBandFreqOption recounts the ear's
 * options from the table after each write.
 */
#include "audiometry/band_test.h"

#include "link/frame.h"

#include <algorithm>

BandIndex SelectedBandIndex() {
  const int note = std::min<int>(g_bandNote, kBandSemitones - 1);
  const int row = std::min<int>(g_bandRow, kBandRows - 1);
  return BandIndexOfRow(row, note);
}

std::array<uint8_t, 5> Band72ToneParams(bool toneOn) {
  const int note = std::min<int>(g_bandNote, kBandSemitones - 1);
  // The octave code and the semitone are added, and only the low byte is kept. For example, octave
  // code 0x30 and note 5 give 0x35.
  const uint8_t code = static_cast<uint8_t>((g_octaveCode + note) & 0xFF);
  const uint8_t level = ClampLevelCode(g_bandLevel[static_cast<size_t>(SelectedBandIndex())]);
  const uint8_t on = toneOn ? 1 : 0;
  if (g_toneEar == 1) return {code, level, 0, 0, on};
  return {0, 0, code, level, on};
}

int32_t DefaultBandLevel(const BandLevelTable &levels, int row, int semitone) {
  const BandIndex index = BandIndexOfRow(row, semitone);
  const int32_t own = levels[static_cast<size_t>(index)];
  if (own != kLevelCodeUntested) return own;
  // Within an octave the level is taken from the previous semitone. A previous level of 40 gives
  // 28. A previous level of 10 gives -2, which falls below 5, so the result is 4. A previous level
  // of 3 is returned unchanged by the first test.
  if (semitone > 0) {
    const int32_t p = ClampLevelCode(levels[static_cast<size_t>(index - 1)]);
    if (p <= kLevelCodeUntested) return p;
    return p - 12 < kLevelCodeUntested ? 4 : p - 12;
  }
  // At semitone 0, index - 1 is semitone 11 of the row before, so a new octave starts from the
  // last level of the previous one.
  if (row > 0) return ClampLevelCode(levels[static_cast<size_t>(index - 1)]);
  // Row 0, semitone 0 has nothing before it, so the band keeps its untested level.
  return own;
}

Band72EnterStep Band72EnterTarget(int row, int note) {
  using K = Band72EnterStep::Kind;
  if (note < kBandSemitones - 1) return {K::NextSemitone};
  const int octave = row % kBandRowsPerEar;
  if (octave < kBandTestedOctaves - 1) return {K::NextOctave, octave + 1};
  // At the last semitone of the last tested octave, a left-ear row steps to the right ear and a
  // right-ear row stays put. Rows past the tested octaves get NoOctave.
  if (octave == kBandTestedOctaves - 1) return row < kBandRowsPerEar ? Band72EnterStep{K::ToRightEar} : Band72EnterStep{K::StayAtEnd};
  return {K::NoOctave};
}

bool ApplyBandFreqOption(BandByteTable &options, int row, int semitone, int sel, uint8_t *earCount) {
  const int ear = row / kBandRowsPerEar;
  const size_t index = static_cast<size_t>(BandIndexOfRow(row, semitone));
  const uint8_t before = options[index];
  if (sel > 0) {
    const int count = CountFreqOptions(options, ear);
    // At the limit, only a band that holds no option yet is refused. A band that already holds one
    // may still change it, because the count already includes it.
    if (count < kMaxFreqOptionsPerEar || before != 0) options[index] = static_cast<uint8_t>(sel);
  } else {
    options[index] = 0;
  }
  if (earCount)
    *earCount = static_cast<uint8_t>(std::min(CountFreqOptions(options, ear), kMaxFreqOptionsPerEar));
  // A refused choice leaves the table as it was, so the result is false.
  return options[index] != before;
}

FreqOptItemColors FreqOptItemColorsFor(int option, bool selected) {
  const bool disable = option == kFreqOptDisable;
  if (selected) return {0xFFFFFF, disable ? 0x000000u : 0xFF5A32u};
  return {disable ? 0x000000u : 0xFF3232u, 0xFFFFFF};
}
