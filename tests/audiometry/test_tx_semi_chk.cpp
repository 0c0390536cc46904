// The 6-band manual test window driven as an operator would: buttons, keys, slider, chart
// clicks, the link watch, saving and closing. Frames are captured at the frame writer, boxes
// and file dialogs through their scripted seams, time on the virtual clock.
#include "results/analysis_file.h"
#include "results/measurement_file.h"
#include "audiometry/semi_test.h"
#include "audiometry/tx_semi_chk.h"
#include "reports/preview2_print.h"
#include "link/frame.h"
#include "results/report_handover.h"
#include "shared/globals.h"
#include "support/file_helpers.h"
#include "support/frame_recorder.h"
#include "support/input_events.h"
#include "support/process_state.h"
#include "support/test_frames.h"
#include "support/transducer_tag.h"
#include "support/window_shot.h"
#include "support/wheel_events.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

using Frame = std::vector<uint8_t>;
using test_frames::Tone;
using C = CTX_SEMI_CHK;

// Input as the window receives it from the system.
void KeyClick(QWidget *to, int key) {
  SendKey(to, QEvent::KeyPress, key);
  SendKey(to, QEvent::KeyRelease, key);
}

constexpr uint8_t kCodes[kSemiBands] = {0x10, 0x1B, 0x2B, 0x3B, 0x4B, 0x5B};
const char *const kTexts[kSemiBands] = {"250Hz", "500Hz", "1,000Hz", "2,000Hz", "4,000Hz", "8,000Hz"};

class SemiWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    g_bDeviceSeen = 1;
    g_nTransducer = 2;
    g_bTestDialogOpen = 1;
    g_strClientId = "A-17";
    g_strClientName = "KIM/LEE";
    g_strBirthDate = "05/03/1950";
    g_strClientSex = "FEMALE";
    g_strTransducer = "E";
    g_strTransducerTag = "E";
    g_strContact = "AIR";
    dlg_ = std::make_unique<CTX_SEMI_CHK>();
    ASSERT_TRUE(dlg_->Open());
  }

  void TearDown() override {
    if (dlg_->IsOpen()) {
      g_bSemiModified = 0;  // no prompt
      dlg_->SendClose();
    }
    dlg_.reset();
  }

  // The first tick of the link watch brings the controls alive.
  void Activate() {
    clock_->Advance(1000);
    recorder_.frames.clear();
  }
  void Click(int id) { dlg_->Button(id)->click(); }
  QString Text(int id) const { return dlg_->GetDlgItemText(id); }
  QAbstractSlider *LevelSlider() const { return dlg_->Slider(C::IDC_SLIDER_LEVEL); }
  QWidget *Focus() const {
    QWidget *f = QApplication::focusWidget();
    return f && f->window() == dlg_.get() ? f : dlg_.get();
  }
  void PressEnter() { SendKey(Focus(), QEvent::KeyPress, Qt::Key_Return); }
  void ReleaseEnter() { SendKey(Focus(), QEvent::KeyRelease, Qt::Key_Return); }
  void ClickChart(int x, int y) { MouseClick(dlg_->ChartWidget(), QPoint(x, y)); }
  // Moves the level slider as a drag would, ending at `pos`.
  void DragSliderTo(int pos) {
    LevelSlider()->setSliderPosition(pos);
    if (LevelSlider()->sliderPosition() == LevelSlider()->value())
      LevelSlider()->triggerAction(QAbstractSlider::SliderMove);
  }
  void MakeModified() {
    Click(C::IDC_BTN_250HZ + 1);
    DragSliderTo(SemiSliderPos(30));
    ASSERT_EQ(g_bSemiModified, 1);
  }

  ScopedVirtualClock clock_;
  ScriptedMessageBoxes boxes_;
  ScriptedFileDialogs files_;
  RecordingFrameWriter recorder_;
  std::unique_ptr<CTX_SEMI_CHK> dlg_;  // last: destroyed before the seams it uses
};

TEST_F(SemiWindowTest, OpensFreshWithControlsAsleepUntilTheLinkWatchTicks) {
  EXPECT_EQ(dlg_->GetWindowText(), g_strTitlePrefix + g_strTitleSuffix);
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_LEFT));
  EXPECT_FALSE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_RIGHT));
  EXPECT_EQ(Text(C::IDC_STATIC_TONE), "OFF");
  EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), "0");
  EXPECT_EQ(LevelSlider()->value(), 98);
  EXPECT_FALSE(dlg_->IsItemVisible(C::IDC_BTN_LOAD));
  EXPECT_FALSE(dlg_->IsItemVisible(C::IDC_BTN_REPORT));
  EXPECT_TRUE(dlg_->IsItemVisible(C::IDC_BTN_AHL));
  EXPECT_EQ(dlg_->ItemRect(C::IDC_BTN_OFF), QRect(726, 390, 75, 67));
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d \\d\\d/\\d\\d/\\d{4}$").match(g_strTestDateTime).hasMatch())
      << g_strTestDateTime.toStdString();
  EXPECT_TRUE(g_strTestDateTime.endsWith(g_strTestDate));
  EXPECT_TRUE(QRegularExpression("^_\\d{4}-\\d\\d-\\d\\d$").match(g_strDateSuffix).hasMatch());
  EXPECT_TRUE(recorder_.frames.empty());

  const std::vector<int> controls{1054, 1055, 1056, 1057, 1058, 1059, 1177, 1178, 1175, 1081};
  for (int id : controls) EXPECT_FALSE(dlg_->IsItemEnabled(id)) << id;
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_BTN_AHL));
  PressEnter();  // nothing to step yet
  ReleaseEnter();
  EXPECT_TRUE(recorder_.frames.empty());

  clock_->Advance(999);
  EXPECT_FALSE(dlg_->IsItemEnabled(1054));
  clock_->Advance(1);
  for (int id : controls) EXPECT_TRUE(dlg_->IsItemEnabled(id)) << id;
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_AHL));
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_SAVE));
}

