// Hearing-aid fitting and hearing-manager screens, with their window-free rules and frames.
// This folder may use src/results, src/controls, src/platform, src/link and src/shared.
//
// This file: the hearing manager's frames and the user-band rules that need no window.
//   User bands (seed 0x38): one 'R' (left) or 'S' (right) frame per column, built from a
//   UserBandColumn; an analysis file's marked bands and levels become up to three columns
//   per ear with ApplyAnalysisToUserBands.
//   Bands and cycles (seed 0x52): 'P'/'Q' carry the nine band choices of an ear, 'R'/'S'
//   its three cycles and the priority.
#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <vector>

#include "results/analysis_file.h"
#include "results/band_tables.h"

// ---- User bands ---------------------------------------------------------------------------
constexpr uint8_t kCmdUserBandLeft = 0x52;   // 'R'
constexpr uint8_t kCmdUserBandRight = 0x53;  // 'S'
constexpr int kUserBandColumns = 6;          // 1..3 left ear, 4..6 right ear
constexpr int kUserBandsPerEar = 3;
constexpr int kUserBandGrid = kBandTestedOctaves * kBandSemitones;  // 72 bands per ear
constexpr int kUserBandVolumeMax = 97;
constexpr int kUserBandVolumeDefault = 30;
constexpr int kUserBandSendPauseMs = 100;

// One ear's columns and the tables a loaded analysis file gave it (the screen's
// g_rvLeft*/g_rvRight* variables).
struct UserBandEar {
  std::array<uint8_t, kUserBandsPerEar> band{24, 36, 48};   // band index 0..71 of each column
  std::array<uint8_t, kUserBandsPerEar> width{2, 2, 2};     // 1 Wide, 2 Normal, 3 Narrow
  std::array<uint8_t, kUserBandsPerEar> volume{30, 30, 30}; // as computed; 0..97 once read to send
  std::array<LevelCode, kUserBandGrid> level{};             // LevelCode per band
  std::array<uint8_t, kUserBandGrid> option{};              // band option per band
  uint8_t order = 0;  // choice of the ear's first order combo: 0 USER B1 .. 2 USER B3

  UserBandEar() { level.fill(kLevelCodeUntested); }
};

// The user-band screen's state, reset at every opening.
struct UserBandState {
  std::array<UserBandEar, 2> ears;  // kEarLeft, kEarRight
  uint8_t tinnitus = 0;             // priority: 0 Hearing, 1 Tinnitus
  uint8_t loaded = 0;               // an analysis file was loaded since the last reset
  uint8_t sentNoted = 0;            // the status line says the data went out
  uint8_t buttonsOn = 0;            // LOAD and USER BAND SEND enabled by the link watch
};

// Columns, widths, volumes and options back to their start values; loaded, sentNoted and
// the priority cleared. Levels are left alone (the opening and a load set them).
void ResetUserBands(UserBandState &state);
// Every band level 5 and every option 0 (the opening's flat curves).
void ResetUserBandLevels(UserBandState &state);

// The ear's bands that become columns: options 1..3 (Wide, Normal, Narrow) in bands 0..71,
// in rising order, the first three only. Every other mark is ignored by both the columns
// and the volumes, so the two always agree.
std::vector<int> MarkedUserBands(const UserBandEar &ear);
// Half-width of a bandwidth's volume window: 4 bands for Wide, 2 for Normal, 1 for Narrow.
int UserBandHalfWidth(int width);
// Volume of a marked band: the highest level in its window, cut at the grid's ends, minus 4,
// as one byte: 98 or 99 for the deepest losses, 252..255 when every level is under 4. Such a
// volume is not held to the nearest limit (97 would be louder than prescribed): it goes out
// as 30, and the edit shows 30 once it has.
uint8_t UserBandVolume(const UserBandEar &ear, int band, int width);
// The volumes of the marked columns of both ears; other columns keep theirs.
void CalcUserBandVolumes(UserBandState &state);
// A loaded analysis file: reset, then columns from its marked bands, levels and options of
// bands 0..71 (levels held to 0..103), volumes. Sets `loaded`.
void ApplyAnalysisToUserBands(UserBandState &state, const AnalysisTables &tables);

// A volume as it goes out: 0..97 as it is, anything else 30.
uint8_t UserBandVolumeToSend(int volume);
// A volume edit's number as it goes out: 0..97 as typed, anything else 30.
uint8_t CheckedUserBandVolume(const QString &text);

// The 72 items of a frequency combo: "260Hz (1 OCT)", "280Hz", ..., "15,800Hz".
QStringList UserBandFreqItems();
// Order combos: names "USER B1".."USER B3" of numbers 1..3.
QString UserBandOrderName(int number);
// The two numbers that the second combo offers after `first` (1..3) in the first.
std::array<int, 2> UserBandSecondChoices(int first);
// The number that the third combo offers: the highest one neither `first` nor `second` is
// (second 0: only the first combo is chosen).
int UserBandThirdChoice(int first, int second);

// What one column sends, read from its controls.
struct UserBandColumn {
  int userBand = 1;  // 1..3, from the order combo
  int item = 24;     // 0..71, the frequency combo's item
  int width = 2;     // 1..3, 0 when no bandwidth is selected
  int volume = 30;   // 0..97; any other goes out as 30
};
// Parameters p1..p5 of a column's frame.
std::array<uint8_t, 5> UserBandParams(const UserBandColumn &c, bool tinnitus);
// Column 1..6: 'R' or 'S' with seed 0x38. True when the frame was written.
bool SendUserBand(int column, const UserBandColumn &c, bool tinnitus);

// ---- Bands and cycles ---------------------------------------------------------------------
constexpr uint8_t kCmdBandChoiceLeft = 0x50;   // 'P'
constexpr uint8_t kCmdBandChoiceRight = 0x51;  // 'Q'
constexpr uint8_t kCmdCycleLeft = 0x52;        // 'R'
constexpr uint8_t kCmdCycleRight = 0x53;       // 'S'
constexpr int kManagerBands = 9;
constexpr int kManagerBandItems = 5;
constexpr int kManagerCycles = 3;

// The five frequency names of band 0..8, in list order.
QStringList ManagerBandItems(int band);
// "Off", "Band 1" .. "Band 9".
QStringList ManagerCycleItems();

// Band items 0..4 packed two to a byte: odd band in bits 7..5, even band in bits 3..1.
std::array<uint8_t, 5> BandChoiceParams(const std::array<int, kManagerBands> &items);
// Cycles 0 (Off) or 1..9, then the priority.
std::array<uint8_t, 5> CycleParams(const std::array<int, kManagerCycles> &cycles, bool tinnitus);
bool SendBandChoiceFrame(uint8_t command, const std::array<int, kManagerBands> &items);
bool SendCycleFrame(uint8_t command, const std::array<int, kManagerCycles> &cycles, bool tinnitus);
