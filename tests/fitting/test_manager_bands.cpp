// The hearing manager's frames and user-band rules without a window: frames byte for byte
// at the frame writer, the columns and volumes an analysis file gives, and the order combos.
#include "fitting/manager_bands.h"
#include "link/frame.h"
#include "results/analysis_file.h"
#include "shared/globals.h"
#include "support/file_helpers.h"
#include "support/frame_recorder.h"
#include "support/process_state.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Frame = std::vector<uint8_t>;

Frame WithCheck(Frame f, uint8_t seed) {
  f.push_back(CheckByte(f.data(), f.size(), seed));
  return f;
}

class ManagerFramesTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetProcessState(); }
  void TearDown() override { g_bTxError = 0; }
  RecordingFrameWriter recorder_;
};

TEST_F(ManagerFramesTest, UserBandFramesAsTheDeviceReadsThem) {
  // Column 1 at the start values: USER B1, item 24 (1,070 Hz), Normal, volume 30, Hearing.
  EXPECT_TRUE(SendUserBand(1, UserBandColumn{1, 24, 2, 30}, false));
  // Column 6: USER B3, item 48, Normal, volume 30, Tinnitus.
  EXPECT_TRUE(SendUserBand(6, UserBandColumn{3, 48, 2, 30}, true));
  // Column 3 goes out as 'R', column 4 as 'S'; the last item of the grid is octave 6, B#.
  EXPECT_TRUE(SendUserBand(3, UserBandColumn{2, 71, 3, 97}, false));
  EXPECT_TRUE(SendUserBand(4, UserBandColumn{1, 0, 1, 0}, false));
  ASSERT_EQ(recorder_.frames.size(), 4u);
  EXPECT_EQ(recorder_.frames[0], (Frame{0xA5, 0x52, 0x01, 0x03, 0x01, 0x02, 0x1E, 0xEE}));
  EXPECT_EQ(recorder_.frames[1], (Frame{0xA5, 0x53, 0x13, 0x05, 0x01, 0x02, 0x1E, 0x6C}));
  EXPECT_EQ(recorder_.frames[2], WithCheck({0xA5, 0x52, 0x02, 0x06, 0x0C, 0x03, 97}, kSeedManager));
  EXPECT_EQ(recorder_.frames[3], WithCheck({0xA5, 0x53, 0x01, 0x01, 0x01, 0x01, 0}, kSeedManager));
}

