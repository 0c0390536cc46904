// The octave check's and the tinnitus seeker's window-free rules: the level they send, the
// answer row, the seeker's candidate bands and its option limit.
#include "audiometry/band_checks.h"
#include "link/frame.h"
#include "shared/globals.h"
#include "support/frame_recorder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Hz maps each band index to its frequency through kBandFreqHz, so the seeker cases can be written
// in Hz; each index must lie inside that table.
std::vector<int> Hz(const std::vector<int> &bands) {
  std::vector<int> out;
  for (int b : bands) out.push_back(kBandFreqHz[static_cast<size_t>(b)]);
  return out;
}

// Each case shows the order of the steps: the stored level is clamped at 0 first, then the weight
// is added, then the sum is capped at 97. So 95 with weight 6 sends 97, -1 with weight 6 sends 6,
// and -300 with weight 4 sends 4.
TEST(BandChecks, LevelIsClampedBeforeTheWeightAndCappedAt97) {
  struct Case {
    int32_t stored;
    int weight;
    int sent;
  } cases[] = {
      {5, 0, 5},   {95, 6, 97}, {90, 6, 96}, {97, 0, 97}, {103, 0, 97}, {0, 8, 8},
      {-1, 6, 6},  // a file's -1 is level 0, not the byte 0xFF
      {-1, 0, 0},  {200, 0, 97}, {255, 2, 97}, {-300, 4, 4},
  };
  // The stored level and the weight are streamed into the failure message, so a failure names its
  // case.
  for (const Case &c : cases) EXPECT_EQ(CheckToneLevel(c.stored, c.weight), c.sent) << c.stored << "+" << c.weight;
}

// Selections 0 to 4 give twice the selection as the weight, and any selection outside that range
// gives 0.
TEST(BandChecks, VolWeightBySelection) {
  const int expected[] = {0, 2, 4, 6, 8};
  for (int sel = 0; sel < 5; ++sel) EXPECT_EQ(VolWeightOfSelection(sel), expected[sel]);
  EXPECT_EQ(VolWeightOfSelection(-1), 0);
  EXPECT_EQ(VolWeightOfSelection(5), 0);
}

// The recorder captures every frame written. Ear 1 puts the code and level in bytes 2 and 3, and
// ear 2 puts them in bytes 4 and 5. The other ear's pair stays zero, and byte 6 follows the bool.
// Only the first seven bytes are compared.
TEST(BandChecks, ToneFrameCarriesTheEarsPair) {
  RecordingFrameWriter rec;
  g_bTxError = 0;
  SendCheckToneOn(1, 0x23, 40, true);
  SendCheckToneOn(2, 0x23, 40, false);
  ASSERT_EQ(rec.frames.size(), 2u);
  EXPECT_EQ(std::vector<uint8_t>(rec.frames[0].begin(), rec.frames[0].begin() + 7),
            (std::vector<uint8_t>{0xA5, 0xA3, 0x23, 40, 0, 0, 1}));
  EXPECT_EQ(std::vector<uint8_t>(rec.frames[1].begin(), rec.frames[1].begin() + 7),
            (std::vector<uint8_t>{0xA5, 0xA3, 0, 0, 0x23, 40, 0}));
}

// Row 9 covers indices 108 to 119 (row times 12). Every other cell must keep the fill value 4.
TEST(BandChecks, AnswerRowOverwritesOnlyItsRow) {
  BandByteTable marks{};
  marks.fill(4);
  const uint8_t answers[kBandSemitones] = {1, 2, 3, 4, 5, 1, 2, 3, 4, 5, 1, 2};
  WriteOctaveAnswers(marks, 9, answers);  // right ear, third octave
  for (int i = 0; i < kBandTableSize; ++i) {
    const int row = i / 12;
    EXPECT_EQ(marks[static_cast<size_t>(i)], row == 9 ? answers[i % 12] : 4) << i;
  }
}

