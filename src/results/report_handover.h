// What a test window hands to the report window just before it opens it: the header strings
// (g_bPrint72Band and g_strPrint*, declared in shared/globals.h) and the result tables below.
// The report reads them at every paint and when it prints, and never writes them.
// The fill functions take the window's data as arguments, so they depend on no window.
// This file may use src/shared and Qt Core.
#pragma once

#include "shared/globals.h"

#include <QString>
#include <array>
#include <cstdint>
#include <span>

constexpr int kPrintSixBandCount = 12;  // ear * 6 + band, bands 250 .. 8000 Hz

// Result values of the last fill.
extern std::array<uint8_t, kPrintSixBandCount> g_print6BandLevel;  // LevelCode, left then right
extern std::array<double, kBandTableSize> g_printBandLevel;        // 72-band levels by BandIndex
extern std::array<double, kBandTableSize> g_printCompareLevel;     // comparison levels by BandIndex
extern std::array<uint8_t, kBandTableSize> g_printBandMark;        // answer class 0..5 by BandIndex
extern uint8_t g_printCompare;                                      // 1: draw the comparison curve
extern std::array<uint8_t, kBandTableSize> g_printFreqOpt;         // band options, kept but unused
extern uint8_t g_printDeviceEdition;  // the edition the 72-band window opened with: 0xA3 shows the classes

// Positions in the automatic test's eleven-slot level arrays of 250, 500, 1000, 2000, 4000
// and 8000 Hz.
inline constexpr std::array<int, 6> kAutoTestReportSlots = {0, 1, 3, 5, 7, 9};

// Index of each USER INFO value in the loaded-file strings, in the file's key order.
enum LoadedUserInfoKey : int {
  kLoadedId = 0,
  kLoadedName,
  kLoadedAge,
  kLoadedBirth,
  kLoadedGender,
  kLoadedDate,
  kLoadedTransducer,
  kLoadedContact,
  kLoadedUserInfoCount,
};

// Header from the current test: sex, name, contact, birth, transducer letter, test date.
void FillReportHeaderFromClient();

// Automatic 6-band test: the levels of slots 0, 1, 3, 5, 7, 9 of each ear (low byte).
void FillReportFromAutoTest(std::span<const int32_t, 11> leftLevels, std::span<const int32_t, 11> rightLevels);

// 6-band manual test: the twelve levels in ear * 6 + band order.
void FillReportFromSixBand(std::span<const uint8_t, kPrintSixBandCount> levels);

// 72-band comparison window. loadedUserInfo holds the last loaded analysis file's USER INFO
// (missing keys read "-") and is used only when fileLoaded; a loaded CONTACT of "-" is
// replaced by "AIR" in it, as the report shows.
struct Band72ReportSource {
  std::span<const int32_t, kBandTableSize> bandLevel;
  std::span<const int32_t, kBandTableSize> compareLevel;
  std::span<const uint8_t, kBandTableSize> bandMark;
  std::span<const uint8_t, kBandTableSize> bandFreqOpt;
  bool compareTicked = false;
  bool fileLoaded = false;
  std::span<QString, kLoadedUserInfoCount> loadedUserInfo;
  // The edition the window keeps, not the process's: a report of results measured on an
  // 0xA3 device shows their classes after the device was lost. Unset, no edition is known
  // and no classes are shown, as in the process's and the report's own starting state.
  uint8_t edition = 0;
};
void FillReportFrom72Band(const Band72ReportSource &src);
