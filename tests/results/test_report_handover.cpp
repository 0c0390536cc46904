/*
 * Checks the three hand-overs into the print globals: six-band manual levels, the automatic test's
 * two ear arrays, and the 72-band window's tables with an optional loaded file's header. Each test
 * sets the client globals, calls one Fill function, then reads back the g_print* globals and
 * g_bPrint72Band, which tells which report kind is now set up. The print globals outlive each
 * call, so several tests check that a later hand-over overwrites what an earlier one left there.
 */
#include "results/report_handover.h"

#include <gtest/gtest.h>

namespace {

void SetClient() {
  g_strClientSex = QStringLiteral("FEMALE");
  g_strClientName = QStringLiteral("홍길순");
  g_strContact = QStringLiteral("AIR");
  g_strBirthDate = QStringLiteral("03/04/1961");
  g_strTransducer = QStringLiteral("E");
  g_strTestDate = QStringLiteral("12/12/2024");
}

// The header expected when no file is loaded: each print global must equal the client global that
// SetClient set.
void ExpectClientHeader() {
  EXPECT_EQ(g_strPrintSex, QStringLiteral("FEMALE"));
  EXPECT_EQ(g_strPrintName, QStringLiteral("홍길순"));
  EXPECT_EQ(g_strPrintContact, QStringLiteral("AIR"));
  EXPECT_EQ(g_strPrintBirth, QStringLiteral("03/04/1961"));
  EXPECT_EQ(g_strPrintTransducer, QStringLiteral("E"));
  EXPECT_EQ(g_strPrintDate, QStringLiteral("12/12/2024"));
}

// The 72-band window's tables, with values that differ per entry and per ear.
struct Band72Tables {
  std::array<int32_t, kBandTableSize> level{};
  std::array<int32_t, kBandTableSize> compare{};
  std::array<uint8_t, kBandTableSize> mark{};
  std::array<uint8_t, kBandTableSize> opt{};
  std::array<QString, kLoadedUserInfoCount> loaded;
  Band72Tables() {
    for (int i = 0; i < kBandTableSize; ++i) {
      // level runs 0..103 and compare runs the other way, so a copy that swaps the two tables or
      // shifts an index fails; entry 5, for example, has level 5 and compare 98.
      level[static_cast<size_t>(i)] = i % 104;
      compare[static_cast<size_t>(i)] = 103 - i % 104;
      // mark cycles through 0..5 and opt changes every seven entries, so the two byte tables also
      // differ from each other at most indices.
      mark[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 6);
      opt[static_cast<size_t>(i)] = static_cast<uint8_t>((i / 7) % 4);
    }
    loaded = {QStringLiteral("77"),    QStringLiteral("LOADED NAME"), QStringLiteral("-"),
              QStringLiteral("01/02/1950"), QStringLiteral("MALE"), QStringLiteral("09:30 05/06/2023"),
              QStringLiteral("H"),     QStringLiteral("BONE")};
  }
  // The parameter compare hides the member, so the table is reached through this->compare; edition
  // defaults to kEditionRudovu.
  Band72ReportSource Source(bool fileLoaded, bool compare, uint8_t edition = kEditionRudovu) {
    return Band72ReportSource{level, this->compare, mark, opt, compare, fileLoaded, loaded, edition};
  }
};

}  // namespace

TEST(ReportHandover, SixBandManualCopiesLevelsInEarOrderAndTheClientHeader) {
  SetClient();
  // Set to 1 beforehand so the test shows that the six-band hand-over clears it.
  g_bPrint72Band = 1;
  const std::array<uint8_t, 12> levels = {0, 10, 20, 30, 40, 103, 5, 15, 25, 35, 45, 55};
  FillReportFromSixBand(levels);
  EXPECT_EQ(g_print6BandLevel, levels);
  EXPECT_EQ(g_bPrint72Band, 0);
  ExpectClientHeader();
}

TEST(ReportHandover, AutomaticTestTakesSlotsOfEachEarAndTheirLowByte) {
  SetClient();
  g_bPrint72Band = 1;
  std::array<int32_t, 11> left{}, right{};
  for (int i = 0; i < 11; ++i) {
    left[static_cast<size_t>(i)] = 10 + i;
    right[static_cast<size_t>(i)] = 50 + i;
  }
  right[9] = 0x100 + 98;  // only the low byte goes to the report
  FillReportFromAutoTest(left, right);
  // Slots 0, 1, 3, 5, 7 and 9 of each ear are taken, left ear first: left gives 10, 11, 13, 15,
  // 17, 19; right[9] is 0x100 + 98 = 354, whose low byte is 98.
  const std::array<uint8_t, 12> expected = {10, 11, 13, 15, 17, 19, 50, 51, 53, 55, 57, 98};
  EXPECT_EQ(g_print6BandLevel, expected);
  EXPECT_EQ(g_bPrint72Band, 0);
  ExpectClientHeader();
}