// Ties round up. 270 lies halfway between 260 and 280 and goes to band 1, and 1020 goes to 24
// while 1019.99 goes to 23. From 15360 upward every frequency snaps to the last band, 71.
TEST(BandChecks, FrequencySnapsToTheNearestBandMidpointUp) {
  struct Case {
    double hz;
    int band;
  } cases[] = {
      {100.0, 0},    {259.9, 0},    {260.0, 0},     {269.9, 0},   {270.0, 1},  // 260/280: midpoint 270 up
      {275.0, 1},    {655.2, 16},   {1040.0, 24},   {1020.0, 24}, {1019.99, 23},
      {15800.0, 71}, {15800.1, 71}, {99999.0, 71},  {15360.0, 71}, {15359.9, 70},
  };
  for (const Case &c : cases) EXPECT_EQ(FrequencyToIndex72(c.hz), c.band) << c.hz;
}

// The number of candidates depends on the start: 400 gives three and 440 gives five. Near the top
// every candidate snaps to band 71, so the list repeats 15800.
TEST(BandChecks, SeekerCandidates) {
  struct Case {
    int startHz;
    bool higher;
    std::vector<int> hz;
  } cases[] = {
      {260, true, {520, 660, 780, 1050, 1320}},
      {15800, true, {15800, 15800, 15800}},
      {16740, true, {15800, 15800, 15800}},
      {16740, false, {8370, 6650, 5590, 4190, 3320}},
      {1570, true, {2790, 3730, 5590}},
      {1480, true, {2640, 3520, 5280, 7040, 10550}},
      {390, true, {780, 990, 1180, 1570, 1980}},
      {400, true, {700, 930, 1400}},  // 391..400: only the three of "any other"
      {440, true, {1050, 1570, 2090, 3140, 4190}},
      {6650, false, {3320, 2640, 2220, 1660, 1320}},
      {6270, false, {3520, 2640, 1760, 1320}},
      {3730, false, {2090, 1570, 1050}},
  };
  // The trace labels a failure with the start frequency and the direction.
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.startHz << (c.higher ? " higher" : " lower"));
    EXPECT_EQ(Hz(SeekCandidates(c.startHz, c.higher)), c.hz);
  }
}

// A candidate is hidden only when it equals the one just before it. In {5,5,7,7,5} the last 5
// stays shown.
TEST(BandChecks, SnappedDuplicatesStayHidden) {
  EXPECT_EQ(SeekCandidatesShown({71, 71, 71}), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(SeekCandidatesShown({12, 16, 19, 24, 28}), (std::vector<bool>{true, true, true, true, true}));
  // Only the neighbour before counts.
  EXPECT_EQ(SeekCandidatesShown({5, 5, 7, 7, 5}), (std::vector<bool>{true, false, true, false, true}));
}

// The row is band / 12 for ear 1 and band / 12 + 7 for ear 2, so band 71 maps to rows 5 and 12.
// The octave code is 0x10 times (row mod 7 + 1).
TEST(BandChecks, CandidateRowsAndOctaveCodes) {
  EXPECT_EQ(SeekCandidateRow(0, 1), 0);
  EXPECT_EQ(SeekCandidateRow(71, 1), 5);
  EXPECT_EQ(SeekCandidateRow(0, 2), 7);
  EXPECT_EQ(SeekCandidateRow(71, 2), 12);
  const uint8_t codes[kBandRows] = {0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70};
  for (int row = 0; row < kBandRows; ++row) EXPECT_EQ(SeekOctaveCode(row), codes[row]) << row;
}

// Index 80 is row 6 and counts for ear 0, and index 84 opens ear 1's half. Filling 90 to 99 gives
// ear 1 eleven options, but the count stops at 3. At a count of two, the list is enabled only when
// the second argument is nonzero.
TEST(BandChecks, OptionCountAndTheTwoOptionLimit) {
  BandByteTable opts{};
  opts[3] = 1;
  opts[80] = 2;     // left ear's seventh octave still counts
  opts[84] = 3;     // right ear
  EXPECT_EQ(SeekOptionCount(opts, 0), 2);
  EXPECT_EQ(SeekOptionCount(opts, 1), 1);
  for (int i = 90; i < 100; ++i) opts[static_cast<size_t>(i)] = 1;
  EXPECT_EQ(SeekOptionCount(opts, 1), 3) << "capped";

  EXPECT_TRUE(SeekOptionListEnabled(0, 0));
  EXPECT_TRUE(SeekOptionListEnabled(1, 0));
  EXPECT_FALSE(SeekOptionListEnabled(2, 0));
  EXPECT_TRUE(SeekOptionListEnabled(2, 3));
  EXPECT_FALSE(SeekOptionListEnabled(3, 0));
}

}  // namespace
