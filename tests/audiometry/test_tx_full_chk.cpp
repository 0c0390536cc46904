// The 72-band comparison window driven as an operator would: buttons, keys, slider, graph
// clicks, the link watch, the automatic run, saving, loading and closing. Frames are taken
// at the frame writer with the virtual time at which each was written.
#include "audiometry/band72_chart.h"
#include "audiometry/tx_full_chk.h"
#include "reports/preview2_print.h"
#include "controls/audiogram_chart.h"
#include "link/frame.h"
#include "results/analysis_file.h"
#include "results/class_drawing.h"
#include "results/report_handover.h"
#include "shared/globals.h"
#include "platform/codepage.h"
#include "support/file_helpers.h"
#include "support/frame_recorder.h"
#include "support/process_state.h"
#include "support/test_frames.h"
#include "support/transducer_tag.h"
#include "support/input_events.h"
#include "support/window_shot.h"
#include "support/wheel_events.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPixmap>
#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Frame = std::vector<uint8_t>;
using test_frames::Tone;
using test_frames::Signal;
using test_frames::Mode;
using C = CTX_FULL_CHK;

// Clicks the hidden report button, whose report window runs modally, and closes that window
// once it is up; with `shot`, grabs it first (kept as `shotName`). Returns whether the report
// window opened.
bool OpenAndCloseReport(C &dlg, QImage *shot = nullptr, const QString &shotName = QString()) {
  bool opened = false;
  std::function<void()> poll = [&] {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (auto *report = dynamic_cast<CPREVIEW2_PRINT *>(w); report && report->IsOpen()) {
        opened = true;
        if (shot) *shot = GrabShot(*report, shotName);
        report->EndDialog(IDCANCEL);
        return;
      }
    }
    QTimer::singleShot(5, poll);
  };
  QTimer::singleShot(0, poll);
  dlg.Button(C::IDC_BTN_PREVIEW)->click();
  return opened;
}


class FullWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    g_bDeviceSeen = 1;
    g_nTransducer = 2;
    g_nDeviceEdition = kEditionRudovu;
    g_bTestDialogOpen = 1;
    g_strClientId = "A-17";
    g_strClientName = "KIM";
    g_strBirthDate = "05/03/1950";
    g_strClientSex = "FEMALE";
    g_strTransducer = "E";
    g_strTransducerTag = "E";
    g_strContact = "AIR";
    dlg_ = std::make_unique<CTX_FULL_CHK>();
    ASSERT_TRUE(dlg_->Open());
  }

  void TearDown() override {
    if (dlg_->IsOpen()) {
      dlg_->SetModified(false);  // no prompt
      dlg_->SendClose();
    }
    dlg_.reset();
  }

  // The first tick of the link watch brings the controls alive.
  void Activate() {
    clock_->Advance(1000);
    rec_.Clear();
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
  void Enter() {
    PressEnter();
    ReleaseEnter();
  }
  void ClickGraph(int x, int y) { MouseClick(dlg_->Graph(), QPoint(x, y)); }
  void DragSliderTo(int pos) {
    LevelSlider()->setSliderPosition(pos);
    if (LevelSlider()->sliderPosition() == LevelSlider()->value())
      LevelSlider()->triggerAction(QAbstractSlider::SliderMove);
  }
  int64_t Now() { return clock_->NowMs(); }
  // Levels of a tone frame by time, for the run's timelines.
  std::vector<std::pair<int64_t, Frame>> ToneFramesSince(size_t from) const {
    std::vector<std::pair<int64_t, Frame>> out;
    for (size_t i = from; i < rec_.sent.size(); ++i)
      if (rec_.sent[i].frame[1] == 0xA3) out.emplace_back(rec_.sent[i].at, rec_.sent[i].frame);
    return out;
  }

  ScopedVirtualClock clock_;
  ScriptedMessageBoxes boxes_;
  ScriptedFileDialogs files_;
  TimedFrameRecorder rec_;
  std::unique_ptr<CTX_FULL_CHK> dlg_;  // last: destroyed before the seams it uses
};

// ---- Opening, selection and keys ---------------------------------------------------------

TEST_F(FullWindowTest, OpeningResetsSendsItsThreeFramesAndWaitsForTheLink) {
  EXPECT_EQ(dlg_->GetWindowText(), g_strTitlePrefix + g_strTitleSuffix);
  ASSERT_EQ(rec_.Frames().size(), 3u);
  EXPECT_EQ(rec_.Frames()[0], (Frame{0xA5, 0xA3, 0x10, 0x05, 0x00, 0x00, 0x00, 0x03}));
  EXPECT_EQ(rec_.Frames()[1], Signal(0));
  EXPECT_EQ(rec_.Frames()[2], Mode(0));
  EXPECT_EQ(rec_.sent[1].at - rec_.sent[0].at, 10);

  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_OCT1));
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_LEFT));
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_PURE));
  EXPECT_EQ(Text(C::IDC_STATIC_TONE), "OFF");
  EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), "0");
  EXPECT_EQ(LevelSlider()->value(), 98);
  EXPECT_EQ(Text(C::BandButtonId(0)), " 260Hz");
  EXPECT_EQ(Text(C::BandButtonId(11)), " 490Hz");
  EXPECT_EQ(Text(C::IDC_BTN_AHL), PlatformText("AHL\r\nSTART"));
  EXPECT_EQ(g_bandRow, 0);
  EXPECT_EQ(g_toneEar, 1);
  EXPECT_EQ(g_octaveCode, 0x10);

  // Hidden, shown and moved as the window is laid out.
  for (int id : {int(C::IDC_CHECK_COMPARE), int(C::IDC_BTN_TDA), int(C::IDC_BTN_SEEKER), int(C::IDC_BTN_PREVIEW),
                 int(C::IDC_BTN_REDRAW), int(C::IDC_SLIDER_MIRROR), int(C::IDC_GROUP_ANALYSIS), C::OptionListId(0),
                 C::OptionListId(11)})
    EXPECT_FALSE(dlg_->IsItemVisible(id)) << id;
  for (int k = 0; k < 6; ++k) EXPECT_TRUE(dlg_->IsItemVisible(C::AhlBoxId(k)));
  EXPECT_EQ(dlg_->ItemRect(C::BandButtonId(2)), QRect(209, 450, 81, 51));
  EXPECT_EQ(dlg_->ItemRect(C::OctaveRadioId(5)), QRect(492, 420, 86, 16));
  EXPECT_EQ(dlg_->ItemRect(C::AhlBoxId(1)), QRect(120, 390, 44, 16));
  EXPECT_EQ(dlg_->ItemRect(C::IDC_RADIO_DIZU), QRect(671, 498, 62, 16));
  EXPECT_EQ(dlg_->ItemRect(C::IDC_BTN_AHL), MapDialogRect(QRect(393, 238, 54, 30), dlg_->Template().font));

  // No control works until the link watch has seen a good link.
  EXPECT_FALSE(dlg_->IsItemEnabled(C::BandButtonId(0)));
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_BTN_AHL));
  rec_.Clear();
  Enter();
  EXPECT_TRUE(rec_.sent.empty());
  clock_->Advance(1000);
  EXPECT_TRUE(dlg_->IsItemEnabled(C::BandButtonId(0)));
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_RADIO_DIZU));
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_AHL));
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_BTN_REDRAW));
}

TEST_F(FullWindowTest, BandClickTurnsTheOldToneOffWaitsThenPlaysTheNewBand) {
  Activate();
  g_bandLevel[BandIndexOfRow(0, 2)] = 50;
  Click(C::BandButtonId(3));
  const std::vector<Frame> f = rec_.Frames();
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0], Tone(0, 0x13, 5, false));  // tone off already names the new band
  EXPECT_EQ(f[1], Signal(0));
  EXPECT_EQ(f[2], Tone(0, 0x13, 38, true));  // default level: 12 below semitone 2
  EXPECT_EQ(rec_.sent[1].at - rec_.sent[0].at, 200);
  EXPECT_EQ(g_bandLevel[BandIndexOfRow(0, 3)], 38);
  EXPECT_EQ(Text(C::IDC_STATIC_TONE), " 310Hz");
  EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), "33");
  EXPECT_EQ(LevelSlider()->value(), 103 - 38);
  EXPECT_TRUE(dlg_->CursorVisible());
  EXPECT_EQ(dlg_->CursorIndex(), 3);

  // OFF toggles the tone of the same band.
  rec_.Clear();
  Click(C::IDC_BTN_OFF);
  ASSERT_EQ(rec_.Frames().size(), 3u);
  EXPECT_EQ(rec_.Frames()[2], Tone(0, 0x13, 38, false));
  EXPECT_EQ(Text(C::IDC_STATIC_TONE), "OFF");

  // The right ear: its own pair of parameters and its own rows.
  g_bandLevel[BandIndexOfRow(10, 0)] = 61;
  rec_.Clear();
  Click(C::IDC_RADIO_RIGHT);
  Click(C::OctaveRadioId(3));
  EXPECT_EQ(g_bandRow, 10);
  EXPECT_EQ(g_toneEar, 2);
  EXPECT_EQ(rec_.Frames().back(), Tone(1, 0x40, 61, true));
  EXPECT_EQ(dlg_->CursorPaneX(), 397);
  EXPECT_EQ(dlg_->CursorIndex(), 36);
  EXPECT_EQ(g_bandLevel[BandIndexOfRow(0, 3)], 38);  // the left ear keeps its level
}

