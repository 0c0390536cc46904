// Frame assembly: frames split over reads, garbage, start bytes inside a frame, a length
// that changes mid-frame, and several frames in one read.
#include "link/comport.h"
#include "shared/globals.h"
#include "support/process_state.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Feeds byte chunks to a FrameAssembler and records each frame it hands back through the Feed
// callback, with the size of the read that completed it. The fixture resets process state and sets
// the global g_nRxFrameLen to 6 before each test; some tests change that global between Feed calls
// to check frames that are already half collected.
struct Delivered {
  Bytes frame;   // start byte .. check byte
  int chunk;     // raw[0]
};

class AssemblerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    g_nRxFrameLen = 6;
  }
  // g_nRxFrameLen is a global, so a test that changes it would leak its value into the next test
  // without this reset.
  void TearDown() override { g_nRxFrameLen = 6; }
  void Feed(const Bytes &chunk) {
    assembler_.Feed(chunk.data(), static_cast<int>(chunk.size()), [this](const uint8_t *raw, int len) {
      // The callback's buffer holds the chunk size in raw[0] and the frame in raw[1] onward.
      out_.push_back({Bytes(raw + 1, raw + 1 + len), raw[0]});
    });
  }
  FrameAssembler assembler_;
  std::vector<Delivered> out_;
};

// Six bytes, so one kReply fills exactly one frame at the default length.
const Bytes kReply = {0x5A, 0x20, 0x00, 0xA3, 0x12, 0x8C};

TEST_F(AssemblerTest, FrameSplitOverTwoReadsCarriesTheSecondChunkSize) {
  Feed({0x5A, 0x20});
  EXPECT_TRUE(out_.empty());
  Feed({0x00, 0xA3, 0x12, 0x8C});
  ASSERT_EQ(out_.size(), 1u);
  EXPECT_EQ(out_[0].frame, kReply);
  EXPECT_EQ(out_[0].chunk, 4);
}

TEST_F(AssemblerTest, LeadingGarbageIsDroppedAndAStartByteInsideIsData) {
  // The three bytes before the first 0x5A are dropped. The 0x5A that follows is kept as the
  // frame's second byte. The chunk is 9, the size of the whole read.
  Feed({0x00, 0x11, 0xFF, 0x5A, 0x5A, 0x5B, 0x5A, 0x01, 0x02});
  ASSERT_EQ(out_.size(), 1u);
  EXPECT_EQ(out_[0].frame, (Bytes{0x5A, 0x5A, 0x5B, 0x5A, 0x01, 0x02}));
  EXPECT_EQ(out_[0].chunk, 9);
}

TEST_F(AssemblerTest, TwoFramesInOneReadAreBothDelivered) {
  Bytes chunk = kReply;
  chunk.insert(chunk.end(), kReply.begin(), kReply.end());
  Feed(chunk);
  ASSERT_EQ(out_.size(), 2u);
  EXPECT_EQ(out_[0].frame, kReply);
  EXPECT_EQ(out_[1].frame, kReply);
}

TEST_F(AssemblerTest, LengthThatShrinksMidFrameCompletesWithoutOverrun) {
  Feed({0x5A, 0x01, 0x02, 0x03, 0x04});  // five bytes collected of six
  g_nRxFrameLen = 5;                       // the handshake switched to the hearing aid
  // Five bytes were already held, so 0x05 completes the first frame at six bytes. 0x5B then starts
  // a five-byte frame.
  Feed({0x05, 0x5B, 0x01, 0x02, 0x03, 0x21});
  ASSERT_EQ(out_.size(), 2u);
  EXPECT_EQ(out_[0].frame, (Bytes{0x5A, 0x01, 0x02, 0x03, 0x04, 0x05}));
  EXPECT_EQ(out_[1].frame, (Bytes{0x5B, 0x01, 0x02, 0x03, 0x21}));
}

TEST_F(AssemblerTest, LengthGrowsMidFrame) {
  g_nRxFrameLen = 5;
  Feed({0x5A, 0x20, 0x00});
  g_nRxFrameLen = 6;
  Feed({0xA3, 0x12, 0x8C});
  ASSERT_EQ(out_.size(), 1u);
  EXPECT_EQ(out_[0].frame, kReply);
}

TEST_F(AssemblerTest, AbsurdLengthNeverWritesPastTheBuffer) {
  g_nRxFrameLen = 250;
  Bytes chunk(300, 0x5A);
  Feed(chunk);  // address sanitizer would catch an overrun
  ASSERT_FALSE(out_.empty());
  // With the length set to 250, the test expects the first frame to stop at 100 bytes.
  EXPECT_EQ(out_[0].frame.size(), 100u);
}

TEST_F(AssemblerTest, EmptyReadDoesNothing) {
  Feed({});
  EXPECT_TRUE(out_.empty());
  EXPECT_FALSE(assembler_.collecting());
}

}  // namespace
