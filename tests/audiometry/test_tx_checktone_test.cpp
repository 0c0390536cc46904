// The check-tone example as the operator drives it: the 0xAC frames of opening, the
// alternation, the case buttons, level slider, ear button and Type radios, the link watch
// and the closing frame. Frames are captured at the frame writer, time on the virtual clock.
#include "audiometry/check_tone.h"
#include "audiometry/tx_checktone_test.h"
#include "link/frame.h"
#include "shared/globals.h"
#include "support/frame_recorder.h"
#include "support/process_state.h"
#include "support/window_shot.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Frame = std::vector<uint8_t>;
using C = CTX_CHECKTONE_TEST;

// Builds a 0xAC frame as the tests expect it: 0xA5, 0xAC, the flags, level and case/type bytes,
// two zero bytes, then a check byte computed over those seven bytes with kSeedDefault. In the
// expectations below, 0x80 goes with a sounding signal, 0x20 with signal (2) and 0x40 with the
// right ear. So 0xC0 is signal (1) in the right ear, and 0x20 alone is a silence that follows
// signal (2).
Frame ExampleFrame(uint8_t flags, uint8_t level, uint8_t caseAndType) {
  Frame f{0xA5, 0xAC, flags, level, caseAndType, 0, 0};
  f.push_back(CheckByte(f.data(), f.size(), kSeedDefault));
  return f;
}

// Signal (2)'s level for each case code: 0x00, 0x30 and 0x40 keep the level. 0x10 takes 3 off but
// stops at 0, so 2 and 3 both give 0. 0x20 adds 6 with no cap, so 97 gives 103.
TEST(CheckToneRules, SignalTwoLevelByCase) {
  struct Case {
    int level;
    uint8_t code;
    int expected;
  } cases[] = {
      {30, 0x00, 30}, {30, 0x10, 27}, {2, 0x10, 0}, {3, 0x10, 0}, {0, 0x10, 0},
      {30, 0x20, 36}, {97, 0x20, 103}, {30, 0x30, 30}, {30, 0x40, 30},
  };
  for (const Case &c : cases)
    EXPECT_EQ(CheckToneSignal2Level(c.level, c.code), c.expected) << c.level << " case " << int(c.code);
}

// The Type index reaches the frame only for case code 0x40. An unchecked group (-1) maps to 3, and
// every other case gives 0 whatever radio is checked.
TEST(CheckToneRules, TypeOnlyInCaseFive) {
  EXPECT_EQ(CheckToneType(0x40, 0), 0);
  EXPECT_EQ(CheckToneType(0x40, 1), 1);
  EXPECT_EQ(CheckToneType(0x40, 2), 2);
  EXPECT_EQ(CheckToneType(0x40, 3), 3);
  EXPECT_EQ(CheckToneType(0x40, -1), 3);
  for (uint8_t code : {0x00, 0x10, 0x20, 0x30}) EXPECT_EQ(CheckToneType(code, 2), 0) << int(code);
}

class CheckToneWindowTest : public ::testing::Test {
 protected:
  // clock_ and recorder_ are fixture members, so they already capture time and frames when Open
  // runs; the opening frame is recorder_'s first entry.
  void SetUp() override {
    ResetProcessState();
    g_bDeviceSeen = 1;
    g_bTestDialogOpen = 1;
    dlg_ = std::make_unique<C>();
    ASSERT_TRUE(dlg_->Open());
  }
  // Tests that close the dialog themselves leave nothing to close here. dlg_ is released while the
  // clock and recorder it uses still exist.
  void TearDown() override {
    if (dlg_->IsOpen()) dlg_->SendClose();
    dlg_.reset();
  }

