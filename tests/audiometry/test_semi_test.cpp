// The 6-band test's window-free rules: tone frames, slider arithmetic, Enter stepping, the
// arrow-key guard and the date stamps.
#include "audiometry/semi_test.h"
#include "link/frame.h"
#include "shared/globals.h"
#include "support/frame_recorder.h"
#include "support/process_state.h"

#include <QLocale>
#include <gtest/gtest.h>

#include <vector>

namespace {

// The fixture calls ResetProcessState before each test, so each test starts from its own settings
// rather than the shared globals left by the one before.
class SemiTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
  }

  // Builds the frame a test expects: header 0xA5 0xA3, five payload bytes, then CheckByte over
  // those seven bytes with 0x52 as its third argument.
  std::vector<uint8_t> Expected(std::array<uint8_t, 5> p) {
    std::vector<uint8_t> f{0xA5, 0xA3, p[0], p[1], p[2], p[3], p[4]};
    f.push_back(CheckByte(f.data(), f.size(), 0x52));
    return f;
  }

  // The tests read each frame SendSemiToneFrame sends from recorder_.frames.
  RecordingFrameWriter recorder_;
};

TEST_F(SemiTest, WorkedFrameLeft1000HzLevel25) {
  g_nSemiEar = 0;
  g_nSemiFreq = 2;
  g_semiLevel[SemiLevelIndex(0, 2)] = 25;
  g_bSemiToneOn = 1;
  ASSERT_TRUE(SendSemiToneFrame());
  ASSERT_EQ(recorder_.frames.size(), 1u);
  // Left ear puts band code 0x2B and level 25 (0x19) in payload bytes 0 and 1, zeroes the
  // right-ear pair, and ends with the switch byte 1.
  EXPECT_EQ(recorder_.frames[0], (std::vector<uint8_t>{0xA5, 0xA3, 0x2B, 0x19, 0x00, 0x00, 0x01, 0x8B}));
}

// Covers 2 ears × 6 bands × off/on, so 24 frames, each checked on its own.
TEST_F(SemiTest, FrameForEveryBandEarAndSwitchCarriesThatEarsOwnLevel) {
  const uint8_t codes[kSemiBands] = {0x10, 0x1B, 0x2B, 0x3B, 0x4B, 0x5B};
  for (int band = 0; band < kSemiBands; ++band) {
    // Different levels in the two ears, so a swapped pair shows.
    g_semiLevel[SemiLevelIndex(0, band)] = static_cast<uint8_t>(10 + band);
    g_semiLevel[SemiLevelIndex(1, band)] = static_cast<uint8_t>(70 + band);
  }
  for (int ear = 0; ear < 2; ++ear)
    for (int band = 0; band < kSemiBands; ++band)
      for (int on = 0; on < 2; ++on) {
        SCOPED_TRACE(testing::Message() << "ear " << ear << " band " << band << " on " << on);
        recorder_.frames.clear();
        g_nSemiEar = static_cast<uint8_t>(ear);
        g_nSemiFreq = static_cast<uint8_t>(band);
        g_bSemiToneOn = static_cast<uint8_t>(on);
        ASSERT_TRUE(SendSemiToneFrame());
        ASSERT_EQ(recorder_.frames.size(), 1u);
        const uint8_t level = static_cast<uint8_t>((ear ? 70 : 10) + band);
        const uint8_t sw = static_cast<uint8_t>(on);
        // Ear 0 fills the first code/level pair and ear 1 the second; the other pair stays zero
        // either way.
        const auto want = ear == 0 ? Expected({codes[band], level, 0, 0, sw}) : Expected({0, 0, codes[band], level, sw});
        EXPECT_EQ(recorder_.frames[0], want);
      }
}

TEST_F(SemiTest, FrameLevelIsClampedAndUnknownBandSendsCodeZero) {
  g_semiLevel[SemiLevelIndex(1, 3)] = 200;  // e.g. from a hand-edited file
  g_nSemiEar = 1;
  g_nSemiFreq = 3;
  // Param 3 is the right-ear level slot: the stored 200 goes out as 103.
  EXPECT_EQ(SemiToneParams()[3], 103);
  EXPECT_EQ(SemiFreqCode(6), 0);
  EXPECT_EQ(SemiFreqCode(-1), 0);
  // An index past the six bands still reads as "250Hz", and thousands are written with a comma.
  EXPECT_EQ(SemiFreqText(9), "250Hz");
  EXPECT_EQ(SemiFreqText(2), "1,000Hz");
}

TEST_F(SemiTest, WriteLatchStopsSending) {
  // With the write latch set, the send reports failure and records nothing.
  g_bTxError = 1;
  EXPECT_FALSE(SendSemiToneFrame());
  EXPECT_TRUE(recorder_.frames.empty());
  g_bTxError = 0;
}