TEST_F(FullWindowTest, DefaultLevelRulesThroughTheWindow) {
  Activate();
  struct Case {
    int32_t previous, expected;
  };
  for (const Case c : {Case{50, 38}, Case{15, 4}, Case{17, 5}, Case{3, 3}}) {
    g_bandLevel[BandIndexOfRow(0, 2)] = c.previous;
    g_bandLevel[BandIndexOfRow(0, 3)] = 5;
    Click(C::BandButtonId(3));
    EXPECT_EQ(g_bandLevel[BandIndexOfRow(0, 3)], c.expected) << c.previous;
  }
  g_bandLevel[BandIndexOfRow(0, 11)] = 40;
  Click(C::OctaveRadioId(1));
  EXPECT_EQ(g_bandLevel[BandIndexOfRow(1, 0)], 40);  // semitone 0 copies the previous row's B
}

TEST_F(FullWindowTest, EnterStepsAcrossOctavesAndEarsOncePerPress) {
  Activate();
  PressEnter();
  PressEnter();  // held: one step only
  EXPECT_EQ(g_bandNote, 1);
  ReleaseEnter();
  for (int k = 2; k <= 11; ++k) Enter();
  EXPECT_EQ(g_bandNote, 11);
  rec_.Clear();
  Enter();  // the first octave's B: the second octave, semitone 0
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::OctaveRadioId(1)));
  EXPECT_FALSE(dlg_->IsDlgButtonChecked(C::OctaveRadioId(0)));
  EXPECT_EQ(g_bandRow, 1);
  EXPECT_EQ(g_bandNote, 0);
  EXPECT_EQ(rec_.Frames().back(), Tone(0, 0x20, 5, true));

  // The left ear's sixth-octave B moves to the right ear's first octave with the tone on.
  dlg_->CheckRadioButton(C::IDC_RADIO_OCT1, C::IDC_RADIO_OCT6, C::IDC_RADIO_OCT6);
  dlg_->ApplyOctaveSelection();
  g_bandNote = 11;
  g_bandLevel[BandIndexOfRow(7, 0)] = 30;
  rec_.Clear();
  Enter();
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_RIGHT));
  EXPECT_FALSE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_LEFT));
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_OCT1));
  EXPECT_EQ(g_bandRow, 7);
  EXPECT_EQ(rec_.Frames().back(), Tone(1, 0x10, 30, true));

  // The right ear's sixth-octave B is the end: nothing is sent.
  dlg_->CheckRadioButton(C::IDC_RADIO_OCT1, C::IDC_RADIO_OCT6, C::IDC_RADIO_OCT6);
  dlg_->ApplyOctaveSelection();
  g_bandNote = 11;
  rec_.Clear();
  Enter();
  EXPECT_TRUE(rec_.sent.empty());
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_OCT6));
  EXPECT_EQ(g_bandRow, 12);
  EXPECT_TRUE(dlg_->IsOpen());
}

TEST_F(FullWindowTest, EnterLatchDoesNotSurviveACloseWithEnterHeld) {
  Activate();
  PressEnter();  // held while the window closes
  dlg_->SendClose();
  ASSERT_FALSE(dlg_->IsOpen());
  ASSERT_TRUE(dlg_->Open());
  Activate();
  Enter();
  EXPECT_EQ(g_bandNote, 1);
}

TEST_F(FullWindowTest, PureAndDizuSwitchTheModeFlagAndTheNextBandClearsIt) {
  Activate();
  Click(C::IDC_RADIO_DIZU);
  EXPECT_EQ(rec_.Frames(), (std::vector<Frame>{Mode(1), Signal(1)}));
  rec_.Clear();
  Click(C::IDC_RADIO_PURE);  // the flag is already 1: no second 0xAA
  EXPECT_EQ(rec_.Frames(), (std::vector<Frame>{Signal(0)}));
  Click(C::IDC_RADIO_DIZU);
  rec_.Clear();
  Click(C::BandButtonId(1));
  EXPECT_EQ(rec_.Frames(),
            (std::vector<Frame>{Tone(0, 0x11, 5, false), Mode(0), Signal(1), Tone(0, 0x11, 5, true)}));
  EXPECT_EQ(g_modeFlag, 0);
}

TEST_F(FullWindowTest, SliderSendsOnlyChangedLevelsAndMarksTheResults) {
  Activate();
  Click(C::BandButtonId(4));
  rec_.Clear();
  DragSliderTo(LevelSlider()->value());
  EXPECT_TRUE(rec_.sent.empty());
  EXPECT_FALSE(dlg_->Modified());
  DragSliderTo(103 - 60);
  ASSERT_EQ(rec_.Frames().size(), 1u);
  EXPECT_EQ(rec_.Frames()[0], Tone(0, 0x14, 60, true));
  EXPECT_EQ(g_bandLevel[BandIndexOfRow(0, 4)], 60);
  EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), "55");
  EXPECT_TRUE(dlg_->Modified());
  EXPECT_EQ(dlg_->Graph()->state().levels[BandIndexOfRow(0, 4)], 60);
}

TEST_F(FullWindowTest, GraphClicksSelectEarOctaveAndBandOnRelease) {
  Activate();
  g_bandLevel[BandIndexOfRow(7, 0)] = 44;
  ClickGraph(50, 200);  // left pane, first column: 260 Hz
  EXPECT_EQ(dlg_->CursorIndex(), 0);
  EXPECT_EQ(dlg_->CursorPaneX(), 0);
  EXPECT_EQ(g_bandRow, 0);
  EXPECT_EQ(g_bandNote, 0);

  const int column = 30;  // third octave, semitone 6
  ClickGraph(kBandClickX[column] + 397 + 1, 200);
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_RIGHT));
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::OctaveRadioId(2)));
  EXPECT_EQ(g_bandRow, 9);
  EXPECT_EQ(g_bandNote, 6);
  EXPECT_EQ(dlg_->CursorIndex(), column);
  EXPECT_EQ(dlg_->CursorPaneX(), 397);
  // The tone flag is left as it was (off since opening).
  EXPECT_EQ(rec_.Frames().back(), Tone(1, 0x36, 5, false));

  ClickGraph(394, 200);  // the left pane past the last column: ear changes, column stays
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_LEFT));
  EXPECT_EQ(dlg_->CursorIndex(), column);
  EXPECT_EQ(g_bandRow, 2);

  rec_.Clear();
  ClickGraph(200, 370);  // below the panes: the cursor goes, nothing else
  EXPECT_FALSE(dlg_->CursorVisible());
  EXPECT_EQ(g_bandRow, 2);
  EXPECT_TRUE(rec_.sent.empty());
  ClickGraph(415, 200);  // between the panes
  EXPECT_FALSE(dlg_->CursorVisible());
  EXPECT_TRUE(rec_.sent.empty());
}

TEST_F(FullWindowTest, LostDeviceClearsTheLinkSoEnterStopsSending) {
  Activate();
  g_bDeviceSeen = 0;
  clock_->Advance(1000);
  EXPECT_FALSE(dlg_->LinkOk());
  EXPECT_FALSE(dlg_->IsItemEnabled(C::BandButtonId(0)));
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_BTN_AHL));
  EXPECT_FALSE(dlg_->IsTimerRunning(C::kTimerLinkWatch));
  rec_.Clear();
  Enter();
  EXPECT_TRUE(rec_.sent.empty());
  EXPECT_EQ(g_bandNote, 0);

  // A link error disables; a good frame brings the controls back once.
  g_bDeviceSeen = 1;
  dlg_->SendClose();
  ASSERT_TRUE(dlg_->Open());
  Activate();
  g_bRxCheckError = 1;
  clock_->Advance(1000);
  EXPECT_FALSE(dlg_->LinkOk());
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_RADIO_LEFT));
  g_bRxCheckError = 0;
  clock_->Advance(1000);
  EXPECT_TRUE(dlg_->LinkOk());
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_RADIO_LEFT));
}