TEST_F(SemiWindowTest, WorkedToneFrameLeft1000Hz) {
  Activate();
  g_semiLevel[SemiLevelIndex(0, 2)] = 25;
  Click(1056);
  ASSERT_EQ(recorder_.frames.size(), 1u);
  EXPECT_EQ(recorder_.frames[0], (Frame{0xA5, 0xA3, 0x2B, 0x19, 0x00, 0x00, 0x01, 0x8B}));
}

TEST_F(SemiWindowTest, EveryFrequencyButtonInBothEarsAndOff) {
  Activate();
  for (int band = 0; band < kSemiBands; ++band) {
    g_semiLevel[SemiLevelIndex(0, band)] = static_cast<uint8_t>(12 + band);
    g_semiLevel[SemiLevelIndex(1, band)] = static_cast<uint8_t>(64 + band);
  }
  for (int ear = 0; ear < 2; ++ear) {
    Click(ear ? C::IDC_RADIO_RIGHT : C::IDC_RADIO_LEFT);
    recorder_.frames.clear();
    for (int band = 0; band < kSemiBands; ++band) {
      SCOPED_TRACE(testing::Message() << "ear " << ear << " band " << band);
      const uint8_t level = static_cast<uint8_t>((ear ? 64 : 12) + band);
      Click(C::IDC_BTN_250HZ + band);
      ASSERT_EQ(recorder_.frames.size(), 1u);
      EXPECT_EQ(recorder_.frames.back(), Tone(ear, kCodes[band], level, true));
      EXPECT_EQ(Text(C::IDC_STATIC_TONE), kTexts[band]);
      EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), QString::number(level - 5));
      EXPECT_EQ(LevelSlider()->value(), 103 - level);
      EXPECT_EQ(dlg_->ChartState().cursor.paneOffset, ear ? 397 : 0);
      EXPECT_EQ(dlg_->SixBandColumn(), band);
      recorder_.frames.clear();
    }
    Click(C::IDC_BTN_OFF);
    ASSERT_EQ(recorder_.frames.size(), 1u);
    EXPECT_EQ(recorder_.frames[0], Tone(ear, 0x5B, static_cast<uint8_t>((ear ? 64 : 12) + 5), false));
    EXPECT_EQ(Text(C::IDC_STATIC_TONE), "OFF");
  }
  // An ear button keeps the tone switch as it is: after Off the other ear stays silent.
  recorder_.frames.clear();
  Click(C::IDC_RADIO_LEFT);
  ASSERT_EQ(recorder_.frames.size(), 1u);
  EXPECT_EQ(recorder_.frames[0], Tone(0, 0x5B, 17, false));
}

TEST_F(SemiWindowTest, SliderMovesSendTheNewLevelOnlyWhenItChanges) {
  Activate();
  Click(C::IDC_RADIO_RIGHT);
  Click(1057);  // right 2000 Hz
  Click(C::IDC_BTN_OFF);
  recorder_.frames.clear();

  // A drag that ends where it started: the tone flag comes on, nothing is sent.
  DragSliderTo(LevelSlider()->value());
  EXPECT_TRUE(recorder_.frames.empty());
  EXPECT_EQ(g_bSemiToneOn, 1);
  EXPECT_EQ(g_bSemiModified, 0);

  // One key step up the slider: one dB louder, sent at once with the tone on.
  KeyClick(LevelSlider(), Qt::Key_Up);
  ASSERT_EQ(recorder_.frames.size(), 1u);
  EXPECT_EQ(recorder_.frames[0], Tone(1, 0x3B, 6, true));
  EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), "1");
  EXPECT_EQ(g_bSemiModified, 1);
  EXPECT_EQ(g_semiLevel[SemiLevelIndex(0, 3)], 5);  // the left ear keeps its level

  recorder_.frames.clear();
  DragSliderTo(0);
  ASSERT_EQ(recorder_.frames.size(), 1u);
  EXPECT_EQ(recorder_.frames[0], Tone(1, 0x3B, 103, true));
  EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), "98");
  EXPECT_EQ(dlg_->ChartState().levels[SemiLevelIndex(1, 3)], 103);
  DragSliderTo(103);
  EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), "-5");
}

TEST_F(SemiWindowTest, ProgrammaticChangesAndChartClicksSendNothing) {
  Activate();
  dlg_->SliderSetPos(C::IDC_SLIDER_LEVEL, 20);
  dlg_->SliderSetPos(C::IDC_SLIDER_MIRROR, 20);
  dlg_->CheckRadioButton(C::IDC_RADIO_LEFT, C::IDC_RADIO_RIGHT, C::IDC_RADIO_RIGHT);
  ClickChart(170, 123);
  ClickChart(600, 200);
  EXPECT_TRUE(recorder_.frames.empty());
  EXPECT_EQ(g_bSemiModified, 0);
  // The window sets both sliders itself on every frame; that must not echo into more frames.
  Click(1058);
  EXPECT_EQ(recorder_.frames.size(), 1u);
}

TEST_F(SemiWindowTest, EnterStepsOneBandPerPressAndCrossesToTheRightEar) {
  Activate();
  g_semiLevel[SemiLevelIndex(0, 5)] = 40;
  g_semiLevel[SemiLevelIndex(1, 0)] = 70;
  Click(C::IDC_BTN_250HZ);
  recorder_.frames.clear();

  PressEnter();
  PressEnter();  // still held: no second step
  ASSERT_EQ(recorder_.frames.size(), 1u);
  EXPECT_EQ(recorder_.frames[0], Tone(0, 0x1B, 5, true));
  ReleaseEnter();
  for (int band = 2; band <= 5; ++band) {
    PressEnter();
    ReleaseEnter();
  }
  ASSERT_EQ(recorder_.frames.size(), 5u);
  EXPECT_EQ(recorder_.frames.back(), Tone(0, 0x5B, 40, true));

  PressEnter();
  ReleaseEnter();
  ASSERT_EQ(recorder_.frames.size(), 6u);
  EXPECT_EQ(recorder_.frames.back(), Tone(1, 0x10, 70, true));
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_RIGHT));
  EXPECT_FALSE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_LEFT));
  EXPECT_EQ(Text(C::IDC_STATIC_TONE), "250Hz");

  for (int band = 1; band <= 5; ++band) {
    PressEnter();
    ReleaseEnter();
  }
  EXPECT_EQ(recorder_.frames.back(), Tone(1, 0x5B, 5, true));
  const size_t count = recorder_.frames.size();
  PressEnter();  // 8000 Hz on the right ear: the end
  ReleaseEnter();
  EXPECT_EQ(recorder_.frames.size(), count);
  EXPECT_TRUE(dlg_->IsOpen());  // Enter never closes the window
}

