// The hearing manager from end to end: the main window connects to the simulated manager
// on a pseudo-terminal, the manager mode's handshake switches the device into its fitting
// mode and the receive seed to 0x38, the user-band screen opens and sends its six frames,
// and its closing returns the device to the audiometer's side. Every frame the device
// received is checked in its log. Time runs on the virtual clock; frames arrive through the
// Qt event loop between the steps.
#include "app/device_picture.h"
#include "app/main_dlg.h"
#include "fitting/rv2_manage.h"
#include "link/comport.h"
#include "link/frame.h"
#include "platform/message_box.h"
#include "platform/platform_clock.h"
#include "shared/globals.h"
#include "devsim/sim_device.h"
#include "support/main_window_pty.h"
#include "support/window_shot.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <functional>
#include <thread>

using namespace MainIds;

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Frame8(uint8_t command, std::array<uint8_t, 5> p, uint8_t seed) {
  Bytes f{0xA5, command, p[0], p[1], p[2], p[3], p[4]};
  f.push_back(CheckByte(f.data(), f.size(), seed));
  return f;
}

class ManagerPtyTest : public MainWindowPtyTest {
 protected:
  void SetUp() override {
    MainWindowPtyTest::SetUp();
    g_bModeConfirmed = 0;
    g_nDeviceMode = kModeIdle;
    g_nCheckSeedSel = 0;
    g_bDeviceSeen = 0;
    g_bRxCheckError = 0;
  }

  ScriptedMessageBoxes m_boxes;  // the quit question: its first button, Yes
};

TEST_F(ManagerPtyTest, FromConnectToUserBandSendAndBack) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  devsim::Options options;
  options.device = devsim::DeviceKind::Manager;
  options.versionMajor = 2;
  options.versionMinor = 7;
  options.versionPatch = 11;
  // Real time runs slower than the virtual time of the steps: frequent unasked replies keep
  // the watchdog fed.
  options.periodMs = 30;
  options.logPath = dir.filePath("rv.log").toStdString();
  devsim::SimDevice device(options);
  CRIDIRIDlg &dlg = OpenWindow(&device);
  ASSERT_FALSE(HasFailure());

  // Connect: the manager answers the audiometer's query as an audiometer does.
  dlg.Button(kBtnConnect)->click();
  Run(1800);
  ASSERT_TRUE(dlg.IsItemEnabled(kBtnDisconnect));
  ASSERT_TRUE(WaitUntil([&] { return g_bDeviceSeen == 1; }));

  // The hidden Hearing Manage button's handler: the picture asks, its OK starts the
  // confirmed handshake, whose ninth tick opens the user-band screen.
  RV2_MANAGE &screen = dlg.m_dlgRv2Manage;
  enum class Step { Picture, WaitScreen, WaitButtons, Done } state = Step::Picture;
  QString captionAtSend, statusAfterSend;
  uint8_t seedSelAtSend = 0;
  bool pumping = true;
  std::function<void()> step = [&] {
    if (!pumping) return;
    QTimer::singleShot(1, &dlg, step);
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    m_clock->Advance(10);
    switch (state) {
      case Step::Picture:
        if (dlg.m_dlgPicture->IsOpen()) {
          dlg.m_dlgPicture->OnBnClickedOk();
          state = Step::WaitScreen;
        }
        break;
      case Step::WaitScreen:
        if (screen.IsOpen()) state = Step::WaitButtons;
        break;
      case Step::WaitButtons:
        if (screen.IsItemEnabled(RV2_MANAGE::IDC_BTN_SEND)) {
          captionAtSend = screen.GetWindowText();
          seedSelAtSend = g_nCheckSeedSel;
          screen.Button(RV2_MANAGE::IDC_BTN_SEND)->click();
          statusAfterSend = screen.GetDlgItemText(RV2_MANAGE::IDC_STATIC_STATUS);
          SaveWindowShot(screen, "rv2_manage_pty.png");
          screen.SendClose();  // Yes to the quit question
          state = Step::Done;
        }
        break;
      case Step::Done: break;
    }
  };
  QTimer::singleShot(1, &dlg, step);
  dlg.OnBnClickedHearingManage();  // returns when the picture has closed
  pumping = false;
  WaitUntil([] { return false; }, 20);

  ASSERT_EQ(state, Step::Done) << "the user-band screen never became usable";
  EXPECT_FALSE(screen.IsOpen());
  EXPECT_EQ(captionAtSend, "RV-22 2. 7. 11");
  EXPECT_EQ(seedSelAtSend, 2);
  EXPECT_EQ(statusAfterSend, "\nData transferred.");
  EXPECT_EQ(g_nDeviceMode, kModeSixBand);
  EXPECT_EQ(g_nCheckSeedSel, 0);
  EXPECT_TRUE(g_ComPort.IsOpen());

  // Connect's four queries, the handshake's four confirmed ones, the six user bands, the
  // two that close the screen; all with good check bytes, in this order.
  ASSERT_TRUE(device.WaitForFrames(16, 10000));  // generous: a loaded machine stalls threads
  WaitUntil([] { return false; }, 50);
  EXPECT_EQ(device.BadCheckCount(), 0u);
  std::vector<Bytes> expected;
  for (int i = 0; i < 4; ++i) expected.push_back(Frame8(0x12, {0xAA, 0, 0, 0, 0}, kSeedDefault));
  for (int i = 0; i < 4; ++i) expected.push_back(Frame8(0x12, {0x55, 0, 0, 0, 0}, kSeedDefault));
  const uint8_t items[3] = {24, 36, 48};
  for (uint8_t cmd : {uint8_t{0x52}, uint8_t{0x53}})
    for (uint8_t n = 1; n <= 3; ++n)
      expected.push_back(Frame8(cmd, {n, static_cast<uint8_t>(items[n - 1] / 12 + 1), 1, 2, 30}, kSeedManager));
  for (int i = 0; i < 2; ++i) expected.push_back(Frame8(0x12, {0xAA, 0, 0, 0, 0}, kSeedDefault));
  EXPECT_EQ(device.ReceivedFrames(), expected);

  QFile log(dir.filePath("rv.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = log.readAll().split('\n');
  ASSERT_GE(lines.size(), 16);
  EXPECT_EQ(lines[8], "A5 52 01 03 01 02 1E EE");
  EXPECT_EQ(lines[13], QByteArray::fromStdString(devsim::HexLine(expected[13])));

  // Back on the audiometer's side: its replies, checked with the default seed, keep the
  // connection up and leave the link healthy.
  Run(300);
  EXPECT_TRUE(WaitUntil([&] { return g_bRxCheckError == 0 && dlg.Connection().BadFrameCount() == 0; }));
  EXPECT_EQ(g_strDeviceVersion, "Ver 2.7");
  EXPECT_TRUE(g_ComPort.IsOpen());
}

}  // namespace