// Reading results point by point needs no device: a click selects whatever the link does.
// With the device there (a link error only disables the controls) it plays as any selection
// does; with the device gone nothing is sent and the tone is shown off.
TEST_F(FullWindowTest, GraphClicksSelectWithoutAGoodLinkAndSendOnlyToADeviceThatIsThere) {
  Activate();
  Click(C::BandButtonId(1));  // the tone is on
  g_bandLevel[BandIndexOfRow(9, 6)] = 47;
  g_bandLevel[BandIndexOfRow(4, 3)] = 62;
  const int rightColumn = 30;  // right ear, third octave, semitone 6
  const int leftColumn = 51;   // left ear, fifth octave, semitone 3

  g_bRxCheckError = 1;
  clock_->Advance(1000);
  ASSERT_FALSE(dlg_->LinkOk());
  rec_.Clear();
  ClickGraph(kBandClickX[rightColumn] + 397 + 1, 200);
  EXPECT_EQ(g_bandRow, 9);
  EXPECT_EQ(g_bandNote, 6);
  EXPECT_EQ(rec_.Frames(), (std::vector<Frame>{Tone(1, 0x36, 47, false), Signal(0), Tone(1, 0x36, 47, true)}));
  EXPECT_EQ(Text(C::IDC_STATIC_TONE), " 1,480Hz");
  EXPECT_FALSE(dlg_->IsItemEnabled(C::BandButtonId(0)));  // the link watch still rules the controls

  g_bRxCheckError = 0;
  g_bDeviceSeen = 0;
  clock_->Advance(1000);
  ASSERT_FALSE(dlg_->IsTimerRunning(C::kTimerLinkWatch));
  rec_.Clear();
  ClickGraph(kBandClickX[leftColumn] + 1, 200);
  EXPECT_TRUE(rec_.sent.empty());
  EXPECT_FALSE(dlg_->ToneOn());
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_LEFT));
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::OctaveRadioId(4)));
  EXPECT_FALSE(dlg_->IsDlgButtonChecked(C::OctaveRadioId(2)));
  EXPECT_EQ(g_bandRow, 4);
  EXPECT_EQ(g_bandNote, 3);
  EXPECT_EQ(Text(C::BandButtonId(3)), " 4,980Hz");
  EXPECT_EQ(Text(C::IDC_STATIC_TONE), "OFF");
  EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), "57");
  EXPECT_EQ(LevelSlider()->value(), 103 - 62);
  EXPECT_EQ(dlg_->CursorIndex(), leftColumn);
  EXPECT_EQ(dlg_->CursorPaneX(), 0);
  EXPECT_EQ(g_bTxError, 0);
  // An untested band takes its default level as any selection gives it.
  g_bandLevel[BandIndexOfRow(4, 4)] = 5;
  ClickGraph(kBandClickX[leftColumn + 1] + 1, 200);
  EXPECT_EQ(g_bandLevel[BandIndexOfRow(4, 4)], 50);
  EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), "45");
  EXPECT_TRUE(rec_.sent.empty());
}

// The graph keeps the tag of the transducer its results are measured with when a lost device
// resets the process's transducer (the graph's state is filled from it, then overridden): a
// graph click, which reads results after the loss too, redraws with "H/P", not with "E/P".
TEST_F(FullWindowTest, GraphKeepsTheTransducerItOpenedWith) {
  dlg_->SendClose();
  g_nTransducer = 1;  // HEAD PHONE
  ASSERT_TRUE(dlg_->Open());
  Activate();
  Click(C::BandButtonId(1));
  // As the connection gives the device up: the windows are silenced, then the link is dropped.
  SilenceDevice();
  g_nTransducer = 0;
  g_bDeviceSeen = 0;
  clock_->Advance(1000);  // the link watch finds the device gone
  ASSERT_FALSE(dlg_->IsTimerRunning(C::kTimerLinkWatch));
  const int column = 30;
  ClickGraph(kBandClickX[column] + 397 + 1, 200);
  ASSERT_EQ(dlg_->Graph()->state().cursorIndex, column) << "the click did not redraw the graph";
  EXPECT_EQ(dlg_->Graph()->state().transducer, 1u);
  EXPECT_TRUE(ShowsTransducerTag(GrabShot(*dlg_->Graph(), QStringLiteral("band72_lost_headphones.png")), 1));
}

TEST_F(FullWindowTest, FileLevelsAreClampedWhereTheyFeedFramesAndTheSlider) {
  Activate();
  g_bandLevel[BandIndexOfRow(0, 5)] = 200;
  Click(C::BandButtonId(5));
  EXPECT_EQ(rec_.Frames().back(), Tone(0, 0x15, 103, true));
  EXPECT_EQ(LevelSlider()->value(), 0);
  EXPECT_EQ(g_bandLevel[BandIndexOfRow(0, 5)], 200);  // the stored value stays as read
  g_bandLevel[BandIndexOfRow(0, 6)] = 5;
  Click(C::BandButtonId(6));
  EXPECT_EQ(g_bandLevel[BandIndexOfRow(0, 6)], 91);
}

TEST_F(FullWindowTest, BandOptionsRecountAndMarkTheResults) {
  Activate();
  QComboBox *list0 = dlg_->Combo(C::OptionListId(0));
  ASSERT_NE(list0, nullptr);
  EXPECT_EQ(list0->count(), 4);
  dlg_->SetBandFreqOpt(0, 0);  // Disable on Disable
  EXPECT_EQ(g_freqOptCountLeft, 0);
  EXPECT_FALSE(dlg_->Modified());
  for (int k = 0; k < 3; ++k) dlg_->SetBandFreqOpt(1 + k, k);
  EXPECT_EQ(g_freqOptCountLeft, 3);
  EXPECT_TRUE(dlg_->Modified());
  EXPECT_FALSE(dlg_->IsItemEnabled(C::OptionListId(5)));  // three taken: only theirs stay open
  EXPECT_TRUE(dlg_->IsItemEnabled(C::OptionListId(2)));
  dlg_->SetBandFreqOpt(2, 5);
  EXPECT_EQ(g_bandFreqOpt[5], 0);
  EXPECT_EQ(dlg_->ComboGetCurSel(C::OptionListId(5)), 0);
  // A link error and its end bring the lists back under the same rule.
  g_bRxCheckError = 1;
  clock_->Advance(1000);
  EXPECT_FALSE(dlg_->IsItemEnabled(C::OptionListId(2)));
  g_bRxCheckError = 0;
  clock_->Advance(1000);
  EXPECT_FALSE(dlg_->IsItemEnabled(C::OptionListId(5)));
  EXPECT_TRUE(dlg_->IsItemEnabled(C::OptionListId(2)));
  dlg_->SetBandFreqOpt(0, 1);
  EXPECT_EQ(g_freqOptCountLeft, 2);
  EXPECT_TRUE(dlg_->IsItemEnabled(C::OptionListId(5)));
  EXPECT_EQ(g_freqOptCountRight, 0);
}

TEST_F(FullWindowTest, DestructionTurnsEverythingOffAndClearsTheModeFlag) {
  Activate();
  Click(C::OctaveRadioId(2));
  Click(C::BandButtonId(7));
  Click(C::IDC_RADIO_DIZU);  // g_modeFlag 1
  rec_.Clear();
  dlg_->SendClose();
  EXPECT_EQ(rec_.Frames(), (std::vector<Frame>{Tone(0, 0x30, 5, false), Signal(0), Mode(0)}));
  EXPECT_EQ(rec_.sent[1].at - rec_.sent[0].at, 10);
  EXPECT_EQ(g_bButtonsDirty, 1);
  EXPECT_EQ(g_bTestDialogOpen, 0);
  EXPECT_EQ(g_modeFlag, 0);
}

// The main window keeps the closed window as a member: once closed it is off the lost-device
// list, so a later loss sends none of its frames and leaves its state alone.
TEST_F(FullWindowTest, AClosedWindowIsNotSilencedOnALaterLoss) {
  Activate();
  Click(C::BandButtonId(3));
  ASSERT_TRUE(dlg_->LinkOk());
  dlg_->SendClose();
  ASSERT_FALSE(dlg_->IsOpen());
  rec_.Clear();
  SilenceDevice();
  EXPECT_TRUE(rec_.sent.empty());
  EXPECT_TRUE(dlg_->LinkOk());
}