// A window closed while the Enter it stepped on is still down opens again with no press acted
// on: its first Enter steps, though the old press is still held.
TEST_F(SemiWindowTest, TheEnterLatchDoesNotOutliveTheWindow) {
  Activate();
  PressEnter();  // Return steps to 500 Hz and stays down
  ASSERT_EQ(g_nSemiFreq, 1);
  SendKey(Focus(), QEvent::KeyPress, Qt::Key_Enter);
  SendKey(Focus(), QEvent::KeyRelease, Qt::Key_Enter);
  ASSERT_EQ(g_nSemiFreq, 1);  // the latch holds while Return is down
  g_bSemiModified = 0;
  dlg_->SendClose();
  ASSERT_FALSE(dlg_->IsOpen());

  ASSERT_TRUE(dlg_->Open());
  Activate();
  ASSERT_EQ(g_nSemiFreq, 0);
  SendKey(Focus(), QEvent::KeyPress, Qt::Key_Enter);
  EXPECT_EQ(g_nSemiFreq, 1);
  ASSERT_EQ(recorder_.frames.size(), 1u);
  EXPECT_EQ(recorder_.frames[0], Tone(0, 0x1B, kLevelCodeUntested, true));
  SendKey(Focus(), QEvent::KeyRelease, Qt::Key_Enter);
  ReleaseEnter();
}

TEST_F(SemiWindowTest, ArrowThatClicksAButtonDoesNotThenMoveTheSlider) {
  Activate();
  g_semiLevel[SemiLevelIndex(1, 0)] = 40;
  // Down held on the LEFT radio button, which clicks RIGHT; the button hands the focus to
  // the slider, so the same held key would next move the level.
  SendKey(dlg_->GetDlgItem(C::IDC_RADIO_LEFT), QEvent::KeyPress, Qt::Key_Down);
  Click(C::IDC_RADIO_RIGHT);
  ASSERT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_RIGHT));
  ASSERT_EQ(recorder_.frames.size(), 1u);
  SendKey(LevelSlider(), QEvent::KeyPress, Qt::Key_Down);
  SendKey(LevelSlider(), QEvent::KeyPress, Qt::Key_Down);
  EXPECT_EQ(recorder_.frames.size(), 1u);
  EXPECT_EQ(LevelSlider()->value(), 103 - 40);
  EXPECT_EQ(g_semiLevel[SemiLevelIndex(1, 0)], 40);
  // Once the key is up, the slider answers to it again.
  SendKey(LevelSlider(), QEvent::KeyRelease, Qt::Key_Down);
  KeyClick(LevelSlider(), Qt::Key_Down);
  EXPECT_EQ(g_semiLevel[SemiLevelIndex(1, 0)], 39);
  EXPECT_EQ(recorder_.frames.size(), 2u);
}

TEST_F(SemiWindowTest, ChartClicksSelectEarBandAndLevelWithoutChangingIt) {
  Activate();
  g_semiLevel[SemiLevelIndex(0, 2)] = 33;
  g_semiLevel[SemiLevelIndex(1, 2)] = 77;
  g_semiLevel[SemiLevelIndex(1, 4)] = 50;

  ClickChart(165, 123);  // left pane, 1000 Hz column, 990 Hz band, level 25
  EXPECT_TRUE(dlg_->ChartState().cursor.shown);
  EXPECT_EQ(dlg_->ChartState().cursor.paneOffset, 0);
  EXPECT_EQ(g_nSemiCursorLevel, 25);
  EXPECT_EQ(g_nSemiFreq, 2);
  EXPECT_EQ(g_nSemiEar, 0);
  EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), "28");
  EXPECT_EQ(LevelSlider()->value(), 103 - 33);
  const int column = dlg_->ChartState().cursor.bandColumn;
  EXPECT_EQ(kBandFreqHz[static_cast<size_t>(column)], 990);  // the column under x = 165

  ClickChart(165 + 397, 123);  // same spot in the right pane
  EXPECT_EQ(g_nSemiEar, 1);
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_RIGHT));
  EXPECT_EQ(dlg_->ChartState().cursor.paneOffset, 397);
  EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), "72");

  ClickChart(394 + 397, 300);  // inside the pane but past the last column: columns stay
  EXPECT_EQ(g_nSemiFreq, 2);
  EXPECT_EQ(dlg_->ChartState().cursor.bandColumn, column);
  EXPECT_EQ(g_nSemiCursorLevel, LevelCodeAtY(300));

  ClickChart(300 + 397, 200);  // 4000 Hz column of the right ear
  EXPECT_EQ(g_nSemiFreq, 4);
  EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), "45");

  ClickChart(600, 400);  // below the panes: the cursor goes
  EXPECT_FALSE(dlg_->ChartState().cursor.shown);
  EXPECT_TRUE(recorder_.frames.empty());
  EXPECT_EQ(g_semiLevel[SemiLevelIndex(1, 4)], 50);
  EXPECT_EQ(g_bSemiModified, 0);

  // The next Enter (with the focus on the slider, where the buttons leave it) steps on from
  // the band chosen on the chart.
  dlg_->SetFocusItem(C::IDC_SLIDER_LEVEL);
  PressEnter();
  ReleaseEnter();
  ASSERT_EQ(recorder_.frames.size(), 1u);
  EXPECT_EQ(recorder_.frames[0], Tone(1, 0x5B, 5, true));
}

