// The 72-band test's window-free rules: the tone frame of the selection, the default level
// of an untested band, Enter stepping and the band options. (The run: test_threshold_run.cpp.)
#include "audiometry/band_test.h"

#include <gtest/gtest.h>

namespace {

TEST(BandTestRules, DefaultLevelOfAnUntestedBand) {
  struct Case {
    int row, semitone;
    int32_t previous;  // level of the band before it (index - 1)
    int32_t expected;
  };
  const Case cases[] = {
      {2, 3, 50, 38},   // 12 below the previous semitone
      {2, 3, 15, 4},    // below 5: 4
      {2, 3, 17, 5},    // exactly 5: stays untested
      {2, 3, 3, 3},     // 5 or less: copied
      {2, 3, 5, 5},
      {1, 0, 40, 40},   // first semitone of a later row: the previous row's B, unchanged
      {7, 0, 5, 5},     // right ear's first band: the left ear's seventh-octave B
      {7, 0, 66, 66},
      {2, 3, 200, 91},  // a file's out-of-range level is clamped before the rule
      {1, 0, 200, 103},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "row " << c.row << " semitone " << c.semitone << " previous " << c.previous);
    BandLevelTable levels;
    levels.fill(kLevelCodeUntested);
    const BandIndex index = BandIndexOfRow(c.row, c.semitone);
    levels[static_cast<size_t>(index - 1)] = c.previous;
    EXPECT_EQ(DefaultBandLevel(levels, c.row, c.semitone), c.expected);
  }
  BandLevelTable levels;
  levels.fill(kLevelCodeUntested);
  EXPECT_EQ(DefaultBandLevel(levels, 0, 0), 5);  // row 0, semitone 0 keeps 5
  levels[BandIndexOfRow(3, 4)] = 60;             // a tested band keeps its level
  levels[BandIndexOfRow(3, 3)] = 90;
  EXPECT_EQ(DefaultBandLevel(levels, 3, 4), 60);
}

TEST(BandTestRules, ToneParamsUseTheSelectedEarsPairAndNeverNameASemitone12) {
  g_bandLevel.fill(kLevelCodeUntested);
  g_bandRow = 9;  // right ear, third octave
  g_toneEar = 2;
  g_octaveCode = 0x30;
  g_bandNote = 4;
  g_bandLevel[BandIndexOfRow(9, 4)] = 200;  // as a file may hold it
  EXPECT_EQ(Band72ToneParams(true), (std::array<uint8_t, 5>{0, 0, 0x34, 103, 1}));
  g_bandRow = 2;
  g_toneEar = 1;
  g_bandNote = 12;  // between two octaves of the run
  g_bandLevel[BandIndexOfRow(2, 11)] = 47;
  g_bandLevel[BandIndexOfRow(3, 0)] = 9;
  EXPECT_EQ(Band72ToneParams(false), (std::array<uint8_t, 5>{0x3B, 47, 0, 0, 0}));
  g_bandRow = 13;  // the last row: no read past the table
  g_toneEar = 2;
  g_octaveCode = 0x70;
  EXPECT_EQ(SelectedBandIndex(), 167);
  g_bandRow = 0;
  g_bandNote = 0;
  g_toneEar = 1;
  g_octaveCode = 0x10;
  g_bandLevel.fill(kLevelCodeUntested);
}

TEST(BandTestRules, EnterTargets) {
  using K = Band72EnterStep::Kind;
  EXPECT_EQ(Band72EnterTarget(0, 0), (Band72EnterStep{K::NextSemitone}));
  EXPECT_EQ(Band72EnterTarget(9, 10), (Band72EnterStep{K::NextSemitone}));
  EXPECT_EQ(Band72EnterTarget(0, 11), (Band72EnterStep{K::NextOctave, 1}));
  EXPECT_EQ(Band72EnterTarget(4, 11), (Band72EnterStep{K::NextOctave, 5}));
  EXPECT_EQ(Band72EnterTarget(11, 11), (Band72EnterStep{K::NextOctave, 5}));
  EXPECT_EQ(Band72EnterTarget(5, 11), (Band72EnterStep{K::ToRightEar}));
  EXPECT_EQ(Band72EnterTarget(12, 11), (Band72EnterStep{K::StayAtEnd}));
  EXPECT_EQ(Band72EnterTarget(6, 11), (Band72EnterStep{K::NoOctave}));
  EXPECT_EQ(Band72EnterTarget(13, 11), (Band72EnterStep{K::NoOctave}));
}

TEST(BandTestRules, BandOptionsKeepAtMostThreePerEarAndRecount) {
  BandByteTable opt{};
  uint8_t count = 99;
  EXPECT_FALSE(ApplyBandFreqOption(opt, 2, 0, 0, &count));  // Disable on Disable: no change
  EXPECT_EQ(count, 0);                                        // never wraps below 0
  EXPECT_TRUE(ApplyBandFreqOption(opt, 2, 0, 1, &count));
  EXPECT_TRUE(ApplyBandFreqOption(opt, 3, 5, 2, &count));
  EXPECT_TRUE(ApplyBandFreqOption(opt, 6, 11, 3, &count));  // the seventh octave counts too
  EXPECT_EQ(count, 3);
  EXPECT_FALSE(ApplyBandFreqOption(opt, 2, 1, 1, &count));  // a fourth band stays at Disable
  EXPECT_EQ(opt[BandIndexOfRow(2, 1)], 0);
  EXPECT_TRUE(ApplyBandFreqOption(opt, 2, 0, 3, &count));   // a band holding one may change it
  EXPECT_EQ(opt[BandIndexOfRow(2, 0)], 3);
  // The other ear has its own three.
  EXPECT_TRUE(ApplyBandFreqOption(opt, 7, 0, 2, &count));
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(ApplyBandFreqOption(opt, 3, 5, 0, &count));
  EXPECT_EQ(count, 2);
  EXPECT_TRUE(ApplyBandFreqOption(opt, 2, 1, 1, &count));  // the freed place is taken
  EXPECT_EQ(count, 3);
  // A file may bring four: the count shows 3 and no band can be added.
  opt[BandIndexOfRow(4, 4)] = 2;
  EXPECT_FALSE(ApplyBandFreqOption(opt, 4, 5, 1, &count));
  EXPECT_EQ(count, 3);
}

TEST(BandTestRules, OptionListItemColours) {
  EXPECT_EQ(FreqOptItemColorsFor(0, false).text, 0x000000u);
  EXPECT_EQ(FreqOptItemColorsFor(0, false).background, 0xFFFFFFu);
  EXPECT_EQ(FreqOptItemColorsFor(2, false).text, 0xFF3232u);
  EXPECT_EQ(FreqOptItemColorsFor(0, true).text, 0xFFFFFFu);
  EXPECT_EQ(FreqOptItemColorsFor(0, true).background, 0x000000u);
  EXPECT_EQ(FreqOptItemColorsFor(3, true).background, 0xFF5A32u);
}

}  // namespace