TEST_F(FullWindowTest, AnArrowThatClicksAButtonDoesNotThenMoveTheSlider) {
  Activate();
  g_bandLevel[BandIndexOfRow(0, 2)] = 40;
  SendKey(dlg_->GetDlgItem(C::BandButtonId(1)), QEvent::KeyPress, Qt::Key_Right);
  Click(C::BandButtonId(2));  // the arrow moved here and clicked it; the focus goes to the slider
  const size_t count = rec_.sent.size();
  SendKey(LevelSlider(), QEvent::KeyPress, Qt::Key_Right);
  EXPECT_EQ(rec_.sent.size(), count);
  EXPECT_EQ(g_bandLevel[BandIndexOfRow(0, 2)], 40);
  SendKey(LevelSlider(), QEvent::KeyRelease, Qt::Key_Right);
  SendKey(LevelSlider(), QEvent::KeyPress, Qt::Key_Up);
  SendKey(LevelSlider(), QEvent::KeyRelease, Qt::Key_Up);
  EXPECT_EQ(g_bandLevel[BandIndexOfRow(0, 2)], 41);
}

// The band icons show the answer classes in a window opened on edition 0xA3, and keep them
// when a lost device resets the process's edition; a window opened after that shows none.
TEST_F(FullWindowTest, BandIconsShowTheAnswerClassesOnlyInAWindowOpenedOnEditionA3) {
  Activate();
  g_bandMark[BandIndexOfRow(0, 3)] = 4;
  g_bandMark[BandIndexOfRow(2, 6)] = 2;
  const QColor red = QPixmap(":/icons/lamp_red.png").toImage().pixelColor(8, 8);
  const QColor blue = QPixmap(":/icons/lamp_blue.png").toImage().pixelColor(8, 8);
  ASSERT_NE(red, blue);
  const auto iconCentre = [&](int k) { return dlg_->Button(C::BandButtonId(k))->icon().pixmap(16, 16).toImage().pixelColor(8, 8); };
  dlg_->UpdateBandIcons();
  EXPECT_FALSE(dlg_->Button(C::BandButtonId(3))->icon().isNull());
  EXPECT_EQ(iconCentre(3), red);

  // As the connection gives the device up: the windows are silenced, then the link is dropped
  // and the edition goes back to 0xA2.
  SilenceDevice();
  g_nDeviceEdition = kEditionVador;
  g_nTransducer = 0;
  g_bDeviceSeen = 0;
  clock_->Advance(1000);  // the link watch finds the device gone
  ASSERT_FALSE(dlg_->IsTimerRunning(C::kTimerLinkWatch));
  // A graph click in the left ear's third octave reads a result there: the icons of that row.
  ClickGraph(kBandClickX[30] + 1, 200);
  ASSERT_EQ(g_bandRow, 2) << "the click did not select the third octave";
  EXPECT_EQ(iconCentre(6), blue);
  EXPECT_EQ(iconCentre(3), QPixmap(":/icons/lamp_grey.png").toImage().pixelColor(8, 8));  // class 0 there
  EXPECT_EQ(dlg_->Graph()->state().edition, kEditionRudovu);
  dlg_->UpdateBandIcons();  // as the octave check does when it closes
  EXPECT_EQ(iconCentre(6), blue);

  // Opened again after the loss (the device found again), the window follows the edition of
  // its time.
  g_bDeviceSeen = 1;
  dlg_->SendClose();
  ASSERT_TRUE(dlg_->Open());
  Activate();
  g_bandMark[BandIndexOfRow(0, 3)] = 4;
  dlg_->UpdateBandIcons();
  EXPECT_TRUE(dlg_->Button(C::BandButtonId(3))->icon().isNull());
  EXPECT_EQ(dlg_->Graph()->state().edition, kEditionVador);
}

// The report of a window opened on edition 0xA3 shows the answer classes when it is opened
// after the device was lost, as the window itself still does; the report of a window opened
// after the loss shows none.
TEST_F(FullWindowTest, TheReportShowsTheClassesOfTheEditionTheWindowOpenedWith) {
  Activate();
  for (int i = 0; i < 72; ++i) {
    g_bandLevel[static_cast<size_t>(Band72PaneBand(0, i))] = 30;
    g_bandMark[static_cast<size_t>(Band72PaneBand(0, i))] = 4;  // red "T"
  }
  SilenceDevice();
  g_nDeviceEdition = kEditionVador;
  g_bDeviceSeen = 0;
  clock_->Advance(1000);
  ASSERT_FALSE(dlg_->IsTimerRunning(C::kTimerLinkWatch));
  // The table under the charts, where the letters and values are, in red ink (the text's
  // smoothed edges included).
  const QRect table(0, 400, kReportClientWidth, 440);
  const auto reddish = [](const QColor &c) { return c.red() > 200 && c.green() < 120 && c.blue() < 120; };
  QImage shown;
  ASSERT_TRUE(OpenAndCloseReport(*dlg_, &shown, QStringLiteral("band72_report_after_loss.png")));
  EXPECT_EQ(g_printDeviceEdition, kEditionRudovu);
  EXPECT_GT(CountPixels(shown, table, reddish), 500);

  g_bDeviceSeen = 1;  // the device found again: a window opened now follows edition 0xA2
  dlg_->SendClose();
  ASSERT_TRUE(dlg_->Open());
  Activate();
  for (int i = 0; i < 72; ++i) {
    g_bandLevel[static_cast<size_t>(Band72PaneBand(0, i))] = 30;
    g_bandMark[static_cast<size_t>(Band72PaneBand(0, i))] = 4;
  }
  QImage plain;
  ASSERT_TRUE(OpenAndCloseReport(*dlg_, &plain, QStringLiteral("band72_report_opened_after_loss.png")));
  EXPECT_EQ(g_printDeviceEdition, kEditionVador);
  EXPECT_EQ(CountPixels(plain, table, reddish), 0);
}

TEST_F(FullWindowTest, ReportHandOverCopiesTheTablesAndTheIdentity) {
  Activate();
  g_bandLevel[10] = 33;
  g_bandMark[10] = 4;
  EXPECT_TRUE(OpenAndCloseReport(*dlg_));
  EXPECT_EQ(g_bPrint72Band, 1);
  EXPECT_EQ(g_printBandLevel[10], 33.0);
  EXPECT_EQ(g_printBandMark[10], 4);
  EXPECT_EQ(g_strPrintName, "KIM");
  EXPECT_EQ(g_printCompare, 0);
}

// ---- Files --------------------------------------------------------------------------------

class FullWindowFileTest : public FullWindowTest {
 protected:
  QString Path(const QString &name) const { return QDir(dir_.path()).filePath(name); }
  QTemporaryDir dir_;
};

TEST_F(FullWindowFileTest, SaveWritesTheTablesAndAsksBeforeReplacing) {
  Activate();
  g_bandLevel[BandIndexOfRow(8, 3)] = 47;
  g_bandMark[BandIndexOfRow(1, 1)] = 2;
  dlg_->SetModified(true);
  files_.Push(Path("abc.txt"));
  Click(C::IDC_BTN_SAVE);
  EXPECT_FALSE(dlg_->Modified());
  EXPECT_EQ(files_.Last().title, "Analysis Save");
  EXPECT_EQ(files_.Last().initialName, OfferedResultName("_M_Analysis"));
  AnalysisTables read;
  ASSERT_TRUE(ReadAnalysisFile(Path("abc.dgs"), &read));
  EXPECT_EQ(read.level[BandIndexOfRow(8, 3)], 47);
  EXPECT_EQ(read.mark[BandIndexOfRow(1, 1)], 2);

  // Over an existing file: asked; No goes back to the dialog, whose cancel writes nothing
  // and keeps the flag.
  dlg_->SetModified(true);
  g_bandLevel[BandIndexOfRow(8, 3)] = 50;
  files_.Push(Path("abc.dgs"));
  boxes_.Push(IDNO);
  Click(C::IDC_BTN_SAVE);
  EXPECT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(files_.Count(), 3);
  EXPECT_EQ(files_.Last().initialName, "abc.dgs");
  EXPECT_TRUE(dlg_->Modified());
  ASSERT_TRUE(ReadAnalysisFile(Path("abc.dgs"), &read));
  EXPECT_EQ(read.level[BandIndexOfRow(8, 3)], 47);
  // Yes replaces it.
  files_.Push(Path("abc.dgs"));
  boxes_.Push(IDYES);
  Click(C::IDC_BTN_SAVE);
  EXPECT_FALSE(dlg_->Modified());
  ASSERT_TRUE(ReadAnalysisFile(Path("abc.dgs"), &read));
  EXPECT_EQ(read.level[BandIndexOfRow(8, 3)], 50);
}