TEST(ReportHandover, Band72CopiesTablesAndTheCompareState) {
  SetClient();
  Band72Tables t;
  FillReportFrom72Band(t.Source(false, true));
  for (size_t i = 0; i < static_cast<size_t>(kBandTableSize); ++i) {
    ASSERT_EQ(g_printBandLevel[i], static_cast<double>(t.level[i])) << i;
    ASSERT_EQ(g_printCompareLevel[i], static_cast<double>(t.compare[i])) << i;
    ASSERT_EQ(g_printBandMark[i], t.mark[i]) << i;
    ASSERT_EQ(g_printFreqOpt[i], t.opt[i]) << i;
  }
  EXPECT_EQ(g_printCompare, 1);
  EXPECT_EQ(g_bPrint72Band, 1);
  ExpectClientHeader();  // nothing loaded: the window's own test

  // The edition is the window's, whatever the process's is now (a lost device resets it).
  g_nDeviceEdition = kEditionVador;
  // Changing g_nDeviceEdition after the first call leaves what was already handed over unchanged.
  EXPECT_EQ(g_printDeviceEdition, kEditionRudovu);
  FillReportFrom72Band(t.Source(false, false, kEditionVador));
  EXPECT_EQ(g_printCompare, 0);
  EXPECT_EQ(g_printDeviceEdition, kEditionVador);
}

TEST(ReportHandover, Band72HeaderFromALoadedFile) {
  struct Case {
    const char *transducer, *contact;
    const char *printTransducer, *printContact;
  };
  // E and H are spelled out, and any other transducer text, "-" included, is kept as it stands; a
  // contact of "-" is shown as AIR and also written back into the loaded table.
  const Case cases[] = {
      {"E", "BONE", "EAR PHONES", "BONE"},
      {"H", "AIR", "HEAD PHONES", "AIR"},
      {"H", "-", "HEAD PHONES", "AIR"},  // file without CONTACT
      {"-", "AIR", "-", "AIR"},          // file without TRANSDUCER: its own "-", not a stale text
      {"X", "AIR", "X", "AIR"},
  };
  for (const Case &c : cases) {
    SetClient();
    g_strPrintTransducer = QStringLiteral("E");  // left by an earlier report of another client
    Band72Tables t;
    t.loaded[kLoadedTransducer] = QString::fromLatin1(c.transducer);
    t.loaded[kLoadedContact] = QString::fromLatin1(c.contact);
    FillReportFrom72Band(t.Source(true, false));
    EXPECT_EQ(g_strPrintTransducer, QString::fromLatin1(c.printTransducer)) << c.transducer;
    EXPECT_EQ(g_strPrintContact, QString::fromLatin1(c.printContact)) << c.contact;
    EXPECT_EQ(t.loaded[kLoadedContact], QString::fromLatin1(c.printContact)) << "loaded contact keeps what the report shows";
    EXPECT_EQ(g_strPrintSex, QStringLiteral("MALE"));
    EXPECT_EQ(g_strPrintName, QStringLiteral("LOADED NAME"));
    EXPECT_EQ(g_strPrintBirth, QStringLiteral("01/02/1950"));
    EXPECT_EQ(g_strPrintDate, QStringLiteral("09:30 05/06/2023"));
    EXPECT_EQ(g_bPrint72Band, 1);
  }
}

TEST(ReportHandover, ASixBandReportAfterALoadedBand72ReportShowsTheLetterAgain) {
  SetClient();
  Band72Tables t;
  // The loaded file's transducer H makes the header HEAD PHONES, so the six-band call below must
  // bring back the client's own letter E.
  FillReportFrom72Band(t.Source(true, false));
  ASSERT_EQ(g_strPrintTransducer, QStringLiteral("HEAD PHONES"));
  const std::array<uint8_t, 12> untested = {5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5};
  FillReportFromSixBand(untested);
  EXPECT_EQ(g_bPrint72Band, 0);
  EXPECT_EQ(g_print6BandLevel, untested);
  ExpectClientHeader();
}