// The slider is inverted and clamped: level = 103 - pos, so pos 98 gives level 5. The readout is
// level - 5, so 5 shows "0" and 103 shows "98". Positions -4 and 140 clamp to the ends.
TEST_F(SemiTest, SliderArithmeticAndReadout) {
  struct Case {
    int pos, level;
    const char *text;
  } cases[] = {{0, 103, "98"}, {103, 0, "-5"}, {98, 5, "0"}, {-4, 103, "98"}, {140, 0, "-5"}};
  for (const Case &c : cases) {
    EXPECT_EQ(SemiLevelFromSliderPos(c.pos), c.level) << c.pos;
    EXPECT_EQ(LevelCodeText(c.level), c.text) << c.pos;
  }
  EXPECT_EQ(SemiSliderPos(5), 98);
  EXPECT_EQ(SemiSliderPos(250), 0);
}

TEST_F(SemiTest, SliderMoveToSameLevelOnlyTurnsToneOn) {
  g_nSemiEar = 1;
  g_nSemiFreq = 4;
  // Level 5 is already stored, so nothing is written; the move only switches the tone on.
  EXPECT_FALSE(SemiApplySliderPos(SemiSliderPos(5)));
  EXPECT_EQ(g_bSemiToneOn, 1);
  EXPECT_EQ(g_bSemiModified, 0);

  EXPECT_TRUE(SemiApplySliderPos(SemiSliderPos(40)));
  EXPECT_EQ(g_semiLevel[SemiLevelIndex(1, 4)], 40);
  EXPECT_EQ(g_semiLevel[SemiLevelIndex(0, 4)], 5);  // the other ear is untouched
  EXPECT_EQ(g_bSemiModified, 1);
}

TEST_F(SemiTest, EnterTargets) {
  struct Case {
    int ear, band;
    std::optional<SemiSelection> next;
  } cases[] = {
      {0, 0, SemiSelection{0, 1}}, {0, 4, SemiSelection{0, 5}}, {0, 5, SemiSelection{1, 0}},
      {1, 2, SemiSelection{1, 3}}, {1, 5, std::nullopt},
  };
  // Enter walks the bands of ear 0, then those of ear 1; after ear 1's last band there is no
  // target.
  for (const Case &c : cases) EXPECT_EQ(SemiEnterTarget(c.ear, c.band), c.next) << c.ear << "/" << c.band;
}

TEST_F(SemiTest, ResetKeepsCursorLevel) {
  g_semiLevel[7] = 50;
  g_nSemiEar = 1;
  g_nSemiFreq = 3;
  g_bSemiToneOn = g_bSemiModified = g_bSemiControlsOn = g_bArrowKeyDown = g_bArrowNavGuard = 1;
  g_nSemiCursorLevel = 33;
  // Every level returns to 5 and every flag to 0, while the cursor level survives the reset.
  SemiResetState();
  for (uint8_t level : g_semiLevel) EXPECT_EQ(level, 5);
  EXPECT_EQ(g_nSemiEar + g_nSemiFreq + g_bSemiToneOn + g_bSemiModified + g_bSemiControlsOn + g_bArrowKeyDown +
                g_bArrowNavGuard,
            0);
  EXPECT_EQ(g_nSemiCursorLevel, 33);
}

TEST_F(SemiTest, DateStampsArePaddedAndIndependentOfLocale) {
  const QLocale saved;
  // Under a German default locale the stamps still come out as fixed zero-padded digits.
  QLocale::setDefault(QLocale(QLocale::German));
  const TestDateStamps s = MakeTestDateStamps(QDateTime(QDate(2021, 3, 5), QTime(7, 4)));
  QLocale::setDefault(saved);
  EXPECT_EQ(s.dateTime, "07:04 05/03/2021");
  EXPECT_EQ(s.suffix, "_2021-03-05");
  EXPECT_EQ(s.date, "05/03/2021");
}

TEST_F(SemiTest, ArrowGuard) {
  // Escape is handled here, and Enter is left to the caller.
  EXPECT_TRUE(SemiKeyDown(SemiKey::Escape));
  EXPECT_FALSE(SemiKeyDown(SemiKey::Enter));
  // An arrow that moved the focus onto a button which then fired: the next repeats are
  // swallowed until the key comes up.
  EXPECT_FALSE(SemiKeyDown(SemiKey::Arrow));
  // The click comes while the arrow is still down, so it sets the guard and the next arrow repeat
  // is swallowed.
  SemiNoteButtonClick();
  EXPECT_EQ(g_bArrowNavGuard, 1);
  EXPECT_TRUE(SemiKeyDown(SemiKey::Arrow));
  // Releasing the arrow clears both the guard and the key-down flag.
  SemiKeyUp(SemiKey::Arrow);
  EXPECT_EQ(g_bArrowNavGuard, 0);
  EXPECT_EQ(g_bArrowKeyDown, 0);
  // A mouse click without an arrow key down sets no guard.
  SemiNoteButtonClick();
  EXPECT_EQ(g_bArrowNavGuard, 0);
}

}  // namespace