TEST_F(FullWindowFileTest, AFailedSaveKeepsTheFlagAndTheWindow) {
  Activate();
  dlg_->SetModified(true);
  files_.Push(Path("no/such/folder/x.dgs"));
  Click(C::IDC_BTN_SAVE);
  ASSERT_EQ(boxes_.Count(), 1);
  EXPECT_EQ(boxes_.Last().caption, "File error!");
  EXPECT_TRUE(dlg_->Modified());

  // The close prompt's Yes with a failing save keeps the window open.
  boxes_.Push(IDYES);
  files_.Push(Path("no/such/folder/x.dgs"));
  dlg_->SendClose();
  EXPECT_TRUE(dlg_->IsOpen());
  EXPECT_TRUE(dlg_->Modified());
}

// A result file saved again by an editor in UTF-8 is refused before anything of it is taken:
// its Korean name, decoded in the code page, would have become the client's name and gone
// into every later save.
TEST_F(FullWindowFileTest, LoadRefusesAFileNotInTheCodePageAndKeepsTheClient) {
  Activate();
  g_strClientName = "KIM";
  const QString utf8 = Path("hong_utf8.dgs");
  WriteRaw(utf8, FromCp949(ReadAll(DataPath("band72_hong.dgs"))).toUtf8());
  files_.Push(utf8);
  Click(C::IDC_BTN_LOAD);
  ASSERT_EQ(boxes_.Count(), 1);
  const QStringList shown = boxes_.Last().text.split("\r\n");
  ASSERT_EQ(shown.size(), 2) << boxes_.Last().text.toStdString();
  EXPECT_EQ(shown[0], "hong_utf8.dgs The file is not an environment file.");
  EXPECT_TRUE(shown[1].contains("line 4 holds bytes that the Korean code page CP949")) << shown[1].toStdString();
  EXPECT_EQ(boxes_.Last().caption, "File error!");
  EXPECT_EQ(g_strClientName, "KIM");
  EXPECT_FALSE(dlg_->FileLoaded());
}

// Yes to replacing a file that is no result file of ours (far too large to be one) fails in
// the save's words, and the results stay to be saved.
TEST_F(FullWindowFileTest, SaveOverAFileItCannotReplaceSaysWhy) {
  Activate();
  dlg_->SetModified(true);
  const QString huge = Path("big.dgs");
  WriteRaw(huge, QByteArray(kMaxResultFileBytes + 1, ';'));
  files_.Push(huge);
  boxes_.Push(IDYES);
  Click(C::IDC_BTN_SAVE);
  ASSERT_EQ(boxes_.Count(), 2);
  EXPECT_EQ(boxes_.Last().text, "Cannot write \"" + QDir::toNativeSeparators(huge) +
                                    "\": the file already there cannot be replaced.\r\n"
                                    "It is larger than 1048576 bytes, far larger than any result file.");
  EXPECT_EQ(boxes_.Last().caption, "File error!");
  EXPECT_TRUE(dlg_->Modified());
  EXPECT_EQ(QFileInfo(huge).size(), kMaxResultFileBytes + 1);
}

TEST_F(FullWindowFileTest, LoadReplacesTheResultsOrOnlyTheComparisonCurve) {
  Activate();
  AnalysisTables t;
  t.info.name = "PARK";
  t.info.contact = "-";
  t.level[BandIndexOfRow(0, 0)] = 44;
  t.level[BandIndexOfRow(7, 2)] = 71;
  t.mark[BandIndexOfRow(0, 1)] = 4;
  t.freqOpt[BandIndexOfRow(1, 1)] = 2;
  ASSERT_TRUE(WriteAnalysisFile(Path("a.dgs"), t));
  QFile bad(Path("bad.dgs"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("[Roduziza]\r\nZOLK=analysis\r\n");
  bad.close();

  // A refused file changes nothing, the modified flag included (No to saving first).
  dlg_->SetModified(true);
  boxes_.Push(IDNO);
  files_.Push(Path("bad.dgs"));
  Click(C::IDC_BTN_LOAD);
  ASSERT_EQ(boxes_.Count(), 2);
  EXPECT_EQ(boxes_.Records()[0].caption, "LOAD");
  EXPECT_EQ(boxes_.Last().text, "bad.dgs The file is not an environment file.");
  EXPECT_TRUE(dlg_->Modified());
  EXPECT_FALSE(dlg_->IsItemVisible(C::IDC_CHECK_COMPARE));

  Click(C::IDC_RADIO_RIGHT);
  rec_.Clear();
  boxes_.Push(IDNO);  // the results are still unsaved
  files_.Push(Path("a.dgs"));
  Click(C::IDC_BTN_LOAD);
  // A load sends nothing but the tone-off of the band that played.
  EXPECT_EQ(rec_.Frames(), (std::vector<Frame>{Tone(1, 0x10, 5, false)}));
  EXPECT_FALSE(dlg_->Modified());
  EXPECT_TRUE(dlg_->FileLoaded());
  EXPECT_TRUE(dlg_->IsItemVisible(C::IDC_CHECK_COMPARE));
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_LEFT));
  EXPECT_EQ(g_bandLevel[BandIndexOfRow(7, 2)], 71);
  EXPECT_EQ(g_bandMark[BandIndexOfRow(0, 1)], 4);
  EXPECT_EQ(g_freqOptCountLeft, 1);
  EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), "39");
  EXPECT_EQ(g_strClientName, "PARK");

  // With Compare ticked only the comparison curve changes, and the results stay modified.
  t.level[BandIndexOfRow(7, 2)] = 90;
  ASSERT_TRUE(WriteAnalysisFile(Path("b.dgs"), t));
  dlg_->SetModified(true);
  Click(C::IDC_CHECK_COMPARE);
  EXPECT_TRUE(dlg_->CompareShown());
  files_.Push(Path("b.dgs"));
  Click(C::IDC_BTN_LOAD);
  EXPECT_EQ(g_compareLevel[BandIndexOfRow(7, 2)], 90);
  EXPECT_EQ(g_bandLevel[BandIndexOfRow(7, 2)], 71);
  EXPECT_TRUE(dlg_->Modified());
  EXPECT_TRUE(dlg_->Graph()->state().compareShown);

  // The report takes the loaded identity, a "-" contact shown as AIR.
  EXPECT_TRUE(OpenAndCloseReport(*dlg_));
  EXPECT_EQ(g_strPrintName, "PARK");
  EXPECT_EQ(g_strPrintContact, "AIR");
  EXPECT_EQ(g_printCompare, 1);
}

