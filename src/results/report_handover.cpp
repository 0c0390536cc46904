/*
 * Copies a test window's results and the client header into the process-wide print tables that the
 * report window reads. Each of the three fill paths writes only its own result table and sets
 * g_bPrint72Band, 0 after a six-band fill and 1 after a 72-band fill, to say which table is
 * current. The header strings come from the current client, except after a 72-band fill with a
 * file loaded, when they come from that file's USER INFO. Tables that a fill does not touch keep
 * whatever an earlier fill left in them.
 */
#include "results/report_handover.h"

#include <algorithm>

// ResetResultsState (results_state.cpp) puts these back to the values given here.
std::array<uint8_t, kPrintSixBandCount> g_print6BandLevel{};
std::array<double, kBandTableSize> g_printBandLevel{};
std::array<double, kBandTableSize> g_printCompareLevel{};
std::array<uint8_t, kBandTableSize> g_printBandMark{};
uint8_t g_printCompare = 0;
std::array<uint8_t, kBandTableSize> g_printFreqOpt{};
uint8_t g_printDeviceEdition = 0;

void FillReportHeaderFromClient() {
  g_strPrintSex = g_strClientSex;
  g_strPrintName = g_strClientName;
  g_strPrintContact = g_strContact;
  g_strPrintBirth = g_strBirthDate;
  g_strPrintTransducer = g_strTransducer;
  g_strPrintDate = g_strTestDate;
}

void FillReportFromAutoTest(std::span<const int32_t, 11> leftLevels, std::span<const int32_t, 11> rightLevels) {
  // Each of the six report bands reads one slot of both ears; for example band 2 reads slot 3,
  // writing the left level to [2] and the right level to [8].
  for (size_t band = 0; band < kAutoTestReportSlots.size(); ++band) {
    const auto slot = static_cast<size_t>(kAutoTestReportSlots[band]);
    // Only the low byte is kept, so a level of 260 would be stored as 4.
    g_print6BandLevel[band] = static_cast<uint8_t>(leftLevels[slot] & 0xFF);
    g_print6BandLevel[band + 6] = static_cast<uint8_t>(rightLevels[slot] & 0xFF);
  }
  // Tells the report to draw the six-band table instead of whatever an earlier 72-band fill left.
  g_bPrint72Band = 0;
  FillReportHeaderFromClient();
}

void FillReportFromSixBand(std::span<const uint8_t, kPrintSixBandCount> levels) {
  // Both spans have the fixed extent 12, so this copy always fills the whole table.
  std::copy(levels.begin(), levels.end(), g_print6BandLevel.begin());
  g_bPrint72Band = 0;
  FillReportHeaderFromClient();
}

void FillReportFrom72Band(const Band72ReportSource &src) {
  std::copy(src.bandMark.begin(), src.bandMark.end(), g_printBandMark.begin());
  std::copy(src.bandFreqOpt.begin(), src.bandFreqOpt.end(), g_printFreqOpt.begin());
  for (size_t i = 0; i < static_cast<size_t>(kBandTableSize); ++i) {
    g_printBandLevel[i] = static_cast<double>(src.bandLevel[i]);
    g_printCompareLevel[i] = static_cast<double>(src.compareLevel[i]);
  }

  if (src.fileLoaded) {
    // The span is over non-const strings, so the CONTACT substitution below writes into the
    // caller's strings, not a copy.
    std::span<QString, kLoadedUserInfoCount> info = src.loadedUserInfo;
    // Any other value is the loaded file's own; keeping the previous report's text would
    // show another client's transducer under this client's name.
    g_strPrintTransducer = TransducerNameOfTag(info[kLoadedTransducer]);
    if (info[kLoadedContact] == QLatin1String("-")) info[kLoadedContact] = QStringLiteral("AIR");
    g_strPrintSex = info[kLoadedGender];
    g_strPrintName = info[kLoadedName];
    g_strPrintContact = info[kLoadedContact];
    g_strPrintBirth = info[kLoadedBirth];
    g_strPrintDate = info[kLoadedDate];
  } else {
    // Without a loaded file the header comes from the current client, as in the six-band paths.
    FillReportHeaderFromClient();
  }

  g_printCompare = src.compareTicked ? 1 : 0;
  // The edition comes from the source, not from g_nDeviceEdition.
  g_printDeviceEdition = src.edition;
  g_bPrint72Band = 1;
}