  // The link watch's first tick brings the controls alive; the alternation is then 650 ms off.
  void Activate() {
    // Advancing 1000 ms fires the link watch once. Frames and sleeps are then cleared, so each
    // test sees only what it causes.
    clock_->Advance(1000);
    recorder_.frames.clear();
    clock_->ClearSleeps();
  }
  // Moves on to the next alternation tick (timer 2 runs every 1650 ms from its last start).
  void NextTick(int fromStartMs = 0) { clock_->Advance(C::kAlternateMs - fromStartMs); }
  void Click(int id) { dlg_->Button(id)->click(); }
  void ClickCase(int k) { Click(C::IDC_BTN_CASE1 + k - 1); }
  // setSliderPosition alone does nothing for an unchanged position. When position and value agree,
  // SliderMove is triggered as well, so the dialog's handler also runs for a repeat of the current
  // level; the no-change case relies on this.
  void MoveSlider(int pos) {
    QAbstractSlider *s = dlg_->Slider(C::IDC_SLIDER_LEVEL);
    s->setSliderPosition(pos);
    if (s->sliderPosition() == s->value()) s->triggerAction(QAbstractSlider::SliderMove);
  }
  QString Text(int id) const { return dlg_->GetDlgItemText(id); }

  // Virtual time: Advance fires the timers that fall due, and Sleeps lists, in ms, the pauses the
  // dialog took between frames since ClearSleeps.
  ScopedVirtualClock clock_;
  // Holds every frame handed to the frame writer; with fail set, writes fail.
  RecordingFrameWriter recorder_;
  std::unique_ptr<C> dlg_;
};

// The opening frame is signal (1) sounding at 30 (0x1E) in case 1, left ear. The slider tops out
// at 97, although case 3 can send up to 103.
TEST_F(CheckToneWindowTest, OpensPlayingSignalOneOfCaseOneAtThirtyWithControlsAsleep) {
  ASSERT_EQ(recorder_.frames.size(), 1u);
  EXPECT_EQ(recorder_.frames[0], (Frame{0xA5, 0xAC, 0x80, 0x1E, 0x00, 0x00, 0x00, 0x67}));
  EXPECT_EQ(dlg_->GetWindowText(), g_strTitlePrefix + g_strTitleSuffix);
  EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), "30");
  EXPECT_EQ(dlg_->SliderGetPos(C::IDC_SLIDER_LEVEL), 30);
  EXPECT_EQ(dlg_->Slider(C::IDC_SLIDER_LEVEL)->maximum(), 97);
  EXPECT_EQ(Text(C::IDC_STATIC_SIGNAL1), "(1)");
  EXPECT_EQ(Text(C::IDC_STATIC_SIGNAL2), "");
  EXPECT_EQ(Text(C::IDC_BTN_EAR), "LEFT");
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_TYPE1));
  for (int id = C::IDC_BTN_CASE1; id < C::IDC_BTN_CASE1 + 5; ++id) EXPECT_FALSE(dlg_->IsItemEnabled(id));
  for (int id : {int(C::IDC_SLIDER_LEVEL), int(C::IDC_BTN_EAR), int(C::IDC_RADIO_TYPE1), int(C::IDC_RADIO_TYPE4)})
    EXPECT_FALSE(dlg_->IsItemEnabled(id)) << id;

  Activate();
  for (int id = C::IDC_BTN_CASE1; id < C::IDC_BTN_CASE1 + 5; ++id) EXPECT_TRUE(dlg_->IsItemEnabled(id));
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_SLIDER_LEVEL));
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_EAR));
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_RADIO_TYPE1)) << "the types belong to CASE 5 only";
}

TEST_F(CheckToneWindowTest, EachTickSilencesThenSwitchesTheSignal) {
  Activate();
  // Activate already spent 1000 ms of the 1650 ms period, so 650 ms reach the first tick. It sends
  // a silence frame, pauses 400 ms, then sends signal (2).
  NextTick(1000);
  EXPECT_EQ(recorder_.frames, (std::vector<Frame>{ExampleFrame(0x00, 30, 0), ExampleFrame(0xA0, 30, 0)}));
  EXPECT_EQ(clock_->Sleeps(), std::vector<int>{400});
  EXPECT_EQ(Text(C::IDC_STATIC_SIGNAL1), "");
  EXPECT_EQ(Text(C::IDC_STATIC_SIGNAL2), "(2)");

  recorder_.frames.clear();
  // A full period later, the silence carries 0x20, signal (2)'s bit, before signal (1) returns
  // with 0x80.
  NextTick();
  EXPECT_EQ(recorder_.frames, (std::vector<Frame>{ExampleFrame(0x20, 30, 0), ExampleFrame(0x80, 30, 0)}));
  EXPECT_EQ(Text(C::IDC_STATIC_SIGNAL1), "(1)");
  EXPECT_EQ(Text(C::IDC_STATIC_SIGNAL2), "");
}