TEST_F(FullWindowFileTest, ClosePromptAnswers) {
  struct Case {
    const char *name;
    int answer;
    QString chosen;  // empty: the save dialog is cancelled
    bool stays;
    bool written;
  } cases[] = {
      {"cancel keeps the window", IDCANCEL, QString(), true, false},
      {"yes with a cancelled save keeps the window and its levels", IDYES, QString(), true, false},
      {"no closes without saving", IDNO, QString(), false, false},
      {"yes saves and closes", IDYES, Path("yes.dgs"), false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (!dlg_->IsOpen()) {
      ASSERT_TRUE(dlg_->Open());
    }
    Activate();
    boxes_.Clear();
    g_bandLevel[BandIndexOfRow(8, 3)] = 47;
    dlg_->SetModified(true);
    boxes_.Push(c.answer);
    if (c.answer == IDYES) files_.Push(c.chosen);
    dlg_->SendClose();
    ASSERT_GE(boxes_.Count(), 1);
    EXPECT_EQ(boxes_.Records()[0].text,
              "수정 된 데이터를 저장하고 종료 하시겠습니까?\r\nDo you want to save the modified data and exit?");
    EXPECT_EQ(boxes_.Records()[0].caption, "EXIT");
    EXPECT_EQ(boxes_.Records()[0].buttons, MbButtons::YesNoCancel);
    EXPECT_EQ(boxes_.Records()[0].icon, MbIcon::Warning);
    EXPECT_EQ(boxes_.Count(), 1);
    EXPECT_EQ(dlg_->IsOpen(), c.stays);
    EXPECT_EQ(QFile::exists(Path("yes.dgs")), c.written);
    if (c.stays) {
      // Nothing was sent, and the levels are still there to be saved.
      EXPECT_TRUE(rec_.sent.empty());
      EXPECT_TRUE(dlg_->Modified());
      EXPECT_EQ(g_bandLevel[BandIndexOfRow(8, 3)], 47);
    } else {
      EXPECT_EQ(rec_.Frames().front(), Tone(0, 0x10, 5, false));
    }
  }
  // The kept levels can still be saved after the cancelled dialog.
  ASSERT_TRUE(dlg_->Open());
  Activate();
  g_bandLevel[BandIndexOfRow(8, 3)] = 47;
  dlg_->SetModified(true);
  boxes_.Push(IDYES);
  files_.Push(QString());
  dlg_->SendClose();
  ASSERT_TRUE(dlg_->IsOpen());
  files_.Push(Path("later.dgs"));
  Click(C::IDC_BTN_SAVE);
  AnalysisTables read;
  ASSERT_TRUE(ReadAnalysisFile(Path("later.dgs"), &read));
  EXPECT_EQ(read.level[BandIndexOfRow(8, 3)], 47);
  EXPECT_FALSE(dlg_->Modified());
}

// What a load may change, to tell "loaded" from "left as it was".
struct LoadView {
  BandLevelTable level, compare;
  BandByteTable mark, freqOpt;
  ClientInfo identity, loadedInfo;
  bool fileLoaded, compareShown, rightChecked, modified;
  QString readout, tone, firstBand;
  bool operator==(const LoadView &) const = default;
};

class FullWindowLoadTest : public FullWindowFileTest {
 protected:
  LoadView View() const {
    return {g_bandLevel,
            g_compareLevel,
            g_bandMark,
            g_bandFreqOpt,
            CurrentClientInfo(),
            g_loadedUserInfo,
            dlg_->FileLoaded(),
            dlg_->IsItemVisible(C::IDC_CHECK_COMPARE),
            dlg_->IsDlgButtonChecked(C::IDC_RADIO_RIGHT),
            dlg_->Modified(),
            Text(C::IDC_STATIC_LEVEL),
            Text(C::IDC_STATIC_TONE),
            Text(C::IDC_BTN_BAND0)};
  }
  // A window that has been worked in: the right ear's third octave, a level and a class set.
  void WorkIn() {
    Activate();
    Click(C::IDC_RADIO_RIGHT);
    Click(C::OctaveRadioId(2));
    Click(C::BandButtonId(4));
    DragSliderTo(103 - 47);
    g_bandMark[BandIndexOfRow(9, 4)] = 3;
    rec_.Clear();
  }
  // A file of another client with a value in every band.
  QString FullFile(const QString &name) {
    AnalysisTables t;
    t.info = {"B-9", "PARK", "70", "01/02/1950", "MALE", "10:00 01/01/2023", "H", "BONE"};
    for (int i = 0; i < kBandTableSize; ++i) {
      t.level[static_cast<size_t>(i)] = 20 + i % 60;
      t.mark[static_cast<size_t>(i)] = static_cast<uint8_t>(i % 6);
    }
    t.freqOpt[BandIndexOfRow(0, 1)] = 2;
    EXPECT_TRUE(WriteAnalysisFile(Path(name), t));
    return Path(name);
  }
  void Reopen() {
    dlg_->SetModified(false);
    dlg_->SendClose();
    ASSERT_TRUE(dlg_->Open());
    boxes_.Clear();
  }
};

// A file cut short is loaded only when the operator says so after being told how many
// values it lacks and which is the first; No leaves the tables, the client's identity and
// the window's controls as they were, with and without Compare.
TEST_F(FullWindowLoadTest, ACutFileLoadsOnlyAfterTheQuestion) {
  const QByteArray bytes = ReadAll(FullFile("full.dgs"));
  // What each cut keeps of FullFile's tables (level 20 + i % 60, class i % 6, option 2 at
  // band 1), in the file's order: the identity, then per row of each ear 12 options, 12
  // classes and 12 levels. 50 % ends after the left ear's level of band 79 (row 7, F#);
  // 5 % after the class of band 2: no level at all.
  struct Kept {
    int options, classes, levels;  // bands 0 .. n-1 as written; the rest read 0, 0 and 5
    int missing;                   // of the 512 values
    const char *firstMissing;      // in section LEFT
  };
  const Kept whole{kBandTableSize, kBandTableSize, kBandTableSize, 0, ""};
  const Kept half{84, 84, 80, 88 + 84 + 84, "7 G# OCTAVE"};
  const Kept twentieth{12, 3, 0, 512 - 8 - 12 - 3, "1 D# ANALYSIS"};
  const struct {
    const char *name;
    int percent;
    int answer;  // to the question, where one is asked
    bool compare;
    bool loaded;
    Kept kept;
  } cases[] = {
      {"whole file: no question", 100, IDYES, false, true, whole},
      {"50 %, yes", 50, IDYES, false, true, half},
      {"50 %, no", 50, IDNO, false, false, half},
      {"5 %, no", 5, IDNO, false, false, twentieth},
      {"5 %, yes", 5, IDYES, false, true, twentieth},
      {"5 % as the comparison, no", 5, IDNO, true, false, twentieth},
      {"5 % as the comparison, yes", 5, IDYES, true, true, twentieth},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Reopen();
    WorkIn();
    dlg_->SetModified(false);  // as after a save: only the file's question is asked
    if (c.compare) {
      files_.Push(FullFile("base.dgs"));
      Click(C::IDC_BTN_LOAD);
      Click(C::IDC_CHECK_COMPARE);
      rec_.Clear();
    }
    const QString cut = Path("cut.dgs");
    WriteRaw(cut, CutToPercent(bytes, c.percent));
    AnalysisTables file;  // the tables the file should load as
    for (int i = 0; i < kBandTableSize; ++i) {
      const size_t b = static_cast<size_t>(i);
      file.level[b] = i < c.kept.levels ? 20 + i % 60 : kLevelCodeUntested;
      file.mark[b] = static_cast<uint8_t>(i < c.kept.classes ? i % 6 : 0);
    }
    file.freqOpt[BandIndexOfRow(0, 1)] = 2;  // band 1: kept by every cut
    const LoadView before = View();
    boxes_.Clear();
    boxes_.Push(c.answer);
    files_.Push(cut);
    Click(C::IDC_BTN_LOAD);

    if (c.kept.missing > 0) {
      ASSERT_EQ(boxes_.Count(), 1);
      const MessageBoxRequest &q = boxes_.Last();
      EXPECT_EQ(q.caption, "Missing values");
      EXPECT_EQ(q.buttons, MbButtons::YesNo);
      EXPECT_EQ(q.icon, MbIcon::Warning);
      EXPECT_TRUE(q.text.contains(QStringLiteral("cut.dgs: %1 of the 512 values").arg(c.kept.missing)))
          << q.text.toStdString();
      EXPECT_TRUE(q.text.contains(QStringLiteral("(the first: \"%1\" in section LEFT)").arg(c.kept.firstMissing)))
          << q.text.toStdString();
    } else {
      EXPECT_EQ(boxes_.Count(), 0);
    }
    // A load sends nothing but the tone-off of the band that played (the comparison load
    // follows a load that silenced it already); a declined one sends nothing.
    EXPECT_EQ(rec_.Frames(), c.loaded && !c.compare ? std::vector<Frame>{Tone(1, 0x34, 47, false)} : std::vector<Frame>{});
    if (!c.loaded) {
      EXPECT_TRUE(View() == before) << "a declined load changed the window or the tables";
      continue;
    }
    if (c.compare) {
      EXPECT_EQ(g_compareLevel, file.level);
      EXPECT_EQ(g_bandLevel, before.level);
      EXPECT_EQ(g_strClientName, before.identity.name);
    } else {
      EXPECT_EQ(g_bandLevel, file.level);
      EXPECT_EQ(g_bandMark, file.mark);
      EXPECT_EQ(g_bandFreqOpt, file.freqOpt);
      EXPECT_EQ(g_strClientName, "PARK");
      EXPECT_TRUE(dlg_->FileLoaded());
      EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_LEFT));
    }
  }
}