// Enter is the window's "next tone" wherever the focus is: a push button that holds it (the
// Save button, first in the tab order and where Qt puts the focus when the test controls
// are disabled under it) must not take Enter and open the save dialog.
TEST_F(SemiWindowTest, EnterAfterAChartClickOrALinkFaultStepsAndOpensNothing) {
  Activate();
  int x250 = -1;
  for (int x = 0; x < 397 && x250 < 0; ++x)
    if (HitTestChart(QPoint(x, 123)).sixBandColumn == 0) x250 = x;
  ASSERT_GE(x250, 0);
  dlg_->SetFocusItem(C::IDC_BTN_SAVE);
  ClickChart(x250, 123);
  ASSERT_EQ(g_nSemiFreq, 0);
  ASSERT_TRUE(recorder_.frames.empty());
  PressEnter();
  ReleaseEnter();
  ASSERT_EQ(recorder_.frames.size(), 1u);
  EXPECT_EQ(recorder_.frames[0], Tone(0, 0x1B, 5, true));
  EXPECT_EQ(files_.Count(), 0);
  EXPECT_EQ(boxes_.Count(), 0);

  // A link fault disables the test controls under the focus, then they come back.
  recorder_.frames.clear();
  dlg_->SetFocusItem(C::IDC_SLIDER_LEVEL);
  g_bRxCheckError = 1;
  clock_->Advance(1000);
  ASSERT_FALSE(dlg_->IsItemEnabled(C::IDC_SLIDER_LEVEL));
  if (dlg_->focusWidget() == nullptr || !dlg_->focusWidget()->isEnabled()) dlg_->SetFocusItem(C::IDC_BTN_SAVE);
  g_bRxCheckError = 0;
  clock_->Advance(1000);
  ASSERT_TRUE(dlg_->IsItemEnabled(C::IDC_SLIDER_LEVEL));
  EXPECT_EQ(dlg_->focusWidget(), dlg_->GetDlgItem(C::IDC_BTN_SAVE));
  PressEnter();
  ReleaseEnter();
  ASSERT_EQ(recorder_.frames.size(), 1u);
  EXPECT_EQ(recorder_.frames[0], Tone(0, 0x2B, 5, true));
  EXPECT_EQ(files_.Count(), 0);
  EXPECT_EQ(g_bSemiModified, 0);
  // Space still presses the focused button: the save dialog opens (and is cancelled).
  dlg_->SetFocusItem(C::IDC_BTN_SAVE);
  KeyClick(dlg_->GetDlgItem(C::IDC_BTN_SAVE), Qt::Key_Space);
  EXPECT_EQ(files_.Count(), 1);
}

TEST_F(SemiWindowTest, LinkWatchFollowsCheckErrorsAndDeviceLoss) {
  Activate();
  g_bRxCheckError = 1;
  clock_->Advance(1000);
  EXPECT_FALSE(dlg_->IsItemEnabled(1054));
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_SLIDER_LEVEL));
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_BTN_AHL));
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_SAVE));
  PressEnter();
  ReleaseEnter();
  EXPECT_TRUE(recorder_.frames.empty());

  g_bRxCheckError = 0;
  clock_->Advance(1000);
  EXPECT_TRUE(dlg_->IsItemEnabled(1054));
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_AHL));

  g_bDeviceSeen = 0;
  clock_->Advance(1000);
  EXPECT_FALSE(dlg_->IsItemEnabled(1059));
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_RADIO_RIGHT));
  EXPECT_FALSE(dlg_->IsTimerRunning(C::kTimerLinkWatch));
  EXPECT_TRUE(dlg_->IsOpen());
  PressEnter();
  ReleaseEnter();
  EXPECT_TRUE(recorder_.frames.empty());
  g_bDeviceSeen = 1;
  clock_->Advance(5000);  // the watch has stopped: nothing comes back by itself
  EXPECT_FALSE(dlg_->IsItemEnabled(1054));
}

// Once a write has failed, or the connection has given the device up, the window shows no
// tone as playing and Enter steps nothing. The loss comes from the connection, which runs the
// open windows' silencers while the port is still open: the tone-off goes out then.
TEST_F(SemiWindowTest, AfterAFailedWriteOrALostDeviceNoToneShowsAndEnterStepsNothing) {
  enum class Trouble { WriteFails, DeviceLost };
  for (Trouble trouble : {Trouble::WriteFails, Trouble::DeviceLost}) {
    SCOPED_TRACE(trouble == Trouble::WriteFails ? "write fails" : "device lost");
    TearDown();
    recorder_.fail = false;
    SetUp();
    Activate();
    Click(C::IDC_BTN_250HZ + 3);  // 2,000Hz plays
    ASSERT_EQ(Text(C::IDC_STATIC_TONE).toStdString(), "2,000Hz");
    recorder_.frames.clear();

    if (trouble == Trouble::WriteFails) {
      recorder_.fail = true;
      PressEnter();  // the step's tone is not written
      ReleaseEnter();
      ASSERT_EQ(g_bTxError, 1);
      EXPECT_EQ(recorder_.frames, (std::vector<Frame>{Tone(0, 0x4B, 5, true)}));
    } else {
      SilenceDevice();
      EXPECT_EQ(recorder_.frames, (std::vector<Frame>{Tone(0, 0x3B, 5, false)}));
      EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_BTN_250HZ + 4));
      EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_BTN_AHL));
    }
    EXPECT_EQ(Text(C::IDC_STATIC_TONE).toStdString(), "OFF");
    EXPECT_EQ(g_bSemiToneOn, 0);

    const uint8_t freq = g_nSemiFreq;
    recorder_.frames.clear();
    PressEnter();
    ReleaseEnter();
    EXPECT_EQ(g_nSemiFreq, freq);
    EXPECT_TRUE(recorder_.frames.empty());
    EXPECT_EQ(Text(C::IDC_STATIC_TONE), "OFF");

    // The link watch then finds the device gone: nothing more is sent or said.
    g_bDeviceSeen = 0;
    clock_->Advance(3000);
    EXPECT_TRUE(recorder_.frames.empty());
    EXPECT_EQ(boxes_.Count(), 0);
    EXPECT_EQ(Text(C::IDC_STATIC_TONE), "OFF");
  }
}