TEST_F(CheckToneWindowTest, CasesPlaySignalTwoAtTheirLevels) {
  struct Case {
    int button;
    int level;
    uint8_t code;
    uint8_t signal2Level;
  } cases[] = {
      {2, 2, 0x10, 0},     // 3 below, not below 0
      {2, 50, 0x10, 47},
      {3, 97, 0x20, 103},  // 6 above the slider's top
      {4, 40, 0x30, 40},
      {1, 60, 0x00, 60},
  };
  Activate();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.button);
    MoveSlider(c.level);
    // The case click restarts the alternation timer, so NextTick with no offset lands on its first
    // tick. That tick sends a silence at the slider's level, then signal (2) at the case's level;
    // for example, 50 in case 2 gives 47.
    ClickCase(c.button);
    recorder_.frames.clear();
    NextTick();
    EXPECT_EQ(recorder_.frames, (std::vector<Frame>{ExampleFrame(0x00, static_cast<uint8_t>(c.level), c.code),
                                                    ExampleFrame(0xA0, c.signal2Level, c.code)}));
    // Leave for another case, so that the next row's click is a change.
    ClickCase(5);
  }
}

TEST_F(CheckToneWindowTest, CaseButtonRestartsFromSignalOneAndTheSameCaseDoesNothing) {
  Activate();
  NextTick(1000);  // signal (2) playing
  recorder_.frames.clear();

  ClickCase(1);  // already chosen: nothing, and the alternation keeps its rhythm
  EXPECT_TRUE(recorder_.frames.empty());
  // At this point 1650 ms have passed since the open, and the old timer's next tick would come at
  // 3300. The click at 2650 restarts the timer, so its first tick is due at 4300.
  clock_->Advance(1000);
  ClickCase(3);
  // A new case starts again from signal (1), sounding at once with case 3's code 0x20.
  EXPECT_EQ(recorder_.frames, std::vector<Frame>{ExampleFrame(0x80, 30, 0x20)});
  EXPECT_EQ(Text(C::IDC_STATIC_SIGNAL1), "(1)");
  EXPECT_EQ(Text(C::IDC_STATIC_SIGNAL2), "");
  recorder_.frames.clear();
  clock_->Advance(1649);  // the restarted timer has not ticked at the old one's time
  EXPECT_TRUE(recorder_.frames.empty());
  clock_->Advance(1);
  EXPECT_EQ(recorder_.frames.back(), ExampleFrame(0xA0, 36, 0x20));
}

