// The device picture and the About box.
#include "app/about_dlg.h"
#include "app/device_picture.h"
#include "link/frame.h"
#include "platform/fonts.h"
#include "shared/globals.h"
#include "support/frame_recorder.h"
#include "support/process_state.h"
#include "support/window_shot.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>

namespace {

using namespace PictureIds;

// Called from the fixture's SetUp and TearDown, so each test starts from cleared process globals
// such as g_nDeviceMode and leaves none set for the next test.
void ResetGlobals() {
  ResetProcessState();
}

// sendEvent delivers press and release synchronously, so the dialog has handled the key before
// this returns and the test needs no event loop.
void PressKey(QWidget *w, int key) {
  QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
  QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
  QApplication::sendEvent(w, &press);
  QApplication::sendEvent(w, &release);
}

// The virtual clock drives the picture's close timer through Advance; the writer records frames
// sent, so tests can check that nothing reached the device.
class DevicePicture : public ::testing::Test {
 protected:
  void SetUp() override { ResetGlobals(); }
  void TearDown() override { ResetGlobals(); }
  ScopedVirtualClock clock;
  RecordingFrameWriter writer;
};

TEST_F(DevicePicture, ContentByMode) {
  struct Case {
    uint8_t mode;
    QString question;
    bool asks;
    QString picture;
  };
  // Modes 3 and 5 ask a question with OK and CANCEL and run no close timer; every other mode
  // listed shows the audiometer picture and runs the timer.
  const Case cases[] = {
      {0, QString(), false, kPictureAudiometer},       {2, QString(), false, kPictureAudiometer},
      {3, kAidQuestion, true, kPictureHearingAid},     {4, QString(), false, kPictureAudiometer},
      {5, kManagerQuestion, true, kPictureManager},    {6, QString(), false, kPictureAudiometer},
      {7, QString(), false, kPictureAudiometer},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
    g_nDeviceMode = c.mode;
    CModelPicture dlg;
    ASSERT_TRUE(dlg.Open());
    EXPECT_EQ(dlg.GetDlgItemText(kQuestion), c.question);
    EXPECT_EQ(dlg.IsItemVisible(kOk), c.asks);
    EXPECT_EQ(dlg.IsItemVisible(kCancel), c.asks);
    EXPECT_EQ(dlg.IsTimerRunning(kPictureCloseTimer), !c.asks);

    const QImage shown = dlg.Label(kPicture)->pixmap().toImage();
    const QImage expected(c.picture);
    ASSERT_FALSE(expected.isNull()) << c.picture.toStdString();
    EXPECT_EQ(expected.size(), QSize(kPictureSizePx, kPictureSizePx));
    // Converting both images to RGB32 compares pixels whatever format the label's pixmap or the
    // loaded file was stored in.
    EXPECT_EQ(shown.convertToFormat(QImage::Format_RGB32), expected.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(dlg.ItemRect(kPicture).size(), QSize(kPictureSizePx, kPictureSizePx));
    EXPECT_EQ(dlg.Label(kQuestion)->font().family(), FontFamilyFor(QStringLiteral("Arial")));

    // Shots of mode 2, with no question, and mode 3, with one, cover both layouts.
    if (c.mode == 2 || c.mode == 3) SaveWindowShot(dlg, QStringLiteral("picture_mode%1.png").arg(c.mode));
    // Joining the clipped captions into one string makes a failure print every clipped caption at
    // once; the empty string means none were clipped.
    EXPECT_EQ(ClippedCaptions(dlg).join(QLatin1Char('\n')).toStdString(), "");
    dlg.DestroyWindow();
  }
}

// In the audiometer modes the picture closes itself after 3 s, without CANCEL's effects.
TEST_F(DevicePicture, ClosesItselfAfterThreeSeconds) {
  g_nDeviceMode = 6;
  g_bModeConfirmed = 1;
  g_bTestDialogOpen = 1;
  CModelPicture dlg;
  ASSERT_TRUE(dlg.Open());
  // Escape and Return are pressed before any time passes; the dialog still being open at 2999 ms
  // shows neither closed it.
  PressKey(&dlg, Qt::Key_Escape);
  PressKey(&dlg, Qt::Key_Return);
  // 2999 ms then 1 ms pins the close to exactly 3000 ms of virtual time.
  clock->Advance(2999);
  EXPECT_TRUE(dlg.IsOpen());
  clock->Advance(1);
  EXPECT_FALSE(dlg.IsOpen());
  // The self-close ends with IDCANCEL yet leaves the mode and flags untouched, unlike the CANCEL
  // button, which sets mode 2 and the buttons-dirty flag.
  EXPECT_EQ(dlg.EndCode(), IDCANCEL);
  EXPECT_EQ(g_nDeviceMode, 6);
  EXPECT_EQ(g_bButtonsDirty, 0);
  EXPECT_EQ(g_bTestDialogOpen, 1);
  EXPECT_EQ(g_bModeConfirmed, 1);
}

// The question stays until OK or CANCEL: no timer, and Enter and Escape do nothing.
TEST_F(DevicePicture, OkConfirmsAndClosesLater) {
  g_nDeviceMode = 3;
  int confirmed = 0;
  CModelPicture dlg;
  dlg.SetOnConfirmed([&] {
    ++confirmed;
    EXPECT_EQ(g_bModeConfirmed, 0) << "the owner's part runs before the flag is set";
    return true;
  });
  ASSERT_TRUE(dlg.Open());
  for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) PressKey(&dlg, key);
  // A full minute of virtual time passing with the dialog open shows no close timer runs while the
  // question is up.
  clock->Advance(60000);
  ASSERT_TRUE(dlg.IsOpen());

  dlg.Button(kOk)->click();
  EXPECT_EQ(confirmed, 1);
  EXPECT_EQ(g_bModeConfirmed, 1);
  // After OK the dialog stays, drops the question and its buttons, and only then starts the same 3
  // s close.
  EXPECT_TRUE(dlg.IsOpen());
  EXPECT_EQ(dlg.GetDlgItemText(kQuestion), QString());
  EXPECT_FALSE(dlg.IsItemVisible(kOk));
  EXPECT_FALSE(dlg.IsItemVisible(kCancel));
  SaveWindowShot(dlg, QStringLiteral("picture_mode3_after_ok.png"));
  clock->Advance(2999);
  EXPECT_TRUE(dlg.IsOpen());
  clock->Advance(1);
  EXPECT_FALSE(dlg.IsOpen());
  EXPECT_EQ(g_nDeviceMode, 3);
  EXPECT_TRUE(writer.frames.empty()) << "the handshake, not the picture, talks to the device";
}

TEST_F(DevicePicture, CancelReturnsToSixBandWithoutHandshake) {
  g_nDeviceMode = 5;
  g_bModeConfirmed = 1;
  g_bTestDialogOpen = 1;
  int confirmed = 0;
  CModelPicture dlg;
  dlg.SetOnConfirmed([&] {
    ++confirmed;
    return true;
  });
  ASSERT_TRUE(dlg.Open());
  dlg.Button(kCancel)->click();
  EXPECT_FALSE(dlg.IsOpen());
  // CANCEL moves the device mode back to 2, marks the buttons dirty and clears the test-dialog
  // flag, but sends no frame.
  EXPECT_EQ(g_nDeviceMode, 2);
  EXPECT_EQ(g_bButtonsDirty, 1);
  EXPECT_EQ(g_bTestDialogOpen, 0);
  EXPECT_EQ(g_bModeConfirmed, 1) << "CANCEL leaves the confirmation as it was";
  EXPECT_EQ(confirmed, 0);
  EXPECT_TRUE(writer.frames.empty());
}

TEST(AboutBox, ShowsNameVersionAndCloses) {
  CAboutDlg dlg;
  ASSERT_TRUE(dlg.Open());
  EXPECT_EQ(dlg.GetWindowText(), QStringLiteral("RIDIRI 정보"));
  EXPECT_EQ(dlg.GetDlgItemText(IDOK), QStringLiteral("확인"));
  EXPECT_FALSE(dlg.Label(AboutIds::kIcon)->pixmap().isNull());
  SaveWindowShot(dlg, QStringLiteral("about.png"));
  EXPECT_EQ(ClippedCaptions(dlg).join(QLatin1Char('\n')).toStdString(), "");
  dlg.Button(IDOK)->click();
  EXPECT_FALSE(dlg.IsOpen());
  EXPECT_EQ(dlg.EndCode(), IDOK);
}

}  // namespace