TEST_F(ManagerFramesTest, BandAndCycleFramesAsTheDeviceReadsThem) {
  EXPECT_TRUE(SendBandChoiceFrame(kCmdBandChoiceLeft, {}));
  EXPECT_TRUE(SendCycleFrame(kCmdCycleLeft, {}, false));
  EXPECT_TRUE(SendBandChoiceFrame(kCmdBandChoiceLeft, {1, 2, 3, 4, 0, 0, 0, 0, 4}));
  // The right ear's frames, with the highest items and the priority.
  EXPECT_TRUE(SendBandChoiceFrame(kCmdBandChoiceRight, {4, 4, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_TRUE(SendCycleFrame(kCmdCycleRight, {9, 0, 5}, true));
  ASSERT_EQ(recorder_.frames.size(), 5u);
  EXPECT_EQ(recorder_.frames[0], (Frame{0xA5, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE3}));
  EXPECT_EQ(recorder_.frames[1], (Frame{0xA5, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF2}));
  EXPECT_EQ(recorder_.frames[2], (Frame{0xA5, 0x50, 0x24, 0x68, 0x00, 0x00, 0x80, 0x54}));
  EXPECT_EQ(recorder_.frames[3], WithCheck({0xA5, 0x51, 0x88, 0, 0, 0, 0}, kSeedDefault));
  EXPECT_EQ(recorder_.frames[4], WithCheck({0xA5, 0x53, 9, 0, 5, 1, 0}, kSeedDefault));
}

TEST_F(ManagerFramesTest, NothingIsWrittenWhileAWriteHasFailed) {
  g_bTxError = 1;
  EXPECT_FALSE(SendUserBand(1, UserBandColumn{}, false));
  EXPECT_FALSE(SendBandChoiceFrame(kCmdBandChoiceLeft, {}));
  EXPECT_FALSE(SendCycleFrame(kCmdCycleRight, {}, false));
  EXPECT_TRUE(recorder_.frames.empty());
  // A write of nothing latches the failure.
  g_bTxError = 0;
  recorder_.fail = true;
  EXPECT_FALSE(SendUserBand(2, UserBandColumn{}, false));
  EXPECT_EQ(g_bTxError, 1);
}

// The fixture's left ear has band 0 Wide and 2 A (band 21) Narrow; its right ear has an
// option 5 on band 4, then four marked bands (27, 36, 53, 67) and one in the seventh octave.
TEST(UserBandLoadTest, MarkedBandsBecomeColumnsWithTheirVolumes) {
  AnalysisTables tables;
  ASSERT_TRUE(ReadAnalysisFile(DataPath("user_bands.dgs"), &tables));
  UserBandState state;
  state.tinnitus = 1;
  state.sentNoted = 1;
  ApplyAnalysisToUserBands(state, tables);

  EXPECT_EQ(state.loaded, 1);
  EXPECT_EQ(state.tinnitus, 0);
  EXPECT_EQ(state.sentNoted, 0);
  const UserBandEar &left = state.ears[kEarLeft];
  EXPECT_EQ(left.band, (std::array<uint8_t, 3>{0, 21, 48}));
  EXPECT_EQ(left.width, (std::array<uint8_t, 3>{1, 3, 2}));
  // Band 0 Wide: bands 0..4 only (60 - 4); band 21 Narrow: bands 20..22 (45 - 4).
  EXPECT_EQ(left.volume, (std::array<uint8_t, 3>{56, 41, 30}));
  EXPECT_EQ(left.level[5], 90);
  EXPECT_EQ(left.level[30], 5);

  const UserBandEar &right = state.ears[kEarRight];
  // Option 5 and the fourth and seventh-octave marks take no column; volumes stay in step.
  EXPECT_EQ(right.band, (std::array<uint8_t, 3>{27, 36, 53}));
  EXPECT_EQ(right.width, (std::array<uint8_t, 3>{2, 1, 3}));
  // 53 Narrow reaches level 103 at band 54: 99, more than the device takes.
  EXPECT_EQ(right.volume, (std::array<uint8_t, 3>{66, 76, 99}));
}

// A saved file cut short inside the right ear's fifth octave ("5 F  RV FREQ_OPT=" without its
// value or line end): the bands before the cut are taken as the whole file gives them, the
// value on the cut line and everything after it are read as their defaults (no mark,
// level 5), and the count says so, naming the cut key first.
TEST(UserBandLoadTest, ACutFileGivesTheBandsBeforeTheCutAndCountsTheRest) {
  QTemporaryDir dir;
  AnalysisTables whole;
  ASSERT_TRUE(ReadAnalysisFile(DataPath("user_bands.dgs"), &whole));
  const QString saved = dir.filePath(QStringLiteral("saved.dgs"));
  ASSERT_TRUE(WriteAnalysisFile(saved, whole));
  const QString cut = dir.filePath(QStringLiteral("cut.dgs"));
  WriteRaw(cut, CutAfter(ReadAll(saved), "[RIGHT]", "5 F  RV FREQ_OPT="));

  AnalysisTables tables;
  MissingValues missing;
  ASSERT_TRUE(ReadAnalysisFile(cut, &tables, &missing));
  // Row 5 from its sixth FREQ_OPT on (7 + 12 + 12), and rows 6 and 7 (2 * 36).
  EXPECT_EQ(missing.missing, 103);
  EXPECT_EQ(missing.firstSection, QStringLiteral("RIGHT"));
  EXPECT_EQ(missing.firstKey, QStringLiteral("5 F  RV FREQ_OPT"));
  EXPECT_TRUE(missing.fileCut);
  EXPECT_EQ(missing.cutKey, QStringLiteral("5 F  RV FREQ_OPT"));
  UserBandState state;
  ApplyAnalysisToUserBands(state, tables);

  // The left ear lies wholly before the cut: as the whole file gives it.
  const UserBandEar &left = state.ears[kEarLeft];
  EXPECT_EQ(left.band, (std::array<uint8_t, 3>{0, 21, 48}));
  EXPECT_EQ(left.width, (std::array<uint8_t, 3>{1, 3, 2}));
  EXPECT_EQ(left.volume, (std::array<uint8_t, 3>{56, 41, 30}));
  // The right ear keeps its marks at 27 and 36 and their volumes (70 and 80, less 4); the
  // marks at 53, 67 and 84 were cut off, so the third column keeps its start values.
  const UserBandEar &right = state.ears[kEarRight];
  EXPECT_EQ(right.band, (std::array<uint8_t, 3>{27, 36, 48}));
  EXPECT_EQ(right.width, (std::array<uint8_t, 3>{2, 1, 2}));
  EXPECT_EQ(right.volume, (std::array<uint8_t, 3>{66, 76, 30}));
  EXPECT_EQ(right.level[41], 103);  // "4 F  OCTAVE", before the cut
  EXPECT_EQ(right.level[54], 5);    // "5 F# OCTAVE=103", after it
  EXPECT_EQ(right.option[53], 0);
}

TEST(UserBandLoadTest, VolumesBeyondWhatTheDeviceTakesAreKeptAndGoOutAs30) {
  UserBandEar ear;
  ear.level.fill(0);  // every level under 4: -4 as a byte
  EXPECT_EQ(UserBandVolume(ear, 10, kFreqOptNormal), 252);
  ear.level[71] = 103;
  EXPECT_EQ(UserBandVolume(ear, 71, kFreqOptWide), 99);
  EXPECT_EQ(UserBandVolume(ear, 66, kFreqOptWide), 252);  // band 71 is five away
  EXPECT_EQ(UserBandVolume(ear, 67, kFreqOptWide), 99);
  ear.level[60] = 3;
  EXPECT_EQ(UserBandVolume(ear, 60, kFreqOptNarrow), 255);
  ear.level[50] = 101;
  EXPECT_EQ(UserBandVolume(ear, 50, kFreqOptNarrow), 97);

  // Held to the nearest limit, 99 would go out as 97: louder than prescribed.
  struct Case {
    int volume, sent;
  } const cases[] = {{0, 0}, {97, 97}, {98, 30}, {99, 30}, {252, 30}, {255, 30}, {-1, 30}};
  for (const Case &c : cases) {
    EXPECT_EQ(UserBandVolumeToSend(c.volume), c.sent) << c.volume;
    EXPECT_EQ(UserBandParams(UserBandColumn{1, 24, 2, c.volume}, false)[4], c.sent) << c.volume;
  }
}

TEST(UserBandLoadTest, LevelsOutsideTheCodesAreHeldAndNoMarkGivesTheResetColumns) {
  AnalysisTables tables;
  tables.level[static_cast<size_t>(MakeBandIndex(kEarLeft, 0, 3))] = 250;
  tables.level[static_cast<size_t>(MakeBandIndex(kEarRight, 0, 3))] = -7;
  UserBandState state;
  ApplyAnalysisToUserBands(state, tables);
  EXPECT_EQ(state.ears[kEarLeft].level[3], 103);
  EXPECT_EQ(state.ears[kEarRight].level[3], 0);
  for (const UserBandEar &ear : state.ears) {
    EXPECT_EQ(ear.band, (std::array<uint8_t, 3>{24, 36, 48}));
    EXPECT_EQ(ear.volume, (std::array<uint8_t, 3>{30, 30, 30}));
  }
}

TEST(UserBandEditTest, TypedVolumes) {
  struct Case {
    const char *text;
    int sent;
  } cases[] = {{"0", 0}, {"97", 97}, {"98", 30}, {"255", 30}, {"", 0}, {"007", 7}, {"99999999999", 30}};
  for (const Case &c : cases) EXPECT_EQ(CheckedUserBandVolume(QString::fromLatin1(c.text)), c.sent) << c.text;
}

TEST(UserBandEditTest, FrequencyItems) {
  const QStringList items = UserBandFreqItems();
  ASSERT_EQ(items.size(), 72);
  EXPECT_EQ(items[0], "260Hz (1 OCT)");
  EXPECT_EQ(items[1], "280Hz");
  EXPECT_EQ(items[12], "520Hz (2 OCT)");
  EXPECT_EQ(items[24], "1,070Hz (3 OCT)");
  EXPECT_EQ(items[36], "2,090Hz (4 OCT)");
  EXPECT_EQ(items[39], "2,490Hz");
  EXPECT_EQ(items[48], "4,190Hz (5 OCT)");
  EXPECT_EQ(items[52], "5,250Hz");
  EXPECT_EQ(items[60], "8,370Hz (6 OCT)");
  EXPECT_EQ(items[71], "15,800Hz");
}

TEST(UserBandEditTest, OrderCombosAlwaysHoldAPermutation) {
  EXPECT_EQ(UserBandSecondChoices(1), (std::array<int, 2>{2, 3}));
  EXPECT_EQ(UserBandSecondChoices(2), (std::array<int, 2>{1, 3}));
  EXPECT_EQ(UserBandSecondChoices(3), (std::array<int, 2>{1, 2}));
  EXPECT_EQ(UserBandThirdChoice(1, 0), 3);
  EXPECT_EQ(UserBandThirdChoice(2, 0), 3);
  EXPECT_EQ(UserBandThirdChoice(3, 0), 2);
  EXPECT_EQ(UserBandThirdChoice(3, 2), 1);
  EXPECT_EQ(UserBandThirdChoice(2, 1), 3);
}

TEST(ManagerBandItemsTest, Lists) {
  EXPECT_EQ(ManagerBandItems(0), (QStringList{"310Hz", "260Hz", "290Hz", "330Hz", "370Hz"}));
  EXPECT_EQ(ManagerBandItems(8), (QStringList{"10KHz", "8.4KHz", "9.5KHz", "11KHz", "12KHz"}));
  const QStringList cycles = ManagerCycleItems();
  ASSERT_EQ(cycles.size(), 10);
  EXPECT_EQ(cycles.front(), "Off");
  EXPECT_EQ(cycles.back(), "Band 9");
}

}  // namespace