// The chart keeps the tag of the transducer its results are measured with when a lost
// device resets the process's transducer: a chart click, which still reads results after the
// loss, redraws the chart with "H/P", not with the reset's "E/P".
TEST_F(SemiWindowTest, ChartKeepsTheTransducerItOpenedWith) {
  dlg_->SendClose();
  g_nTransducer = 1;  // HEAD PHONE
  ASSERT_TRUE(dlg_->Open());
  Activate();
  Click(C::IDC_BTN_250HZ + 1);
  // As the connection gives the device up: the windows are silenced, then the link is dropped.
  SilenceDevice();
  g_nTransducer = 0;
  g_bDeviceSeen = 0;
  clock_->Advance(1000);  // the link watch finds the device gone
  ASSERT_FALSE(dlg_->IsTimerRunning(C::kTimerLinkWatch));
  ASSERT_EQ(dlg_->ChartState().cursor.paneOffset, 0);  // on the left ear's 500 Hz
  ClickChart(165 + 397, 123);
  ASSERT_EQ(dlg_->ChartState().cursor.paneOffset, 397) << "the click did not redraw the chart";
  EXPECT_EQ(dlg_->ChartState().transducer, 1u);
  EXPECT_TRUE(ShowsTransducerTag(GrabShot(*dlg_, QStringLiteral("semi_lost_headphones.png")), 1));
}

TEST_F(SemiWindowTest, ClosingSendsToneOffAndReleasesTheMainButtons) {
  Activate();
  g_semiLevel[SemiLevelIndex(1, 3)] = 44;
  Click(C::IDC_RADIO_RIGHT);
  Click(1057);
  recorder_.frames.clear();
  dlg_->SendClose();  // nothing modified: no question
  EXPECT_EQ(boxes_.Count(), 0);
  EXPECT_FALSE(dlg_->IsOpen());
  ASSERT_EQ(recorder_.frames.size(), 1u);
  EXPECT_EQ(recorder_.frames[0], Tone(1, 0x3B, 44, false));
  EXPECT_EQ(g_bButtonsDirty, 1);
  EXPECT_EQ(g_bTestDialogOpen, 0);
  EXPECT_FALSE(dlg_->IsTimerRunning(C::kTimerLinkWatch));
}

TEST_F(SemiWindowTest, HiddenReportButtonHandsOverLevelsAndHeader) {
  for (int i = 0; i < kSemiLevels; ++i) g_semiLevel[i] = static_cast<uint8_t>(i < 6 ? 8 + i : 90 - i);
  g_bPrint72Band = 1;  // a 72-band report came before
  // The report runs modally; close it once it shows, noting what it shows.
  bool opened = false, sixBand = false;
  QTimer::singleShot(0, [&] {
    for (QWidget *w : QApplication::allWidgets())
      if (auto *report = qobject_cast<CPREVIEW2_PRINT *>(w); report && report->IsOpen()) {
        opened = true;
        sixBand = report->IsItemVisible(CPREVIEW2_PRINT::IDC_EDIT_GENERAL);
        report->SendClose();
      }
  });
  Click(C::IDC_BTN_REPORT);
  EXPECT_TRUE(opened);
  EXPECT_TRUE(sixBand);
  for (int i = 0; i < kSemiLevels; ++i) EXPECT_EQ(g_print6BandLevel[static_cast<size_t>(i)], g_semiLevel[i]) << i;
  EXPECT_EQ(g_bPrint72Band, 0);
  EXPECT_EQ(g_strPrintName, "KIM/LEE");
  EXPECT_EQ(g_strPrintSex, "FEMALE");
  EXPECT_EQ(g_strPrintTransducer, "E");
  EXPECT_EQ(g_strPrintDate, g_strTestDate);
  EXPECT_TRUE(recorder_.frames.empty());
}

class SemiSaveTest : public SemiWindowTest {
 protected:
  void SetUp() override {
    SemiWindowTest::SetUp();
    ASSERT_TRUE(dir_.isValid());
  }
  QString Base(const QString &name = "result") const { return dir_.filePath(name); }
  static QByteArray Bytes(const QString &path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }
  QTemporaryDir dir_;
};

TEST_F(SemiSaveTest, SaveWritesBothFilesThatReadBack) {
  Activate();
  for (int i = 0; i < kSemiLevels; ++i) g_semiLevel[i] = static_cast<uint8_t>(i < 6 ? 10 + 3 * i : 60 + 5 * (i - 6));
  g_semiLevel[0] = 0;
  g_semiLevel[11] = 103;
  g_bSemiModified = 1;
  files_.Push(Base() + ".txt");  // an extension typed by the operator is not doubled
  Click(C::IDC_BTN_SAVE);

  ASSERT_EQ(files_.Count(), 1);
  const FileDialogRequest &req = files_.Last();
  EXPECT_TRUE(req.save);
  EXPECT_EQ(req.title, "6 BAND");
  EXPECT_EQ(req.initialName, "KIM_LEE" + g_strDateSuffix + "_E_M");  // no folder made of the name
  EXPECT_EQ(req.filter, "Measure files(*.txt)|*.txt|");
  EXPECT_EQ(boxes_.Count(), 0);
  EXPECT_EQ(g_bSemiModified, 0);

  MeasurementData text;
  ASSERT_TRUE(ReadMeasurementFile(Base() + ".txt", &text)) << Bytes(Base() + ".txt").toStdString();
  EXPECT_EQ(text.name, "KIM/LEE");
  EXPECT_EQ(text.type, "E");
  AnalysisTables analysis;
  ASSERT_TRUE(ReadAnalysisFile(Base() + ".dgs", &analysis));
  EXPECT_EQ(analysis.info.id, "A-17");
  EXPECT_EQ(analysis.info.date, g_strTestDateTime);
  for (int ear = 0; ear < 2; ++ear)
    for (int band = 0; band < kSemiBands; ++band) {
      const int want = g_semiLevel[SemiLevelIndex(ear, band)];
      EXPECT_EQ(text.levels[static_cast<size_t>(SemiLevelIndex(ear, band))], want) << ear << "/" << band;
      EXPECT_EQ(analysis.level[static_cast<size_t>(SixBandBandIndex(ear, band))], want) << ear << "/" << band;
    }
  EXPECT_FALSE(QFile::exists(Base() + ".txt.txt"));
  EXPECT_FALSE(QFile::exists(Base() + ".txt.dgs"));
}

