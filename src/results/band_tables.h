// The band layout shared by the 72-band test, its drawings, the analysis file, the report
// hand-over and the comparison form: the band index, the level code, the tone frame's
// frequency code, the process-wide band tables with the selection bytes, the answer
// classes of the octave check and the band options. No windows here.
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "shared/globals.h"
#include "shared/level_code.h"

// ---- Band index -------------------------------------------------------------------------
// index = row * 12 + semitone; row = ear * 7 + octave index. Rows 0..6 are the left ear,
// 7..13 the right ear; the first 6 octaves of an ear are tested, the seventh only stored.
using BandIndex = int;

constexpr int kEarLeft = 0;
constexpr int kEarRight = 1;
constexpr int kBandSemitones = 12;
constexpr int kBandRowsPerEar = kBandOctaves;          // 7
constexpr int kBandRows = 2 * kBandRowsPerEar;          // 14
constexpr int kBandTestedOctaves = 6;
constexpr int kBandsPerEar = kBandRowsPerEar * kBandSemitones;  // 84
static_assert(kBandRows * kBandSemitones == kBandTableSize);

constexpr int BandRowOf(int ear, int octave) { return ear * kBandRowsPerEar + octave; }
constexpr BandIndex MakeBandIndex(int ear, int octave, int semitone) {
  return BandRowOf(ear, octave) * kBandSemitones + semitone;
}
constexpr BandIndex BandIndexOfRow(int row, int semitone) { return row * kBandSemitones + semitone; }
constexpr int BandRow(BandIndex index) { return index / kBandSemitones; }
constexpr int BandEar(BandIndex index) { return BandRow(index) / kBandRowsPerEar; }
constexpr int BandOctave(BandIndex index) { return BandRow(index) % kBandRowsPerEar; }
constexpr int BandSemitone(BandIndex index) { return index % kBandSemitones; }
// Position within one ear's drawing, 0..71 for the tested bands.
constexpr int BandPaneIndex(BandIndex index) { return BandOctave(index) * kBandSemitones + BandSemitone(index); }
// Frequency in Hz of a band of either ear.
inline int32_t BandFreqHz(BandIndex index) {
  return kBandFreqHz[static_cast<size_t>(BandOctave(index) * kBandSemitones + BandSemitone(index))];
}

// ---- Level code ---------------------------------------------------------------------------
// One value per ear and band: dB HL + 5. 5 (0 dB HL) is the initial value and the mark of an
// untested band. Frames and files carry the code itself; displays subtract 5. The type and
// its range 0..103: shared/level_code.h.
constexpr LevelCode kLevelCodeUntested = 5;
constexpr int kLevelCodeOffset = 5;

constexpr bool IsValidLevelCode(int code) { return code >= kLevelCodeMin && code <= kLevelCodeMax; }
constexpr int LevelCodeToDbHl(LevelCode code) { return code - kLevelCodeOffset; }
// The level sliders run upside down: the top (position 0) is the loudest level.
constexpr int LevelCodeToSliderPos(LevelCode code) { return kLevelCodeMax - code; }
constexpr LevelCode SliderPosToLevelCode(int pos) { return kLevelCodeMax - pos; }
// "%d" of the level in dB HL: 0 -> "-5", 103 -> "98".
QString LevelCodeText(LevelCode code);

// ---- Frequency code of tone command 0xA3 --------------------------------------------------
// The octave code steps by 0x10 and does not continue the semitone count: 0x1B, then 0x20.
constexpr uint8_t OctaveCode(int octave) { return static_cast<uint8_t>(0x10 * (octave + 1)); }
// The frequency code of a band of either ear (link/frame.h builds it).
uint8_t BandFreqCodeOf(BandIndex index);

// ---- Band tables ----------------------------------------------------------------------------
using BandLevelTable = std::array<int32_t, kBandTableSize>;
using BandByteTable = std::array<uint8_t, kBandTableSize>;

