// Band index, level and frequency codes, answer classes and band options.
#include <gtest/gtest.h>

#include "link/frame.h"
#include "results/band_tables.h"
#include "results/class_drawing.h"

namespace {

// The cases show how the flat index is built: ear × 84 + octave × 12 + semitone. For example, ear
// 1, octave 2, semitone 5 gives 84 + 24 + 5 = 113. Index 83 is the left ear's last band and 84 the
// right ear's first, and both ears share the same Hz at the same octave and semitone.
TEST(BandIndex, RowsNeverMixEars) {
  struct Case {
    int ear, octave, semitone, index, hz;
  } const cases[] = {
      {0, 0, 0, 0, 260},    {0, 0, 11, 11, 490},   {0, 1, 0, 12, 520},     {0, 6, 11, 83, 31610},
      {1, 0, 0, 84, 260},   {1, 2, 5, 113, 1400},  {1, 5, 11, 155, 15800}, {1, 6, 11, 167, 31610},
  };
  for (const Case &c : cases) {
    const BandIndex i = MakeBandIndex(c.ear, c.octave, c.semitone);
    EXPECT_EQ(i, c.index);
    EXPECT_EQ(BandEar(i), c.ear) << i;
    EXPECT_EQ(BandOctave(i), c.octave) << i;
    EXPECT_EQ(BandSemitone(i), c.semitone) << i;
    // Rows run seven per ear, so index 113 lies in row 1 × 7 + 2 = 9 and index 84 starts row 7.
    EXPECT_EQ(BandRow(i), c.ear * 7 + c.octave) << i;
    // The pane index drops the ear: 113 gives 2 × 12 + 5 = 29, the same as left index 29.
    EXPECT_EQ(BandPaneIndex(i), c.octave * 12 + c.semitone) << i;
    EXPECT_EQ(BandFreqHz(i), c.hz) << i;
    // The label table is indexed by the flat index and must match formatting that band's Hz.
    EXPECT_EQ(g_strFreqLabels[i], FormatFreqLabel(c.hz)) << i;
  }
}

// A code's text is the code minus 5, so 0 gives "-5" and 103 gives "98". The slider runs the other
// way (position = 103 − code), and SliderPosToLevelCode undoes it. Valid codes are 0 to 103
// inclusive.
TEST(LevelCode, DisplayAndSliderAndFrequencyCodes) {
  EXPECT_EQ(LevelCodeText(0), QStringLiteral("-5"));
  EXPECT_EQ(LevelCodeText(5), QStringLiteral("0"));
  EXPECT_EQ(LevelCodeText(103), QStringLiteral("98"));
  EXPECT_EQ(LevelCodeToSliderPos(103), 0);
  EXPECT_EQ(LevelCodeToSliderPos(5), 98);
  EXPECT_EQ(SliderPosToLevelCode(98), 5);
  EXPECT_FALSE(IsValidLevelCode(-1));
  EXPECT_TRUE(IsValidLevelCode(103));
  EXPECT_FALSE(IsValidLevelCode(104));

  struct Case {
    int octave, semitone;
    uint8_t code;
  } const codes[] = {{0, 0, 0x10}, {0, 11, 0x1B}, {1, 0, 0x20}, {1, 11, 0x2B}, {4, 11, 0x5B}, {6, 11, 0x7B}};
  // The codes follow octave + 1 in the high nibble and the semitone in the low one: octave 4,
  // semitone 11 gives 0x5B.
  for (const Case &c : codes) EXPECT_EQ(BandFreqCode(c.octave, c.semitone), c.code) << c.octave << "/" << c.semitone;
  EXPECT_EQ(BandFreqCodeOf(MakeBandIndex(1, 1, 0)), 0x20);  // the ear is not part of the code
}

// Codes 0 to 5 have their own colours; 6 and 255 fall back to black. Edition kEditionVador shows
// black for every code, and only kEditionRudovu has mark icons.
TEST(CommentClass, ColoursAndLampIconsOnlyForEditionA3) {
  const QColor colours[] = {QColor(0, 0, 0),     QColor(127, 220, 40), QColor(24, 144, 255),
                            QColor(102, 0, 102), QColor(255, 0, 0),    QColor(255, 153, 204)};
  for (uint8_t code = 0; code < kCommentClassCount; ++code) EXPECT_EQ(CommentClassColor(code), colours[code]) << int(code);
  EXPECT_EQ(CommentClassColor(6), QColor(0, 0, 0));
  EXPECT_EQ(CommentClassColor(255), QColor(0, 0, 0));
  for (uint8_t code = 0; code < kCommentClassCount; ++code) {
    EXPECT_EQ(ShownClassColor(code, kEditionRudovu), colours[code]) << int(code);
    EXPECT_EQ(ShownClassColor(code, kEditionVador), QColor(0, 0, 0)) << int(code);
  }
  EXPECT_EQ(ShownClassColor(9, kEditionRudovu), QColor(0, 0, 0));
  // The lamps take the class colours; the lamp of no class is grey, not black.
  for (uint8_t code = 1; code < kCommentClassCount; ++code) EXPECT_EQ(CommentClassLampColor(code), colours[code]) << int(code);
  EXPECT_EQ(CommentClassLampColor(kCommentNone), QColor(150, 150, 150));
  EXPECT_EQ(CommentClassLampColor(6), QColor(150, 150, 150));
  EXPECT_TRUE(BandMarkHasIcon(kEditionRudovu));
  EXPECT_FALSE(BandMarkHasIcon(kEditionVador));
}

// Reset fills levels and compare levels with 5, marks and options with 0, and clears the counts
// and mode flag; the row selection is left alone.
TEST(BandTables, ResetAndOptionCounts) {
  g_bandLevel.fill(77);
  g_compareLevel.fill(1);
  g_bandMark.fill(3);
  g_bandFreqOpt.fill(2);
  g_freqOptCountLeft = g_freqOptCountRight = g_freqOptCountWork = 3;
  g_modeFlag = 1;
  g_bandRow = 9;
  ResetBandTestTables();
  for (int i = 0; i < kBandTableSize; ++i) {
    ASSERT_EQ(g_bandLevel[i], 5);
    ASSERT_EQ(g_compareLevel[i], 5);
    ASSERT_EQ(g_bandMark[i], 0);
    ASSERT_EQ(g_bandFreqOpt[i], 0);
  }
  EXPECT_EQ(g_freqOptCountLeft + g_freqOptCountRight + g_freqOptCountWork + g_modeFlag, 0);
  EXPECT_EQ(g_bandRow, 9);  // the selection is the window's

  BandByteTable opts{};
  opts[83] = kFreqOptNarrow;  // left ear, seventh octave
  opts[84] = kFreqOptWide;    // right ear, first band
  opts[100] = kFreqOptNormal;
  // Options are counted within one ear's 84 bands, so 83 counts for the left ear and 84 and 100
  // for the right.
  EXPECT_EQ(CountFreqOptions(opts, kEarLeft), 1);
  EXPECT_EQ(CountFreqOptions(opts, kEarRight), 2);
}

}  // namespace