TEST_F(SemiSaveTest, SaveAsksBeforeReplacingEitherFile) {
  Activate();
  {
    QFile f(Base() + ".dgs");  // only the analysis file exists
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Roduziza]\r\nZOLK=ANALYSIS\r\n");
  }
  const QByteArray before = Bytes(Base() + ".dgs");
  g_semiLevel[3] = 50;
  g_bSemiModified = 1;

  files_.Push(Base());
  boxes_.Push(IDNO);
  Click(C::IDC_BTN_SAVE);
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().caption, "6 BAND");
  EXPECT_TRUE(boxes_.Last().text.contains("result.dgs"));
  EXPECT_FALSE(boxes_.Last().text.contains("result.txt"));
  EXPECT_EQ(boxes_.Last().buttons, MbButtons::YesNo);
  EXPECT_FALSE(QFile::exists(Base() + ".txt"));
  EXPECT_EQ(Bytes(Base() + ".dgs"), before);
  EXPECT_EQ(g_bSemiModified, 1);

  files_.Push(Base());
  boxes_.Push(IDYES);
  Click(C::IDC_BTN_SAVE);
  EXPECT_EQ(boxes_.Count(), 2);
  EXPECT_EQ(g_bSemiModified, 0);
  AnalysisTables analysis;
  ASSERT_TRUE(ReadAnalysisFile(Base() + ".dgs", &analysis));
  EXPECT_EQ(analysis.level[static_cast<size_t>(SixBandBandIndex(0, 3))], 50);
  EXPECT_TRUE(QFile::exists(Base() + ".txt"));

  // Both exist now: one question names both.
  files_.Push(Base());
  boxes_.Push(IDNO);
  Click(C::IDC_BTN_SAVE);
  EXPECT_TRUE(boxes_.Last().text.contains("result.txt"));
  EXPECT_TRUE(boxes_.Last().text.contains("result.dgs"));
}

// A folder named like the analysis file: no question calls it a file, nothing is written,
// the operator is told, and the results stay unsaved.
TEST_F(SemiSaveTest, FolderUnderATargetNameIsAnErrorAndWritesNothing) {
  Activate();
  ASSERT_TRUE(QDir().mkpath(Base() + ".dgs"));
  g_bSemiModified = 1;
  files_.Push(Base());
  Click(C::IDC_BTN_SAVE);
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().caption, kFileErrorCaption);
  EXPECT_EQ(boxes_.Last().buttons, MbButtons::Ok);
  EXPECT_TRUE(boxes_.Last().text.startsWith("Cannot write")) << boxes_.Last().text.toStdString();
  EXPECT_TRUE(boxes_.Last().text.contains("result.dgs"));
  EXPECT_TRUE(boxes_.Last().text.contains("folder"));
  EXPECT_FALSE(QFile::exists(Base() + ".txt"));
  EXPECT_EQ(g_bSemiModified, 1);
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

// A link to a named pipe under the text file's name (a device would be the same): Save
// replaces neither it nor what it names, writes no analysis file either, says why, and the
// results stay unsaved.
TEST_F(SemiSaveTest, PipeUnderTheTextFilesNameIsAnErrorAndWritesNothing) {
  Activate();
  const QString fifo = dir_.filePath("fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  const PipeDeadline deadline(fifo);
  ASSERT_TRUE(QFile::link(fifo, Base() + ".txt"));
  g_bSemiModified = 1;
  files_.Push(Base());
  Click(C::IDC_BTN_SAVE);
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().caption, kFileErrorCaption);
  EXPECT_EQ(boxes_.Last().text, "Cannot write \"" + QDir::toNativeSeparators(Base() + ".txt") +
                                    "\": the file already there cannot be replaced.\r\n"
                                    "It is a named pipe, not a regular file.");
  EXPECT_EQ(g_bSemiModified, 1);
  EXPECT_FALSE(QFile::exists(Base() + ".dgs"));
  EXPECT_TRUE(QFileInfo(Base() + ".txt").isSymLink());
  struct stat st {};
  ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

// A name the files' code page cannot hold is not turned into '?' without a word: the operator
// is told which field and may keep the results unsaved.
TEST_F(SemiSaveTest, CharactersOutsideTheCodePageAreNamedBeforeSaving) {
  Activate();
  g_strClientName = QStringLiteral("José 김");
  g_bSemiModified = 1;

  boxes_.Push(IDNO);
  Click(C::IDC_BTN_SAVE);
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().caption, kCp949LossCaption);
  EXPECT_TRUE(boxes_.Last().text.contains("NAME"));
  EXPECT_FALSE(boxes_.Last().text.contains("ID"));
  EXPECT_EQ(files_.Count(), 0);  // no save dialog, nothing written
  EXPECT_EQ(g_bSemiModified, 1);

  boxes_.Push(IDYES);
  files_.Push(Base());
  Click(C::IDC_BTN_SAVE);
  EXPECT_EQ(g_bSemiModified, 0);
  MeasurementData text;
  ASSERT_TRUE(ReadMeasurementFile(Base() + ".txt", &text));
  EXPECT_EQ(text.name, QStringLiteral("Jos? 김"));

  // A name the code page holds asks nothing.
  g_strClientName = QStringLiteral("김 Straße");
  g_bSemiModified = 1;
  boxes_.Clear();
  files_.Push(Base("second"));
  Click(C::IDC_BTN_SAVE);
  EXPECT_EQ(boxes_.Count(), 0);
  EXPECT_EQ(g_bSemiModified, 0);
}