extern BandLevelTable g_bandLevel;      // level codes of the 72-band test
extern BandLevelTable g_compareLevel;   // level codes of a comparison file
extern BandByteTable g_bandMark;        // CommentClass codes 0..5
extern BandByteTable g_bandFreqOpt;     // band options 0..3
extern uint8_t g_freqOptCountLeft;      // non-Disable options of the left ear, 0..3
extern uint8_t g_freqOptCountRight;     // the same for the right ear
extern uint8_t g_freqOptCountWork;      // working copy while an option changes
extern uint8_t g_bandRow;               // selected row 0..13 (the comparison form: octave 0..5)
extern uint8_t g_bandNote;              // selected semitone 0..11 (12 briefly in the automatic run)
extern uint8_t g_toneEar;               // 1 left, 2 right: which pair of 0xA3 carries the tone
extern uint8_t g_octaveCode;            // 0x10..0x70 of the selected row
extern uint8_t g_modeFlag;              // 1 while a tone-type change, octave check or seeker is active
extern uint8_t g_tdaSingleBand;         // the octave check works on the selected band only
extern uint8_t g_tdaFromBandTest;       // the octave check was opened from the 72-band window

// What the 72-band window does when it opens: every level and comparison level 5, every
// mark and option 0, the three counts 0 and g_modeFlag 0. The selection bytes are the
// window's to set.
void ResetBandTestTables();

// Number of bands of `ear` (all 7 rows) holding a band option other than Disable, uncapped.
int CountFreqOptions(const BandByteTable &options, int ear);

// ---- Answer classes of the octave check -------------------------------------------------
enum CommentClass : uint8_t {
  kCommentNone = 0,
  kCommentA1 = 1,  // "G", green
  kCommentA2 = 2,  // "S", blue
  kCommentB1 = 3,  // "N", purple
  kCommentB2 = 4,  // "T", red
  kCommentB3 = 5,  // "T", pink
};
constexpr int kCommentClassCount = 6;

// Codes above 5 count as 0.
constexpr uint8_t NormalizeCommentClass(uint8_t code) { return code < kCommentClassCount ? code : static_cast<uint8_t>(0); }
// The class colours and letters are shown only for an audiometer of edition 0xA3.
constexpr bool CommentClassesShown(uint8_t edition) { return edition == kEditionRudovu; }

// Their colours and the legend: results/class_drawing.h.

// Whether a band button gets a lamp icon at all.
constexpr bool BandMarkHasIcon(uint8_t edition) { return CommentClassesShown(edition); }

// ---- Band options -------------------------------------------------------------------------
enum BandFreqOption : uint8_t {
  kFreqOptDisable = 0,
  kFreqOptWide = 1,
  kFreqOptNormal = 2,
  kFreqOptNarrow = 3,
};
constexpr int kFreqOptionCount = 4;
constexpr int kMaxFreqOptionsPerEar = 3;      // set by the 72-band window
constexpr int kMaxSeekerFreqOptions = 2;      // set by the tinnitus seeker

// ---- The six bands of the 6-band and automatic tests ------------------------------------
constexpr int kSemiBands = 6;                 // 250, 500, 1000, 2000, 4000, 8000 Hz
constexpr int kSemiLevels = 2 * kSemiBands;   // index ear * 6 + band, ear 0 left, 1 right
// Nominal frequencies of the six buttons, as labelled, drawn and written to files.
inline constexpr std::array<int, kSemiBands> kSemiFreqHz{250, 500, 1000, 2000, 4000, 8000};
constexpr int SemiLevelIndex(int ear, int band) { return ear * kSemiBands + band; }

// The band the audiometer plays for each of the six: 250 Hz is the first semitone of the
// lowest octave; the others are the last semitone (B) of octaves 0..4, 490 .. 7900 Hz.
constexpr BandIndex SixBandBandIndex(int ear, int band) {
  return band == 0 ? MakeBandIndex(ear, 0, 0) : MakeBandIndex(ear, band - 1, kBandSemitones - 1);
}
