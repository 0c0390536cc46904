// Rules of the octave check and the tinnitus seeker that need no window, so that tests drive
// them directly: the level they send (stored level, VOL WEIGHT, cap), their tone frame, the
// seeker's candidate bands and its option-list limit. They read the band tables of
// results/band_tables.h.
#pragma once

#include <cstdint>
#include <vector>

#include "results/band_tables.h"

// ---- Level and tone frame -------------------------------------------------------------------
constexpr int kCheckLevelCap = 97;  // the two checks never send more, weight included

// VOL WEIGHT of the list's selection: 1..4 give 2, 4, 6, 8 dB; anything else 0.
int VolWeightOfSelection(int selection);

// Level byte of a check's tone frame: the stored level code clamped to 0..103 first (a file
// may hold -1 or 200, which must not wrap into a loud byte), plus the weight, capped at 97.
uint8_t CheckToneLevel(int32_t storedLevel, int weight);

// 0xA3 of a check: the code and level in the left pair when `toneEar` is 1, else in the
// right pair; p5 the tone switch.
bool SendCheckToneOn(uint8_t toneEar, uint8_t code, uint8_t level, bool on);

// ---- Octave check ---------------------------------------------------------------------------
constexpr int kOctaveCheckAnswers = 5;  // B-1, B-2, B-3 = CommentClass 1..5

// Writes the twelve answers into `g_bandMark`-like `marks` at row `row`; the other rows stay.
void WriteOctaveAnswers(BandByteTable &marks, int row, const uint8_t (&answers)[kBandSemitones]);

// ---- Tinnitus seeker --------------------------------------------------------------------------
constexpr int kSeekMaxCandidates = 5;

// The tested band (0..71) nearest to `hz`: below 260 Hz band 0, above 15800 Hz band 71; a
// frequency exactly between two bands goes to the upper one.
int FrequencyToIndex72(double hz);

// The candidate bands (0..71, in order X1, X2, ...) for a tinnitus higher or lower than the
// start frequency `startHz`: 3 to 5 fixed ratios above or below it, each snapped to a band.
std::vector<int> SeekCandidates(int startHz, bool higher);

// Whether candidate i is shown: X1 always, any other only when its band differs from the
// one before it (a candidate snapped onto the same band stays hidden).
std::vector<bool> SeekCandidatesShown(const std::vector<int> &candidates);

// Row of candidate band `candidate` (0..71) in the ear of `toneEar` (1 left, else right).
int SeekCandidateRow(int candidate, uint8_t toneEar);

// Octave code of the seeker's tone frame for `row`: 0x10..0x60 for the tested octaves of
// either ear, 0x70 for the seventh.
uint8_t SeekOctaveCode(int row);

// Options of one ear as the seeker counts them: the non-Disable bands, at most 3.
uint8_t SeekOptionCount(const BandByteTable &options, int ear);

// A candidate's option list is open unless the ear holds two options already and this band
// holds none: the seeker lets the operator set at most two.
constexpr bool SeekOptionListEnabled(int earCount, uint8_t option) {
  return !(earCount >= kMaxSeekerFreqOptions && option == kFreqOptDisable);
}
