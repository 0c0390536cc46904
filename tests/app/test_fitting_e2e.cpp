// The fitting path end to end against the simulated hearing aid on a pseudo-terminal, as an
// operator takes it: Connect, MIR-Fitting, the device picture's OK, the fitting window with
// Apply, Coeff. Trans and the LEDs the aid lights, closing, and the link kept up afterwards.
// Time runs on the virtual clock in small steps with the device's frames let in between.
#include "app/device_picture.h"
#include "app/main_dlg.h"
#include "controls/led_button.h"
#include "devsim/sim_device.h"
#include "fitting/aid_frames.h"
#include "fitting/wv_mirfit.h"
#include "link/comport.h"
#include "platform/message_box.h"
#include "platform/platform_clock.h"
#include "shared/globals.h"
#include "support/main_window_pty.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <functional>
#include <thread>

using namespace MainIds;

namespace {

using W = CWV_MIRFIT;

class FittingEndToEndTest : public MainWindowPtyTest {
 protected:
  void SetUp() override {
    MainWindowPtyTest::SetUp();
    g_bModeConfirmed = 0;
    g_nDeviceMode = kModeIdle;
    g_nRxFrameLen = 6;
    g_bAidValueReady = 0;
  }
  void TearDown() override {
    MainWindowPtyTest::TearDown();
    g_nDeviceMode = kModeIdle;
    g_nRxFrameLen = 6;
  }

  // One step of virtual time with a longer real pause than Run's, so that the aid, which
  // talks in real time, keeps pace with the watchdog's virtual seconds.
  void Step(int ms = 10) {
    m_clock->Advance(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
  }
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10) Step();
  }

  ScriptedMessageBoxes m_boxes;  // the close prompt is answered Yes
};

std::vector<uint8_t> Commands(const std::vector<devsim::Bytes> &frames) {
  std::vector<uint8_t> c;
  for (const auto &f : frames) c.push_back(f.size() > 1 ? f[1] : 0);
  return c;
}

TEST_F(FittingEndToEndTest, ConnectFitAndCloseAgainstTheSimulatedHearingAid) {
  devsim::Options o;
  o.device = devsim::DeviceKind::HearingAid;
  o.periodMs = 40;
  devsim::SimDevice device(o);
  CRIDIRIDlg &dlg = OpenWindow(&device);
  ASSERT_FALSE(HasFailure());

  // Connect: the aid answers the audiometer's query, so the link comes up and stays up.
  dlg.Button(kBtnConnect)->click();
  Run(1800);
  ASSERT_TRUE(dlg.IsItemEnabled(kBtnMirFitting));
  ASSERT_EQ(g_bDeviceSeen, 1);
  Run(6000);
  ASSERT_TRUE(g_ComPort.IsOpen()) << "the watchdog dropped the aid after Connect";
  ASSERT_EQ(m_boxes.Count(), 0);
  device.ClearReceived();

  enum class Phase { Picture, Opening, Ready, Applied, Transferred, Closed };
  Phase phase = Phase::Picture;
  bool pumping = true;
  int stepsInPhase = 0;
  QString failure;
  std::vector<unsigned> ledStates;
  std::function<void()> step = [&] {
    if (!pumping) return;
    QTimer::singleShot(1, &dlg, step);
    // The windows below run their own loops, which let the frames in; here time only moves.
    m_clock->Advance(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (++stepsInPhase > 3000) {
      failure = QStringLiteral("stuck in phase %1").arg(static_cast<int>(phase));
      pumping = false;
      if (dlg.m_dlgFitting.IsOpen()) dlg.m_dlgFitting.DestroyWindow();
      if (dlg.m_dlgPicture->IsOpen()) dlg.m_dlgPicture->DestroyWindow();
      return;
    }
    W &fit = dlg.m_dlgFitting;
    auto next = [&](Phase p) {
      phase = p;
      stepsInPhase = 0;
    };
    switch (phase) {
      case Phase::Picture:
        if (dlg.m_dlgPicture->IsOpen()) {
          dlg.m_dlgPicture->Button(PictureIds::kOk)->click();
          next(Phase::Opening);
        }
        break;
      case Phase::Opening:
        if (fit.IsOpen() && fit.IsItemEnabled(W::kApplyIds[2])) {
          fit.SetDlgItemText(W::kGainIds[2], QStringLiteral("6"));
          fit.Button(W::kApplyIds[2])->click();
          next(Phase::Applied);
        }
        break;
      case Phase::Applied:
        if (device.BandMask() == 0x0004 && fit.Led(2)->GetState() == 1) {
          fit.Button(W::IDC_COEFF_TRANS)->click();
          next(Phase::Transferred);
        }
        break;
      case Phase::Transferred:
        if (!fit.TransLocked() && fit.IsItemEnabled(W::IDC_COEFF_TRANS) && device.BandMask() == 0x01FF &&
            fit.Led(8)->GetState() == 1) {
          for (int k = 0; k < kEqBands; ++k) ledStates.push_back(fit.Led(k)->GetState());
          fit.SendClose();  // answered Yes
          next(Phase::Closed);
        }
        break;
      case Phase::Ready:
      case Phase::Closed:
        if (!dlg.m_dlgPicture->IsOpen()) pumping = false;
        break;
    }
  };
  QTimer::singleShot(1, &dlg, step);
  dlg.Button(kBtnMirFitting)->click();  // returns when the picture has closed
  for (int i = 0; i < 5000 && pumping; ++i) QCoreApplication::processEvents();
  pumping = false;
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();

  ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
  ASSERT_EQ(phase, Phase::Closed);
  EXPECT_EQ(ledStates, std::vector<unsigned>(9, 1u));
  EXPECT_EQ(g_nDeviceMode, kModeSixBand);
  EXPECT_EQ(g_nRxFrameLen, 6);
  EXPECT_EQ(g_bModeConfirmed, 0);

  // What the aid received, in order: the fitting handshake, the window's begin frame, Apply
  // of band index 2, Coeff. Trans, and the closing frames.
  ASSERT_TRUE(device.WaitForFrames(20, 3000));
  const auto frames = device.ReceivedFrames();
  const std::vector<uint8_t> expected = {0x12, 0x12, 0x12, 0x12, 0x5A, 0x5A, 0x02, 0x5A, 0, 1, 2,
                                         3,    4,    5,    6,    7,    8,    0x5A, 0x12, 0x12};
  ASSERT_EQ(Commands(frames), expected);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(frames[static_cast<size_t>(i)][2], 0x55) << i;
  EXPECT_EQ(frames[18][2], 0xAA);
  EXPECT_EQ(frames[19][2], 0xAA);
  EXPECT_EQ(device.BadCheckCount(), 0u);
  // Band index 2 at 1000 Hz, Q 1, gain 6: the worked words, in Apply's frame and in the upload.
  const devsim::Bytes words(frames[6].begin() + 2, frames[6].end() - 1);
  const auto params = BandFrameParams({9089295, -14845478, 6279875, 14845478, -6980562});
  EXPECT_EQ(words, devsim::Bytes(params.begin(), params.end()));
  EXPECT_EQ(frames[10], frames[6]);

  // Back with the audiometer's replies: the link stays up.
  Run(6000);
  EXPECT_TRUE(g_ComPort.IsOpen());
  ASSERT_EQ(m_boxes.Count(), 1) << m_boxes.Last().text.toStdString();
  EXPECT_EQ(m_boxes.Last().caption, "EXIT");
  EXPECT_TRUE(dlg.IsItemEnabled(kBtnMirFitting));
  EXPECT_TRUE(dlg.IsItemEnabled(kBtnDisconnect));
}

}  // namespace