TEST_F(SemiSaveTest, ClosePromptAnswers) {
  const QString unwritable = dir_.filePath("missing-folder/result");
  struct Case {
    const char *name;
    int answer;
    QString chosen;  // empty: the save dialog is cancelled
    bool stays;
    bool modifiedAfter;
    bool written;
    bool errorBox;
  } cases[] = {
      {"yes saves and closes", IDYES, Base("yes"), false, false, true, false},
      {"yes with a cancelled save keeps the window and its levels", IDYES, QString(), true, true, false, false},
      {"yes with a failing save keeps the window", IDYES, unwritable, true, true, false, true},
      {"no closes without saving", IDNO, QString(), false, true, false, false},
      {"cancel keeps the window", IDCANCEL, QString(), true, true, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (!dlg_->IsOpen()) {
      ASSERT_TRUE(dlg_->Open());
    }
    boxes_.Clear();
    Activate();
    MakeModified();
    recorder_.frames.clear();
    boxes_.Push(c.answer);
    if (c.answer == IDYES) files_.Push(c.chosen);
    dlg_->SendClose();

    ASSERT_GE(boxes_.Count(), 1);
    const MessageBoxRequest &prompt = boxes_.Records()[0];
    EXPECT_EQ(prompt.text, "수정 된 데이터를 저장하고 종료 하시겠습니까?\r\nDo you want to save the modified data and exit?");
    EXPECT_EQ(prompt.caption, "EXIT");
    EXPECT_EQ(prompt.buttons, MbButtons::YesNoCancel);
    EXPECT_EQ(prompt.icon, MbIcon::Warning);
    EXPECT_EQ(dlg_->IsOpen(), c.stays);
    EXPECT_EQ(g_bSemiModified != 0, c.modifiedAfter);
    if (c.written) {
      EXPECT_TRUE(QFile::exists(c.chosen + ".txt"));
      EXPECT_TRUE(QFile::exists(c.chosen + ".dgs"));
    }
    EXPECT_EQ(boxes_.Count(), c.errorBox ? 2 : 1);
    if (c.errorBox) {
      EXPECT_EQ(boxes_.Last().caption, "File error!");
      EXPECT_FALSE(boxes_.Last().text.isEmpty());
    }
    // A window that stays has sent nothing and still holds the levels to be saved; one that
    // closed has switched the tone off.
    if (c.stays) {
      EXPECT_TRUE(recorder_.frames.empty());
      EXPECT_EQ(g_semiLevel[SemiLevelIndex(0, 1)], 30);
      EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), "25");
    } else {
      ASSERT_EQ(recorder_.frames.size(), 1u);
      EXPECT_EQ(recorder_.frames[0], Tone(0, 0x1B, 30, false));
    }
  }
  // The kept results can still be saved after the failure.
  files_.Push(Base("later"));
  Click(C::IDC_BTN_SAVE);
  EXPECT_EQ(g_bSemiModified, 0);
  MeasurementData later;
  ASSERT_TRUE(ReadMeasurementFile(Base("later") + ".txt", &later));
  EXPECT_EQ(later.levels[static_cast<size_t>(SemiLevelIndex(0, 1))], 30);
  EXPECT_TRUE(QFile::exists(Base("later") + ".dgs"));
}

TEST_F(SemiSaveTest, HiddenLoadReadsAMeasurementFile) {
  Activate();
  MeasurementData data;
  data.name = "PARK";
  data.type = "H";
  for (int i = 0; i < kSemiLevels; ++i) data.levels[static_cast<size_t>(i)] = 20 + 4 * i;
  ASSERT_TRUE(WriteMeasurementFile(Base() + ".txt", data));
  g_nSemiEar = 0;
  g_nSemiFreq = 0;

  files_.Push(Base() + ".txt");
  Click(C::IDC_BTN_LOAD);  // hidden, but its handler is wired
  EXPECT_EQ(files_.Last().title, "file Open");
  EXPECT_FALSE(files_.Last().save);
  for (int i = 0; i < kSemiLevels; ++i) EXPECT_EQ(g_semiLevel[i], 20 + 4 * i) << i;
  EXPECT_EQ(g_strClientName, "PARK");
  EXPECT_EQ(g_strTransducer, "HEAD PHONES");
  EXPECT_EQ(g_bSemiModified, 1);
  ASSERT_EQ(recorder_.frames.size(), 1u);
  EXPECT_EQ(recorder_.frames[0], Tone(0, 0x10, 20, false));
  EXPECT_EQ(dlg_->ChartState().levels[11], 64);

  // A file that is not a measurement file changes nothing.
  QFile bad(Base("bad") + ".txt");
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("hello\r\n");
  bad.close();
  g_bSemiModified = 0;
  files_.Push(Base("bad") + ".txt");
  Click(C::IDC_BTN_LOAD);
  EXPECT_EQ(boxes_.Last().text, "Not a supported file.");
  EXPECT_EQ(boxes_.Last().caption, "Please choose again.");
  EXPECT_EQ(g_semiLevel[0], 20);
  EXPECT_EQ(g_bSemiModified, 0);
}

