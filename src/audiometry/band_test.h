// Rules of the 72-band comparison test that need no window, so that tests drive them
// directly: the tone frame of the selection, the default level of an untested band, where
// Enter steps to, and the band options with their per-ear limit. They work on the band tables
// of results/band_tables.h. (The automatic threshold run is threshold_run.h.)
#pragma once

#include <array>
#include <cstdint>

#include "results/band_tables.h"

// ---- Selection and tone frame -------------------------------------------------------------
// The band the selection names: g_bandRow * 12 + g_bandNote, with a semitone past 11 (the
// moment between two octaves of the automatic run) read as 11, the band just played, so that
// no frame ever names a band that does not exist.
BandIndex SelectedBandIndex();

// The five parameters of the 0xA3 frame for the selection: the pair of g_toneEar (1 left,
// else right) carries g_octaveCode + semitone and the band's level clamped to 0..103.
std::array<uint8_t, 5> Band72ToneParams(bool toneOn);

// ---- Default level of an untested band ----------------------------------------------------
// What a band selected with level 5 takes: within an octave, 12 below the previous semitone
// (4 when that falls below 5, the previous level itself when it is 5 or less); at semitone 0
// of a row after the first, the previous row's B unchanged. Any other band keeps its level.
// Levels feeding the rule are clamped to 0..103, so a bad file value is never copied on.
int32_t DefaultBandLevel(const BandLevelTable &levels, int row, int semitone);

// ---- Enter stepping -----------------------------------------------------------------------
// Where Enter goes from semitone `note` of `row`.
struct Band72EnterStep {
  enum class Kind {
    NextSemitone,  // the band button of note + 1
    NextOctave,    // octave radio `octave` checked (same ear), then semitone 0
    ToRightEar,    // RIGHT and the first octave, then semitone 0
    StayAtEnd,     // the right ear's sixth octave: the radio state only
    NoOctave,      // rows 6 and 13: no octave radio checked, then semitone 0
  };
  Kind kind;
  int octave = 0;  // for NextOctave
  bool operator==(const Band72EnterStep &) const = default;
};
Band72EnterStep Band72EnterTarget(int row, int note);

// ---- Band options -------------------------------------------------------------------------
// The operator's choice `sel` (0 Disable .. 3 Narrow) for semitone `semitone` of `row`: a
// fourth band of an ear never takes an option, "Disable" frees a place. The ear's count is
// recounted from the table afterwards (capped at 3), so it can neither wrap nor drift.
// Returns true when the table changed.
bool ApplyBandFreqOption(BandByteTable &options, int row, int semitone, int sel, uint8_t *earCount);

// Text and background of one item of the owner-drawn option lists: "Disable" black, the
// others RGB(255, 50, 50), on white; selected: white text on black ("Disable") or on
// RGB(255, 90, 50).
struct FreqOptItemColors {
  uint32_t text;        // 0xRRGGBB
  uint32_t background;  // 0xRRGGBB
};
FreqOptItemColors FreqOptItemColorsFor(int option, bool selected);