TEST_F(CheckToneWindowTest, CaseFiveCarriesTheCheckedTypeAndOnlyItEnablesTheRadios) {
  Activate();
  // TYPE1 + 2 is the third radio, so case 5 sends type 2 in the low bits: 0x42.
  dlg_->CheckRadioButton(C::IDC_RADIO_TYPE1, C::IDC_RADIO_TYPE4, C::IDC_RADIO_TYPE1 + 2);
  ClickCase(5);
  EXPECT_EQ(recorder_.frames.back(), ExampleFrame(0x80, 30, 0x42));
  for (int id = C::IDC_RADIO_TYPE1; id <= C::IDC_RADIO_TYPE4; ++id) EXPECT_TRUE(dlg_->IsItemEnabled(id));

  // A radio change has no frame of its own; the next frame carries it.
  recorder_.frames.clear();
  Click(C::IDC_RADIO_TYPE1 + 1);
  EXPECT_TRUE(recorder_.frames.empty());
  // This is a full period, because case 5's click restarted the timer. The tick plays signal (2)
  // with the newly checked type 1.
  NextTick();
  EXPECT_EQ(recorder_.frames.back(), ExampleFrame(0xA0, 30, 0x41));

  dlg_->CheckRadioButton(C::IDC_RADIO_TYPE1, C::IDC_RADIO_TYPE4, 0);  // none checked
  recorder_.frames.clear();
  NextTick();
  EXPECT_EQ(recorder_.frames.back(), ExampleFrame(0x80, 30, 0x43));

  ClickCase(2);
  EXPECT_EQ(recorder_.frames.back(), ExampleFrame(0x80, 30, 0x10)) << "no type outside CASE 5";
  for (int id = C::IDC_RADIO_TYPE1; id <= C::IDC_RADIO_TYPE4; ++id) EXPECT_FALSE(dlg_->IsItemEnabled(id));
}

TEST_F(CheckToneWindowTest, EarButtonFlipsTheEarForThisAndTheNextFrames) {
  Activate();
  Click(C::IDC_BTN_EAR);
  EXPECT_EQ(Text(C::IDC_BTN_EAR), "RIGHT");
  EXPECT_EQ(recorder_.frames, std::vector<Frame>{ExampleFrame(0xC0, 30, 0)});
  recorder_.frames.clear();
  NextTick(1000);
  EXPECT_EQ(recorder_.frames, (std::vector<Frame>{ExampleFrame(0x40, 30, 0), ExampleFrame(0xE0, 30, 0)}));
  Click(C::IDC_BTN_EAR);
  EXPECT_EQ(Text(C::IDC_BTN_EAR), "LEFT");
  // Flipping back during signal (2) keeps signal (2): 0xE0 without 0x40 is 0xA0.
  EXPECT_EQ(recorder_.frames.back(), ExampleFrame(0xA0, 30, 0));
}

TEST_F(CheckToneWindowTest, SliderSendsTheRawPositionOnlyWhenItChanges) {
  Activate();
  MoveSlider(30);
  EXPECT_TRUE(recorder_.frames.empty());
  for (int pos : {0, 97, 45}) {
    SCOPED_TRACE(pos);
    recorder_.frames.clear();
    clock_->ClearSleeps();
    MoveSlider(pos);
    EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), QString::number(pos));
    // The slider position is sent as the level byte unchanged (0, 97, 45), as signal (1) in case
    // 1, followed by a 100 ms pause.
    EXPECT_EQ(recorder_.frames, std::vector<Frame>{ExampleFrame(0x80, static_cast<uint8_t>(pos), 0)});
    EXPECT_EQ(clock_->Sleeps(), std::vector<int>{100});
  }
}

// Moving the level or flipping the ear while signal (2) plays keeps signal (2) at its case's
// distance from the level, instead of playing it at the level of signal (1).
TEST_F(CheckToneWindowTest, ChangesDuringSignalTwoKeepItsCaseLevel) {
  Activate();
  MoveSlider(50);
  ClickCase(3);
  NextTick();  // signal (2) at 56
  recorder_.frames.clear();
  MoveSlider(60);
  // The level follows the slider while signal (2) keeps case 3's distance: 60 + 6 = 66.
  EXPECT_EQ(recorder_.frames.back(), ExampleFrame(0xA0, 66, 0x20));
  Click(C::IDC_BTN_EAR);
  EXPECT_EQ(recorder_.frames.back(), ExampleFrame(0xE0, 66, 0x20));
}