// A load moves the selection to the left ear's semitone 0 and may change its level: a tone
// that plays is switched off first, on its own band and ear, and afterwards nothing plays, the
// tone text says so and the cursor's label names the new band. A load that was cancelled or
// refused changes nothing, so the tone plays on.
TEST_F(FullWindowLoadTest, LoadSilencesTheToneThatPlaysAndTheCursorFollows) {
  enum class Outcome { Loaded, Cancelled, Refused };
  const struct {
    const char *name;
    int ear;
    bool compare;
    bool playing;
    Outcome outcome;
  } cases[] = {
      {"left ear", 0, false, true, Outcome::Loaded},
      {"right ear", 1, false, true, Outcome::Loaded},
      {"left ear, Compare", 0, true, true, Outcome::Loaded},
      {"right ear, Compare", 1, true, true, Outcome::Loaded},
      {"no tone: nothing is sent", 1, false, false, Outcome::Loaded},
      {"cancelled", 1, false, true, Outcome::Cancelled},
      {"refused", 1, false, true, Outcome::Refused},
  };
  const QString file = FullFile("full.dgs");
  QFile bad(Path("bad.dgs"));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("[Roduziza]\r\nZOLK=analysis\r\n");
  bad.close();
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Reopen();
    Activate();
    if (c.compare) {
      files_.Push(file);
      Click(C::IDC_BTN_LOAD);
      Click(C::IDC_CHECK_COMPARE);
    }
    // The second octave's D of the ear at 60 dB HL.
    Click(c.ear == 0 ? C::IDC_RADIO_LEFT : C::IDC_RADIO_RIGHT);
    Click(C::OctaveRadioId(1));
    Click(C::BandButtonId(2));
    DragSliderTo(103 - 65);
    if (!c.playing) Click(C::IDC_BTN_OFF);
    ASSERT_EQ(dlg_->ToneOn(), c.playing);
    ASSERT_EQ(dlg_->CursorIndex(), 14);
    const QString toneText = Text(C::IDC_STATIC_TONE);
    rec_.Clear();
    boxes_.Clear();
    if (!c.compare) boxes_.Push(IDNO);  // not saved first
    files_.Push(c.outcome == Outcome::Cancelled ? QString() : c.outcome == Outcome::Refused ? Path("bad.dgs") : file);
    Click(C::IDC_BTN_LOAD);

    if (c.outcome != Outcome::Loaded) {
      EXPECT_TRUE(rec_.sent.empty());
      EXPECT_TRUE(dlg_->ToneOn());
      EXPECT_EQ(Text(C::IDC_STATIC_TONE), toneText);
      EXPECT_EQ(g_bandRow, c.ear * 7 + 1);
      EXPECT_EQ(g_bandNote, 2);
      EXPECT_EQ(dlg_->Graph()->state().cursorIndex, 14);
      continue;
    }
    EXPECT_EQ(rec_.Frames(),
              c.playing ? std::vector<Frame>{Tone(c.ear, 0x22, 65, false)} : std::vector<Frame>{});
    EXPECT_FALSE(dlg_->ToneOn());
    EXPECT_EQ(Text(C::IDC_STATIC_TONE), "OFF");
    EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_LEFT));
    EXPECT_EQ(g_bandRow, 1);
    EXPECT_EQ(g_bandNote, 0);
    const int32_t level = g_bandLevel[BandIndexOfRow(1, 0)];
    EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), QString::number(level - 5));
    const Band72ChartState graph = dlg_->Graph()->state();
    EXPECT_TRUE(graph.cursorShown);
    EXPECT_EQ(graph.cursorPaneX, 0);
    EXPECT_EQ(graph.cursorIndex, 12);
    if (c.ear == 1 && !c.compare) SaveWindowShot(*dlg_, QStringLiteral("band72_after_load.png"));
    clock_->Advance(5000);
    EXPECT_EQ(rec_.sent.size(), c.playing ? 1u : 0u);
    // OFF now switches the left band's tone on.
    rec_.Clear();
    Click(C::IDC_BTN_OFF);
    ASSERT_FALSE(rec_.sent.empty());
    EXPECT_EQ(rec_.sent.back().frame, Tone(0, 0x20, static_cast<uint8_t>(level), true));
  }
}

// LOAD over unsaved results asks as closing does: Yes saves and then loads, a save that was
// cancelled keeps everything, No loads, Cancel keeps everything. A comparison load, which
// replaces no result, asks nothing.
TEST_F(FullWindowLoadTest, LoadOverUnsavedResultsAsksWhetherToSaveThem) {
  const QString file = FullFile("other.dgs");
  const struct {
    const char *name;
    int answer;
    QString saveAs;  // for Yes; empty: the save dialog is cancelled
    bool loaded;
  } cases[] = {
      {"yes saves, then loads", IDYES, Path("saved.dgs"), true},
      {"yes with a cancelled save keeps everything", IDYES, QString(), false},
      {"no loads", IDNO, QString(), true},
      {"cancel keeps everything", IDCANCEL, QString(), false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Reopen();
    QFile::remove(Path("saved.dgs"));
    WorkIn();
    ASSERT_TRUE(dlg_->Modified());
    const LoadView before = View();
    const int dialogsBefore = files_.Count();
    boxes_.Push(c.answer);
    if (c.answer == IDYES) files_.Push(c.saveAs);
    if (c.loaded) files_.Push(file);
    Click(C::IDC_BTN_LOAD);

    ASSERT_GE(boxes_.Count(), 1);
    const MessageBoxRequest &q = boxes_.Records()[0];
    EXPECT_EQ(q.text, "수정 된 데이터를 저장하고 불러오시겠습니까?\r\nDo you want to save the modified data and load a file?");
    EXPECT_EQ(q.caption, "LOAD");
    EXPECT_EQ(q.buttons, MbButtons::YesNoCancel);
    EXPECT_EQ(q.icon, MbIcon::Warning);
    EXPECT_EQ(boxes_.Count(), 1);
    // The open dialog comes only after the question was settled.
    EXPECT_EQ(files_.Count() - dialogsBefore, (c.answer == IDYES ? 1 : 0) + (c.loaded ? 1 : 0));
    if (c.answer == IDYES && c.loaded) {
      EXPECT_EQ(files_.Records()[static_cast<size_t>(dialogsBefore)].title, "Analysis Save");
    }
    if (!c.saveAs.isEmpty()) {
      AnalysisTables saved;
      ASSERT_TRUE(ReadAnalysisFile(c.saveAs, &saved));
      EXPECT_EQ(saved.level, before.level) << "the unsaved levels were saved before the load";
      EXPECT_EQ(saved.info.name, "KIM");
    }
    if (c.loaded) {
      EXPECT_EQ(g_strClientName, "PARK");
      EXPECT_EQ(g_bandLevel[BandIndexOfRow(9, 4)], 20 + BandIndexOfRow(9, 4) % 60);
      EXPECT_FALSE(dlg_->Modified());
    } else {
      EXPECT_TRUE(View() == before);
    }
  }

  // With Compare ticked the results stay, so nothing is asked.
  Reopen();
  files_.Push(file);
  Click(C::IDC_BTN_LOAD);
  WorkIn();
  Click(C::IDC_CHECK_COMPARE);
  boxes_.Clear();
  files_.Push(file);
  Click(C::IDC_BTN_LOAD);
  EXPECT_EQ(boxes_.Count(), 0);
  EXPECT_TRUE(dlg_->Modified());
  EXPECT_EQ(g_bandLevel[BandIndexOfRow(9, 4)], 47);
}

// ---- Drawing --------------------------------------------------------------------------------

TEST(Band72Chart, MarkPensFollowTheClassOnlyWithEditionA3) {
  BandByteTable marks{};
  marks[BandIndexOfRow(2, 5)] = 4;
  marks[BandIndexOfRow(3, 0)] = 9;
  EXPECT_EQ(SelectMarkPen(marks, 2, 5, kEditionRudovu).color(), QColor(255, 0, 0));
  EXPECT_EQ(SelectMarkPen(marks, 2, 5, kEditionVador).color(), QColor(0, 0, 0));
  EXPECT_EQ(SelectMarkPen(marks, 3, 0, kEditionRudovu).color(), QColor(0, 0, 0));
  marks[0] = 1;
  EXPECT_EQ(SelectMarkPen(marks, 0, 0, kEditionRudovu).color(), QColor(127, 220, 40));
}

TEST(Band72Chart, ClassColoursTheStretchBetweenTheNeighbouringMidpoints) {
  Band72ChartState st;
  st.levels.fill(kLevelCodeUntested);
  st.compare.fill(kLevelCodeUntested);
  for (int i = 0; i < 72; ++i) st.levels[static_cast<size_t>(Band72PaneBand(0, i))] = 40;
  st.marks[BandIndexOfRow(2, 6)] = 4;  // pane index 30, red
  st.marks[BandIndexOfRow(5, 11)] = 2; // pane index 71, blue
  st.edition = kEditionRudovu;
  const QSize size(857, 577);
  const QImage img = RenderBand72Chart(size, st);
  const std::array<QPoint, 143> pts = Band72CurvePoints(st.levels, 0);
  const QColor red(255, 0, 0), blue(24, 144, 255);
  // On a flat curve each stretch is a horizontal run of pixels at the curve's height.
  const int y = pts[60].y();
  EXPECT_EQ(img.pixelColor(pts[60].x(), y), red);
  EXPECT_EQ(img.pixelColor(pts[59].x() + 1, y), red);
  EXPECT_NE(img.pixelColor(pts[57].x(), y), red);
  EXPECT_NE(img.pixelColor(pts[62].x() + 2, y), red);
  EXPECT_EQ(img.pixelColor(pts[142].x() - 1, y), blue);
  EXPECT_NE(img.pixelColor(pts[140].x() - 1, y), blue);
  // With edition 0xA2 the same data is black.
  st.edition = kEditionVador;
  const QImage black = RenderBand72Chart(size, st);
  EXPECT_EQ(black.pixelColor(pts[60].x(), y), QColor(0, 0, 0));
}

TEST(Band72Chart, LevelsMapOntoTheGridAndTheCursorTextStaysInThePane) {
  BandLevelTable levels;
  levels.fill(kLevelCodeUntested);
  levels[static_cast<size_t>(Band72PaneBand(1, 10))] = 103;
  const std::array<QPoint, 143> pts = Band72CurvePoints(levels, 1);
  // 98 dB HL lies between the 90 and 100 dB HL grid lines.
  EXPECT_GT(pts[20].y(), LogicalToClientY(-1100));
  EXPECT_LT(pts[20].y(), LogicalToClientY(-1200));
  EXPECT_GT(pts[20].x(), 432);  // the right pane
  levels[static_cast<size_t>(Band72PaneBand(0, 0))] = 200;
  EXPECT_GT(Band72CurvePoints(levels, 0)[0].y(), 389 - 29);  // below the pane's frame
}

}  // namespace