// The hidden Load over unsaved levels asks as closing does: Yes saves and then loads, a
// save that was cancelled keeps the levels, No loads, Cancel keeps the levels.
TEST_F(SemiSaveTest, LoadOverUnsavedLevelsAsksWhetherToSaveThem) {
  MeasurementData other;
  other.name = "PARK";
  for (int i = 0; i < kSemiLevels; ++i) other.levels[static_cast<size_t>(i)] = 70;
  ASSERT_TRUE(WriteMeasurementFile(Base("other") + ".txt", other));
  const struct {
    const char *name;
    int answer;
    QString saveAs;  // for Yes; empty: the save dialog is cancelled
    bool loaded;
  } cases[] = {
      {"yes saves, then loads", IDYES, Base("saved"), true},
      {"yes with a cancelled save keeps the levels", IDYES, QString(), false},
      {"no loads", IDNO, QString(), true},
      {"cancel keeps the levels", IDCANCEL, QString(), false},
  };
  Activate();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    boxes_.Clear();
    g_strClientName = "KIM";
    MakeModified();
    recorder_.frames.clear();
    const int dialogsBefore = files_.Count();
    boxes_.Push(c.answer);
    if (c.answer == IDYES) files_.Push(c.saveAs);
    if (c.loaded) files_.Push(Base("other") + ".txt");
    Click(C::IDC_BTN_LOAD);

    ASSERT_EQ(boxes_.Count(), 1);
    EXPECT_EQ(boxes_.Last().text,
              "수정 된 데이터를 저장하고 불러오시겠습니까?\r\nDo you want to save the modified data and load a file?");
    EXPECT_EQ(boxes_.Last().caption, "LOAD");
    EXPECT_EQ(boxes_.Last().buttons, MbButtons::YesNoCancel);
    EXPECT_EQ(files_.Count() - dialogsBefore, (c.answer == IDYES ? 1 : 0) + (c.loaded ? 1 : 0));
    if (!c.saveAs.isEmpty()) {
      MeasurementData saved;
      ASSERT_TRUE(ReadMeasurementFile(c.saveAs + ".txt", &saved));
      EXPECT_EQ(saved.levels[static_cast<size_t>(SemiLevelIndex(0, 1))], 30);
      EXPECT_EQ(saved.name, "KIM");
    }
    if (c.loaded) {
      EXPECT_EQ(g_semiLevel[SemiLevelIndex(0, 1)], 70);
      EXPECT_EQ(g_strClientName, "PARK");
    } else {
      EXPECT_EQ(g_semiLevel[SemiLevelIndex(0, 1)], 30);
      EXPECT_EQ(g_strClientName, "KIM");
      EXPECT_EQ(g_bSemiModified, 1);
      EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), "25");
      EXPECT_TRUE(recorder_.frames.empty());
    }
  }
}

TEST_F(SemiWindowTest, GrabShowsBothAudiogramsInTheirColours) {
  Activate();
  for (int band = 0; band < kSemiBands; ++band) {
    g_semiLevel[SemiLevelIndex(0, band)] = static_cast<uint8_t>(15 + 5 * band);
    g_semiLevel[SemiLevelIndex(1, band)] = static_cast<uint8_t>(55 + 7 * band);
  }
  Click(1056);
  const QImage img = dlg_->grab().toImage();
  SaveImageShot(img, "semi_window.png");
  EXPECT_EQ(ClippedCaptions(*dlg_).join(QLatin1Char('\n')).toStdString(), "");
  ASSERT_EQ(img.size(), QSize(848, 471));

  // Centre of a mark in client pixels: logical (x(f), -10 * (c + 15)) through the chart's
  // mapping (which includes the 29-row shift of the copy).
  auto mark = [](int hz, int code, int pane) { return LogicalToClient(LogicalX(hz, pane), LogicalY(code)); };
  // A mark's centre shows the mark's colour or, where the curve's line crosses it, the line's.
  auto leftBlue = [](QColor c) { return c == QColor(0, 0, 240) || c == QColor(0, 0, 255); };
  auto rightRed = [](QColor c) { return c == QColor(240, 0, 0) || c == QColor(255, 0, 0); };
  for (int band = 0; band < kSemiBands; ++band) {
    SCOPED_TRACE(band);
    const QPoint left = mark(kSemiFreqHz[static_cast<size_t>(band)], 15 + 5 * band, 0);
    const QPoint right = mark(kSemiFreqHz[static_cast<size_t>(band)], 55 + 7 * band, 1);
    EXPECT_TRUE(leftBlue(img.pixelColor(left))) << left.x() << "," << left.y();
    EXPECT_TRUE(rightRed(img.pixelColor(right))) << right.x() << "," << right.y();
    // The right ear's level is not drawn in the left pane, nor the left's in the right pane.
    EXPECT_FALSE(rightRed(img.pixelColor(mark(kSemiFreqHz[static_cast<size_t>(band)], 55 + 7 * band, 0))));
    EXPECT_FALSE(leftBlue(img.pixelColor(mark(kSemiFreqHz[static_cast<size_t>(band)], 15 + 5 * band, 1))));
  }
  EXPECT_EQ(img.pixelColor(840, 465), QColor(240, 240, 240));  // window background
  EXPECT_EQ(img.pixelColor(45, 190), QColor(235, 235, 235));   // 40 to 70 dB HL band, left pane
  EXPECT_EQ(img.pixelColor(445, 350), QColor(210, 210, 210));  // 90 to 110 dB HL band, right pane
}

// The wheel over the level slider moves it, and sends the level, only while the slider has the
// keyboard focus; over an unfocused slider it changes nothing and sends nothing.
TEST_F(SemiWindowTest, TheWheelMovesTheLevelOnlyThroughTheFocusedSlider) {
  Activate();
  ASSERT_TRUE(ActivateWindow(dlg_.get()));
  Click(C::IDC_BTN_250HZ + 3);  // left 2000 Hz, tone on
  struct Case {
    const char *what;
    int focus;
    int notches;
    bool takes;
  } const cases[] = {
      {"focus on a band button", C::IDC_BTN_250HZ + 3, -3, false},
      {"focus on OFF", C::IDC_BTN_OFF, 2, false},
      {"focus on the ear radio", C::IDC_RADIO_LEFT, -1, false},
      {"focused slider", C::IDC_SLIDER_LEVEL, -1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    dlg_->SetFocusItem(c.focus);
    ASSERT_TRUE(dlg_->GetDlgItem(c.focus)->hasFocus());
    const int pos = LevelSlider()->value();
    const QString level = Text(C::IDC_STATIC_LEVEL);
    const int modified = g_bSemiModified;
    recorder_.frames.clear();
    WheelOver(LevelSlider(), c.notches);
    if (c.takes) {
      EXPECT_GT(LevelSlider()->value(), pos) << "down moves away from 0 at the top";
      ASSERT_EQ(recorder_.frames.size(), 1u);
      EXPECT_EQ(recorder_.frames[0][1], 0xA3);
      EXPECT_NE(Text(C::IDC_STATIC_LEVEL), level);
    } else {
      EXPECT_EQ(LevelSlider()->value(), pos);
      EXPECT_TRUE(recorder_.frames.empty());
      EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), level);
      EXPECT_EQ(g_bSemiModified, modified);
    }
    EXPECT_TRUE(dlg_->GetDlgItem(c.focus)->hasFocus());
  }
}

}  // namespace
