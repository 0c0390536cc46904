/*
 * Helpers for the band check tones and the frequency-seek step. They weight and clamp a tone's
 * level, send it on one ear's half of a tone frame, store an octave's 12 answers, map a frequency
 * to the nearest of 72 band indices, and build the candidate bands above or below a start
 * frequency.
 */
#include "audiometry/band_checks.h"

#include <algorithm>

#include "link/frame.h"

// Selections 1..4 give weights 2, 4, 6 and 8; any other selection gives 0.
int VolWeightOfSelection(int selection) { return selection >= 1 && selection <= 4 ? 2 * selection : 0; }

uint8_t CheckToneLevel(int32_t storedLevel, int weight) {
  const int level = ClampLevelCode(storedLevel) + weight;
  return static_cast<uint8_t>(std::clamp(level, 0, kCheckLevelCap));
}

// toneEar 1 fills the first code and level pair; every other ear value fills the second pair, with
// zeros in the unused one.
bool SendCheckToneOn(uint8_t toneEar, uint8_t code, uint8_t level, bool on) {
  if (toneEar == 1) return SendToneFrame(code, level, 0, 0, on);
  return SendToneFrame(0, 0, code, level, on);
}

void WriteOctaveAnswers(BandByteTable &marks, int row, const uint8_t (&answers)[kBandSemitones]) {
  // Rows outside 0..kBandRows-1 are ignored, and nothing is written.
  if (row < 0 || row >= kBandRows) return;
  for (int k = 0; k < kBandSemitones; ++k) marks[static_cast<size_t>(BandIndexOfRow(row, k))] = answers[k];
}

// Finds the first band above hz and picks it if hz is at or past the halfway point from the band
// below. For example, between bands at 1000 and 1100 Hz, 1050 Hz goes up and 1049 Hz goes down.
int FrequencyToIndex72(double hz) {
  constexpr int kLast = kBandTestedOctaves * kBandSemitones - 1;  // 71, 15800 Hz
  if (hz < 260.0) return 0;
  if (hz > 15800.0) return kLast;
  for (int k = 1; k <= kLast; ++k) {
    const double upper = kBandFreqHz[static_cast<size_t>(k)];
    if (upper > hz) {
      const double lower = kBandFreqHz[static_cast<size_t>(k - 1)];
      return hz >= upper - (upper - lower) * 0.5 ? k : k - 1;
    }
  }
  return kLast;  // exactly 15800 Hz
}

// Each ratio multiplies or divides the start frequency, and the result is snapped to a band. For
// example, going higher from 1000 Hz uses 1.781797 first, giving about 1782 Hz. Starts outside the
// listed ranges take the final list.
std::vector<int> SeekCandidates(int startHz, bool higher) {
  const double f = startHz;
  std::vector<double> ratios;
  if (higher) {
    if (startHz <= 390)
      ratios = {2.0, 2.519842, 2.996614, 4.0, 5.039684};
    else if (startHz >= 401 && startHz <= 780)
      ratios = {2.378414, 3.567021, 4.756828, 7.135243, 9.513657};
    else if (startHz >= 801 && startHz <= 1569)
      ratios = {1.781797, 2.378414, 3.567021, 4.756828, 7.135243};
    else
      ratios = {1.781797, 2.378414, 3.567021};
  } else {
    if (startHz >= 6650)
      ratios = {2.0, 2.519842, 2.996614, 4.0, 5.039684};
    else if (startHz >= 3731)
      ratios = {1.781797, 2.378414, 3.567021, 4.756828};
    else
      ratios = {1.781797, 2.378414, 3.567021};
  }
  std::vector<int> bands;
  for (double r : ratios) bands.push_back(FrequencyToIndex72(higher ? f * r : f / r));
  return bands;
}

std::vector<bool> SeekCandidatesShown(const std::vector<int> &candidates) {
  std::vector<bool> shown(candidates.size(), true);
  // Only a repeat of the previous candidate is hidden: {10,12,12,15} gives shown, shown, hidden,
  // shown.
  for (size_t i = 1; i < candidates.size(); ++i) shown[i] = candidates[i] != candidates[i - 1];
  return shown;
}

int SeekCandidateRow(int candidate, uint8_t toneEar) {
  // For example, candidate 30 for toneEar 1 lands in row 2; other ears are offset by one ear's
  // rows.
  return candidate / kBandSemitones + (toneEar == 1 ? 0 : kBandRowsPerEar);
}

uint8_t SeekOctaveCode(int row) {
  const int octave = row % kBandRowsPerEar;
  // Octaves past the tested ones share the code of octave kBandTestedOctaves.
  return OctaveCode(octave < kBandTestedOctaves ? octave : kBandTestedOctaves);
}

uint8_t SeekOptionCount(const BandByteTable &options, int ear) {
  return static_cast<uint8_t>(std::min(CountFreqOptions(options, ear), kMaxFreqOptionsPerEar));
}
