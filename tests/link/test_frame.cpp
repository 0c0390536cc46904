// The frame layer: check table, check byte with both seeds, the worked frames and replies
// the devices depend on, and the buffer and latch rules of the one send routine.
#include "link/frame.h"
#include "shared/globals.h"
#include "support/link_frame_recorder.h"
#include "support/process_state.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

class FrameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
  }
  void TearDown() override {
    g_bTxError = 0;
    g_bModeConfirmed = 0;
    g_nTransducer = 0;
  }
  RecordingFrameWriter writer_;
};

TEST(CheckTable, SampleEntries) {
  EXPECT_EQ(g_CheckTable[0x00], 0x00);
  EXPECT_EQ(g_CheckTable[0x01], 0x3E);
  EXPECT_EQ(g_CheckTable[0x52], 0x6A);
  EXPECT_EQ(g_CheckTable[0x80], 0xB2);
  EXPECT_EQ(g_CheckTable[0xFF], 0x15);
}

TEST(CheckByte, IsOneLookupOfTheSeededSum) {
  // Seed plus bytes summing to 0 mod 256 gives 0x00; to 0x80 gives 0xB2.
  const uint8_t zero[] = {0xAE};  // 0x52 + 0xAE = 0x100
  EXPECT_EQ(CheckByte(zero, 1, kSeedDefault), 0x00);
  const uint8_t half[] = {0x2E};  // 0x52 + 0x2E = 0x80
  EXPECT_EQ(CheckByte(half, 1, kSeedDefault), 0xB2);
}

TEST(CheckByte, WorkedRepliesAndSeeds) {
  struct Case {
    Bytes frame;  // start byte .. check byte
    uint8_t seed;
  };
  const Case cases[] = {
      {{0x5A, 0x20, 0x00, 0xA3, 0x12, 0x8C}, kSeedDefault},  // audiometer 0xA3, version 1.2
      {{0x5B, 0x01, 0x02, 0x03, 0x21}, kSeedDefault},        // hearing-aid version 1.2.3
      {{0x5A, 0x20, 0x01, 0x02, 0x03, 0xF6}, kSeedManager},  // hearing-manager version 1.2.3
  };
  for (const Case &c : cases) {
    const size_t body = c.frame.size() - 1;
    EXPECT_EQ(CheckByte(c.frame.data(), body, c.seed), c.frame.back());
    // The other seed on the same bytes gives another check byte: such a reply is a bad frame.
    const uint8_t other = c.seed == kSeedDefault ? kSeedManager : kSeedDefault;
    EXPECT_NE(CheckByte(c.frame.data(), body, other), c.frame.back());
  }
}

TEST_F(FrameTest, WorkedFramesGoOnTheLineAsGiven) {
  struct Case {
    const char *name;
    std::function<void()> send;
    Bytes expected;
  };
  const Case cases[] = {
      {"query, earphones, not confirmed",
       [] { g_nTransducer = 2; g_bModeConfirmed = 0; SendQueryFrame(); },
       {0xA5, 0x12, 0xAA, 0x02, 0x00, 0x00, 0x00, 0xA5}},
      {"query, confirmed, no transducer",
       [] { g_nTransducer = 0; g_bModeConfirmed = 1; SendQueryFrame(); },
       {0xA5, 0x12, 0x55, 0x00, 0x00, 0x00, 0x00, 0x07}},
      {"automatic stop", [] { SendAutoStopFrame(); }, {0xA5, 0xA1, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68}},
      {"tone, left 1000 Hz, level 25, on", [] { SendToneFrame(0x2B, 25, 0, 0, true); },
       {0xA5, 0xA3, 0x2B, 0x19, 0x00, 0x00, 0x01, 0x8B}},
  };
  for (const Case &c : cases) {
    writer_.frames.clear();
    c.send();
    ASSERT_EQ(writer_.frames.size(), 1u) << c.name;
    EXPECT_EQ(writer_.frames[0], c.expected) << c.name;
    EXPECT_EQ(g_TxFrame[0], 8) << c.name;
  }
}

TEST_F(FrameTest, ToneFrameLevelsAreClampedToTheLevelRange) {
  SendToneFrame(0x2B, 200, 0x3B, 103, true);
  ASSERT_EQ(writer_.frames.size(), 1u);
  EXPECT_EQ(writer_.frames[0][3], 103);
  EXPECT_EQ(writer_.frames[0][5], 103);
  EXPECT_EQ(writer_.frames[0][7], CheckByte(writer_.frames[0].data(), 7, kSeedDefault));
}

TEST_F(FrameTest, ShortFrameAfterLongFrameLeavesTheTailUnsent) {
  uint8_t params[20];
  for (int i = 0; i < 20; ++i) params[i] = static_cast<uint8_t>(0x40 + i);
  SendFrame(0x03, params, kLongFrameLen);
  ASSERT_EQ(writer_.frames.back().size(), 23u);
  uint8_t tail[24];
  std::memcpy(tail, g_TxFrame, sizeof tail);

  SendQueryFrame();
  ASSERT_EQ(writer_.frames.back().size(), 8u);
  EXPECT_EQ(g_TxFrame[0], 8);
  // Bytes 9..23 keep what the long frame left there.
  EXPECT_EQ(0, std::memcmp(&g_TxFrame[9], &tail[9], 15));
}

TEST_F(FrameTest, FailedWriteLatchesAndLaterFramesAreBuiltButNotWritten) {
  writer_.fail = true;
  EXPECT_FALSE(SendAutoStopFrame());
  EXPECT_EQ(g_bTxError, 1);
  writer_.fail = false;
  writer_.frames.clear();

  EXPECT_FALSE(SendToneFrame(0x2B, 25, 0, 0, true));
  EXPECT_TRUE(writer_.frames.empty());
  const Bytes built(&g_TxFrame[1], &g_TxFrame[9]);
  EXPECT_EQ(built, (Bytes{0xA5, 0xA3, 0x2B, 0x19, 0x00, 0x00, 0x01, 0x8B}));
}

TEST(FrequencyCode, OctaveAndSemitone) {
  EXPECT_EQ(BandFreqCode(0, 0), 0x10);
  EXPECT_EQ(BandFreqCode(2, 11), 0x3B);
  EXPECT_EQ(BandFreqCode(5, 11), 0x6B);
}

}  // namespace