namespace {

// Both ears drawn in class colours with a comparison curve: each ear's class colour shows in its
// own pane only, the comparison in both, and an edition without classes draws plain black.
TEST_F(FullWindowTest, GrabDrawsEachEarsClassColoursInItsOwnPane) {
  Activate();
  constexpr uint8_t kLeftClass = 1, kRightClass = 4;  // green "G" and red "T"
  const auto fill = [&] {
    for (int i = 0; i < 72; ++i) {
      g_bandLevel[static_cast<size_t>(Band72PaneBand(0, i))] = 20 + (i * 7) % 40;
      g_bandLevel[static_cast<size_t>(Band72PaneBand(1, i))] = 45 + (i * 5) % 35;
      g_compareLevel[static_cast<size_t>(Band72PaneBand(0, i))] = 30 + (i * 3) % 25;
      g_compareLevel[static_cast<size_t>(Band72PaneBand(1, i))] = 60 + (i * 11) % 30;
      g_bandMark[static_cast<size_t>(Band72PaneBand(0, i))] = kLeftClass;
      g_bandMark[static_cast<size_t>(Band72PaneBand(1, i))] = kRightClass;
    }
    dlg_->ShowItem(C::IDC_CHECK_COMPARE, true);
    Click(C::IDC_CHECK_COMPARE);
    Click(C::OctaveRadioId(2));
    Click(C::BandButtonId(5));
  };
  fill();
  SaveWindowShot(*dlg_, QStringLiteral("band72_window.png"));
  EXPECT_EQ(ClippedCaptions(*dlg_).join(QLatin1Char('\n')).toStdString(), "");

  const QRect leftPane(35, 0, 360, dlg_->Graph()->height());
  const QRect rightPane(432, 0, 361, dlg_->Graph()->height());
  const QColor green = CommentClassColor(kLeftClass), red = CommentClassColor(kRightClass);
  const QColor compare(219, 65, 10);
  const QImage shown = GrabShot(*dlg_->Graph(), QStringLiteral("band72_chart_rudovu.png"));
  EXPECT_GT(CountColour(shown, leftPane, green), 300);
  EXPECT_EQ(CountColour(shown, rightPane, green), 0) << "the left ear's class in the right pane";
  EXPECT_GT(CountColour(shown, rightPane, red), 300);
  EXPECT_EQ(CountColour(shown, leftPane, red), 0) << "the right ear's class in the left pane";
  EXPECT_GT(CountColour(shown, leftPane, compare), 200);
  EXPECT_GT(CountColour(shown, rightPane, compare), 200);

  // Without the comparison its colour goes from both panes; the classes stay.
  Click(C::IDC_CHECK_COMPARE);
  const QImage single = GrabShot(*dlg_->Graph(), QStringLiteral("band72_chart_no_compare.png"));
  EXPECT_EQ(CountColour(single, single.rect(), compare), 0);
  EXPECT_GT(CountColour(single, leftPane, green), 300);

  // A lost device resets the process's edition; the window keeps the one it opened with, and
  // a redraw after the loss draws the same classes.
  SilenceDevice();
  g_nDeviceEdition = kEditionVador;
  g_bDeviceSeen = 0;
  clock_->Advance(1000);
  ASSERT_FALSE(dlg_->IsTimerRunning(C::kTimerLinkWatch));
  ClickGraph(kBandClickX[30] + 1, 200);  // redraws with the cursor moved
  const QImage kept = GrabShot(*dlg_->Graph(), QStringLiteral("band72_chart_after_loss.png"));
  EXPECT_EQ(dlg_->Graph()->state().cursorIndex, 30) << "the click did not redraw the graph";
  EXPECT_GT(CountColour(kept, leftPane, green), 300);
  EXPECT_GT(CountColour(kept, rightPane, red), 300);

  // The same results in a window opened on an edition without classes (the device found
  // again, or another one): black curves, no class colour anywhere.
  g_bDeviceSeen = 1;
  dlg_->SetModified(false);
  dlg_->SendClose();
  ASSERT_TRUE(dlg_->Open());
  Activate();
  fill();
  const QImage plain = GrabShot(*dlg_->Graph(), QStringLiteral("band72_chart_vador.png"));
  for (const QColor &c : {green, red}) EXPECT_EQ(CountColour(plain, plain.rect(), c), 0) << c.name().toStdString();
  EXPECT_GT(CountColour(plain, leftPane, compare), 200);
  EXPECT_GT(CountColour(plain, leftPane, Qt::black), CountColour(shown, leftPane, Qt::black) + 300);
  EXPECT_GT(CountColour(plain, rightPane, Qt::black), CountColour(shown, rightPane, Qt::black) + 300);
}

// The wheel over the level slider moves it, and sends the level, only while the slider has the
// keyboard focus. (The window's option lists stay hidden, so the wheel never reaches them.)
TEST_F(FullWindowTest, TheWheelMovesTheLevelOnlyThroughTheFocusedSlider) {
  Activate();
  ASSERT_TRUE(ActivateWindow(dlg_.get()));
  Click(C::BandButtonId(4));
  struct Case {
    const char *what;
    int focus;
    int notches;
    bool takes;
  } const cases[] = {
      {"focus on a band button", C::BandButtonId(4), -3, false},
      {"focus on SAVE", C::IDC_BTN_SAVE, 2, false},
      {"focus on PURE", C::IDC_RADIO_PURE, -1, false},
      {"focused slider", C::IDC_SLIDER_LEVEL, -1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    dlg_->SetFocusItem(c.focus);
    ASSERT_TRUE(dlg_->GetDlgItem(c.focus)->hasFocus());
    const int pos = LevelSlider()->value();
    const QString level = Text(C::IDC_STATIC_LEVEL);
    const bool modified = dlg_->Modified();
    rec_.Clear();
    WheelOver(LevelSlider(), c.notches);
    if (c.takes) {
      EXPECT_GT(LevelSlider()->value(), pos) << "down moves away from 0 at the top";
      ASSERT_EQ(rec_.Frames().size(), 1u);
      EXPECT_EQ(rec_.Frames()[0][1], 0xA3);
      EXPECT_NE(Text(C::IDC_STATIC_LEVEL), level);
    } else {
      EXPECT_EQ(LevelSlider()->value(), pos);
      EXPECT_TRUE(rec_.Frames().empty());
      EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), level);
      EXPECT_EQ(dlg_->Modified(), modified);
    }
    EXPECT_TRUE(dlg_->GetDlgItem(c.focus)->hasFocus());
  }
}

}  // namespace