TEST_F(CheckToneWindowTest, LinkErrorSleepsTheControlsAndALostDeviceStopsTheAlternation) {
  Activate();
  g_bRxCheckError = 1;
  // One advance of 1000 ms lets the link watch see the error and put the controls to sleep.
  clock_->Advance(1000);
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_BTN_CASE1));
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_SLIDER_LEVEL));
  g_bRxCheckError = 0;
  clock_->Advance(1000);
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_CASE1));

  g_bDeviceSeen = 0;
  // Once the device is gone both timers stop, so 10 s of virtual time bring no frame.
  clock_->Advance(1000);
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_BTN_CASE1));
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_BTN_EAR));
  EXPECT_FALSE(dlg_->IsTimerRunning(C::kTimerLinkWatch));
  EXPECT_FALSE(dlg_->IsTimerRunning(C::kTimerAlternate));
  recorder_.frames.clear();
  clock_->Advance(10000);
  EXPECT_TRUE(recorder_.frames.empty());
}

TEST_F(CheckToneWindowTest, ClosingSilencesTheExampleAndGivesTheButtonsBack) {
  Activate();
  MoveSlider(70);
  Click(C::IDC_BTN_EAR);
  // The closing state is level 70, right ear, case 4 and, after the tick, signal (2); the closing
  // frame keeps none of these.
  ClickCase(4);
  NextTick();
  recorder_.frames.clear();

  QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
  QApplication::sendEvent(dlg_.get(), &esc);
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(dlg_.get(), &enter);
  EXPECT_TRUE(dlg_->IsOpen()) << "Enter and Escape never close the example";

  dlg_->SendClose();
  EXPECT_FALSE(dlg_->IsOpen());
  // Closing sends a single silence at the default level 30, left ear, case 1. It then marks the
  // buttons dirty and the test dialog closed.
  EXPECT_EQ(recorder_.frames, std::vector<Frame>{ExampleFrame(0x00, 30, 0x00)});
  EXPECT_EQ(g_bButtonsDirty, 1);
  EXPECT_EQ(g_bTestDialogOpen, 0);
  recorder_.frames.clear();
  clock_->Advance(5000);
  EXPECT_TRUE(recorder_.frames.empty());

  // The next opening starts from the defaults again.
  ASSERT_TRUE(dlg_->Open());
  EXPECT_EQ(recorder_.frames.back(), (Frame{0xA5, 0xAC, 0x80, 0x1E, 0x00, 0x00, 0x00, 0x67}));
  EXPECT_EQ(Text(C::IDC_BTN_EAR), "LEFT");
  EXPECT_EQ(Text(C::IDC_STATIC_LEVEL), "30");
}

TEST_F(CheckToneWindowTest, FailedWriteLatchesAndStopsSending) {
  Activate();
  // With fail set, the ear frame's write fails and latches g_bTxError. After that even the
  // alternation sends nothing.
  recorder_.fail = true;
  Click(C::IDC_BTN_EAR);
  EXPECT_EQ(g_bTxError, 1);
  recorder_.frames.clear();
  NextTick();
  EXPECT_TRUE(recorder_.frames.empty());
  g_bTxError = 0;
}

TEST_F(CheckToneWindowTest, GrabShowsTheCaseLabelInItsColour) {
  Activate();
  const auto labelHas = [](const QImage &img, const QColor &colour) {
    const QRect r = C::CaseLabelRect();
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left(); x <= r.right(); ++x)
        if (img.pixelColor(x, y) == colour) return true;
    return false;
  };
  const QImage first = dlg_->grab().toImage();
  // Case 1's label shows (127, 220, 40). After case 3 and a tick, the label shows (102, 0, 102)
  // and none of case 1's colour.
  EXPECT_EQ(first.size(), QSize(630, 536));
  EXPECT_TRUE(labelHas(first, QColor(127, 220, 40)));
  ClickCase(3);
  NextTick();
  const QImage third = dlg_->grab().toImage();
  EXPECT_TRUE(labelHas(third, QColor(102, 0, 102)));
  EXPECT_FALSE(labelHas(third, QColor(127, 220, 40)));
  SaveWindowShot(*dlg_, "checktone_case3.png");
  EXPECT_EQ(ClippedCaptions(*dlg_).join(QLatin1Char('\n')).toStdString(), "");
}

}  // namespace
