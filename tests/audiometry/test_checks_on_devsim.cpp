// The check-tone example, the octave check and the tinnitus seeker end to end against the
// simulated audiometer on a pseudo-terminal: every frame they write crosses the line
// unchanged and in order, with good check bytes.
#include "audiometry/ct_tinnitus_seeker.h"
#include "audiometry/tx_checktone_test.h"
#include "audiometry/tx_full_autochk.h"
#include "audiometry/tx_full_chk.h"
#include "link/comport.h"
#include "link/frame.h"
#include "shared/globals.h"
#include "devsim/sim_device.h"
#include "support/devsim_port.h"
#include "support/frame_recorder.h"

#include <QAbstractButton>
#include <QComboBox>
#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The device is built on a pseudo-terminal and the port is opened before any window exists, so
// every frame the windows write goes onto the line.
TEST(ChecksOnSimulatedAudiometer, EveryFrameReachesTheDevice) {
  devsim::Options o;
  o.edition = kEditionRudovu;
  o.periodMs = 60000;  // the windows send, the device listens
  devsim::SimDevice device(o);
  ASSERT_TRUE(StartAndOpenPort(device));
  {
    // The virtual clock lets Advance fire the windows' timers without real waiting. The tee
    // records each frame as it is written to the port.
    ScopedVirtualClock clock;
    TeeFrameRecorder tee;
    {
      CTX_CHECKTONE_TEST example;
      ASSERT_TRUE(example.Open());
      clock->Advance(1000);
      // The example presses the case buttons at offsets 1, 2 and 4, and each one alternates for
      // two periods before the next press.
      for (int k : {1, 2, 4}) {
        example.Button(CTX_CHECKTONE_TEST::IDC_BTN_CASE1 + k)->click();
        clock->Advance(CTX_CHECKTONE_TEST::kAlternateMs * 2);
      }
      example.Button(CTX_CHECKTONE_TEST::IDC_BTN_EAR)->click();
      example.SendClose();
    }
    {
      CTX_FULL_CHK full;
      ASSERT_TRUE(full.Open());
      clock->Advance(1000);
      full.BeginOctaveCheck();
      CTX_FULL_AUTOCHK &check = full.OctaveCheck();
      ASSERT_TRUE(check.Open());
      // For each of the twelve semitones the check waits one alternation period, marks the band
      // different, then answers A1+2, A1+3 or A1+4 in turn.
      for (int k = 0; k < kBandSemitones; ++k) {
        clock->Advance(CTX_FULL_AUTOCHK::kAlternateMs);
        check.Button(CTX_FULL_AUTOCHK::IDC_BTN_DIFFERENT)->click();
        check.Button(CTX_FULL_AUTOCHK::IDC_BTN_A1 + 2 + k % 3)->click();
      }
      // After the twelfth answer the check window must have closed itself.
      EXPECT_FALSE(check.IsOpen());

      full.BeginTinnitusSeek();
      CCTINNITUSSEEKER &seeker = full.TinnitusSeeker();
      ASSERT_TRUE(seeker.Open());
      clock->Advance(1660);
      seeker.Button(CCTINNITUSSEEKER::IDC_BTN_HIGHER)->click();
      seeker.Button(CCTINNITUSSEEKER::CandidateButtonId(1))->click();
      clock->Advance(4000);
      seeker.SendClose();
      full.SetModified(false);
      full.SendClose();
    }
    // The device must receive exactly the recorded frames, in the same order, within 10000 ms, and
    // none of them with a bad check byte.
    ASSERT_GT(tee.frames.size(), 40u);
    ASSERT_TRUE(device.WaitForFrames(tee.frames.size(), 10000));
    EXPECT_EQ(device.ReceivedFrames(), tee.frames);
    EXPECT_EQ(device.BadCheckCount(), 0u);
    size_t examples = 0;
    // Byte 1 is the command byte. Frames carrying kCmdCheckTone are counted, and there must be at
    // least twelve.
    for (const Bytes &f : tee.frames) examples += f[1] == kCmdCheckTone;
    EXPECT_GE(examples, 12u);
  }
  // The port, the device and the error flag are reset so later tests start from a closed link.
  g_ComPort.ClosePort();
  device.Stop();
  g_bTxError = 0;
}

}  // namespace
