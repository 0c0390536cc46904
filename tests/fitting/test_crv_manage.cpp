// The hearing manager's band and cycle screen: its four frames from the combos and the
// priority, the mirrored right-ear priority, the link watch and the closing.
#include "fitting/crv_manage.h"
#include "link/frame.h"
#include "shared/globals.h"
#include "support/frame_recorder.h"
#include "support/process_state.h"
#include "support/wheel_events.h"
#include "support/window_shot.h"

#include <QAbstractButton>
#include <QComboBox>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Frame = std::vector<uint8_t>;
using C = CRV_MANAGE;

// Appends a check byte computed over every byte already in the frame with kSeedDefault, so an
// expected frame can be written as its seven bytes alone.
Frame WithCheck(Frame f) {
  f.push_back(CheckByte(f.data(), f.size(), kSeedDefault));
  return f;
}

class CrvManageTest : public ::testing::Test {
 protected:
  // Resets the shared process state first so no global left by an earlier test reaches the dialog,
  // then sets the globals that put it in manager mode with a device seen, before the dialog is
  // made and opened.
  void SetUp() override {
    ResetProcessState();
    g_bDeviceSeen = 1;
    g_nTransducer = 1;
    g_nDeviceMode = kModeManager;
    g_bModeConfirmed = 1;
    g_nCheckSeedSel = 2;
    g_nRxFrameLen = 6;
    g_strDeviceVersion = "RV-22 1. 2. 3";
    dlg_ = std::make_unique<CRV_MANAGE>();
    ASSERT_TRUE(dlg_->Open());
    clock_->Advance(1000);  // the link watch wakes the send buttons
  }
  // The closing test closes the dialog itself, so the window is destroyed only if it is still
  // open; the write-failure flag that LinkWatchAndFailedWrites raises is cleared here.
  void TearDown() override {
    if (dlg_->IsOpen()) dlg_->DestroyWindow();
    dlg_.reset();
    g_bTxError = 0;
  }
  void Click(int id) { dlg_->Button(id)->click(); }
  // setCurrentIndex alone does not emit activated in Qt, so the signal is emitted by hand to reach
  // the dialog's handler as a user's pick would.
  void Choose(int id, int index) {
    QComboBox *cb = dlg_->Combo(id);
    cb->setCurrentIndex(index);
    emit cb->activated(index);
  }
  // Ear 0 is the left and 1 the right; band and cycle numbers are 1-based, so Band(1, 9) reads
  // kBandComboIds[1][8].
  int Band(int ear, int band) const { return C::kBandComboIds[static_cast<size_t>(ear)][static_cast<size_t>(band - 1)]; }
  int Cycle(int ear, int k) const { return C::kCycleComboIds[static_cast<size_t>(ear)][static_cast<size_t>(k - 1)]; }

  // dlg_ is declared last, so even if TearDown were skipped it would be destroyed before the
  // clock, message boxes and recorder.
  ScopedVirtualClock clock_;
  ScriptedMessageBoxes boxes_;
  RecordingFrameWriter recorder_;
  std::unique_ptr<CRV_MANAGE> dlg_;
};

// Each send button writes one eight-byte frame: 0xA5, a command from 0x50 to 0x53 in the order
// bands left, bands right, cycle left, cycle right, five data bytes (all zero with no choice made)
// and the check byte.
TEST_F(CrvManageTest, FramesWithNothingChanged) {
  EXPECT_EQ(dlg_->GetWindowText(), "RV-22 1. 2. 3");
  EXPECT_EQ(dlg_->GetDlgItemText(Band(0, 1)), "310Hz");
  EXPECT_EQ(dlg_->GetDlgItemText(Cycle(1, 3)), "Off");
  EXPECT_EQ(dlg_->ComboGetCount(Cycle(1, 3)), 10);
  EXPECT_FALSE(dlg_->Combo(Band(1, 9))->isEditable());
  EXPECT_FALSE(dlg_->IsItemVisible(IDCANCEL));
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_RADIO_HEARING_RIGHT));
  for (int id : {int(C::IDC_BTN_BANDS_LEFT), int(C::IDC_BTN_BANDS_RIGHT), int(C::IDC_BTN_CYCLE_LEFT),
                 int(C::IDC_BTN_CYCLE_RIGHT)})
    Click(id);
  ASSERT_EQ(recorder_.frames.size(), 4u);
  EXPECT_EQ(recorder_.frames[0], (Frame{0xA5, 0x50, 0x00, 0x00, 0x00, 0x00, 0x00, 0xE3}));
  EXPECT_EQ(recorder_.frames[1], WithCheck({0xA5, 0x51, 0, 0, 0, 0, 0}));
  EXPECT_EQ(recorder_.frames[2], (Frame{0xA5, 0x52, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF2}));
  EXPECT_EQ(recorder_.frames[3], WithCheck({0xA5, 0x53, 0, 0, 0, 0, 0}));
}

// Left-ear choices appear only in the 0x50 and 0x52 frames and right-ear ones only in 0x51 and
// 0x53; cycle k's index lands in byte k + 1, so left cycle 1 at 9 gives byte 2 = 9 and right cycle
// 2 at 3 gives byte 3 = 3.
TEST_F(CrvManageTest, ChoicesOfEachEarReachOnlyItsFrames) {
  for (int b = 1; b <= 4; ++b) Choose(Band(0, b), b);
  Choose(Band(0, 9), 4);
  Choose(Band(1, 1), 4);
  Choose(Band(1, 2), 4);
  Choose(Cycle(0, 1), 9);
  Choose(Cycle(1, 2), 3);
  Click(C::IDC_BTN_BANDS_LEFT);
  Click(C::IDC_BTN_BANDS_RIGHT);
  Click(C::IDC_BTN_CYCLE_LEFT);
  Click(C::IDC_BTN_CYCLE_RIGHT);
  ASSERT_EQ(recorder_.frames.size(), 4u);
  EXPECT_EQ(recorder_.frames[0], (Frame{0xA5, 0x50, 0x24, 0x68, 0x00, 0x00, 0x80, 0x54}));
  EXPECT_EQ(recorder_.frames[1], WithCheck({0xA5, 0x51, 0x88, 0, 0, 0, 0}));
  EXPECT_EQ(recorder_.frames[2], WithCheck({0xA5, 0x52, 9, 0, 0, 0, 0}));
  EXPECT_EQ(recorder_.frames[3], WithCheck({0xA5, 0x53, 0, 3, 0, 0, 0}));
}

// Clicking a left radio also checks its right counterpart and unchecks the others, and both cycle
// frames carry the shared priority in byte 5: 1 for tinnitus, 0 for hearing.
TEST_F(CrvManageTest, OnePriorityServesBothEars) {
  Click(C::IDC_RADIO_TINNITUS_LEFT);
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_TINNITUS_RIGHT));
  EXPECT_FALSE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_HEARING_RIGHT));
  EXPECT_FALSE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_HEARING_LEFT));
  Click(C::IDC_BTN_CYCLE_LEFT);
  Click(C::IDC_BTN_CYCLE_RIGHT);
  ASSERT_EQ(recorder_.frames.size(), 2u);
  EXPECT_EQ(recorder_.frames[0][5], 1);
  EXPECT_EQ(recorder_.frames[1][5], 1);
  Click(C::IDC_RADIO_HEARING_LEFT);
  EXPECT_TRUE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_HEARING_RIGHT));
  EXPECT_FALSE(dlg_->IsDlgButtonChecked(C::IDC_RADIO_TINNITUS_RIGHT));
  Click(C::IDC_BTN_CYCLE_RIGHT);
  EXPECT_EQ(recorder_.frames.back()[5], 0);
}

// Each one-second advance is one tick of the link watch: a receive-check error greys the send
// buttons until a later tick finds it cleared, a failed write records no frame, and a lost device
// greys them and stops the timer.
TEST_F(CrvManageTest, LinkWatchAndFailedWrites) {
  g_bRxCheckError = 1;
  clock_->Advance(1000);
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_BTN_BANDS_LEFT));
  g_bRxCheckError = 0;
  clock_->Advance(1000);
  EXPECT_TRUE(dlg_->IsItemEnabled(C::IDC_BTN_CYCLE_RIGHT));
  g_bTxError = 1;
  Click(C::IDC_BTN_BANDS_LEFT);
  Click(C::IDC_BTN_CYCLE_RIGHT);
  EXPECT_TRUE(recorder_.frames.empty());
  g_bDeviceSeen = 0;
  clock_->Advance(1000);
  EXPECT_FALSE(dlg_->IsItemEnabled(C::IDC_BTN_CYCLE_RIGHT));
  EXPECT_FALSE(dlg_->IsTimerRunning(C::kTimerLinkWatch));
}

// Answering No keeps the dialog open and sends nothing; Yes sends the same return-to-audiometer
// frame twice, closes, and sets the mode, receive length, seed selection and flags back for the
// audiometer screen.
TEST_F(CrvManageTest, ClosingReturnsToTheAudiometerModeAndItsReceiveSeed) {
  boxes_.Push(IDNO);
  dlg_->SendClose();
  ASSERT_TRUE(dlg_->IsOpen());
  boxes_.Push(IDYES);
  dlg_->SendClose();
  EXPECT_FALSE(dlg_->IsOpen());
  ASSERT_EQ(recorder_.frames.size(), 2u);
  EXPECT_EQ(recorder_.frames[0], WithCheck({0xA5, 0x12, 0xAA, 0x01, 0, 0, 0}));
  EXPECT_EQ(recorder_.frames[1], recorder_.frames[0]);
  EXPECT_EQ(g_nDeviceMode, kModeSixBand);
  EXPECT_EQ(g_nRxFrameLen, 6);
  EXPECT_EQ(g_bModeConfirmed, 0);
  EXPECT_EQ(g_nCheckSeedSel, 0);
  EXPECT_EQ(g_bButtonsDirty, 1);
  EXPECT_EQ(g_bTestDialogOpen, 0);
}

// Every caption and every combo item fits its control, each combo shows its choice, and the
// right ear's priority buttons are greyed while the left's are not.
TEST_F(CrvManageTest, GrabShowsEveryCaptionInFullAndTheChoices) {
  Choose(Band(0, 5), 2);
  Choose(Cycle(1, 1), 4);
  Click(C::IDC_RADIO_TINNITUS_LEFT);
  const QImage shown = GrabShot(*dlg_, "crv_manage.png");
  EXPECT_EQ(ClippedCaptions(*dlg_).join(QLatin1Char('\n')).toStdString(), "");
  for (int ear = 0; ear < 2; ++ear) {
    for (int b = 1; b <= kManagerBands; ++b) EXPECT_GT(DistinctColours(shown, dlg_->ItemRect(Band(ear, b))), 2);
    for (int k = 1; k <= kManagerCycles; ++k) EXPECT_GT(DistinctColours(shown, dlg_->ItemRect(Cycle(ear, k))), 2);
  }
  EXPECT_EQ(dlg_->Combo(Band(0, 5))->currentIndex(), 2);
  // The greyed radio buttons' captions are drawn lighter than the live ones'.
  const auto darkest = [&](int id) {
    // Scans only the right two-thirds of the control, past the radio circle, so the darkest grey
    // measured is that of the caption text.
    int v = 255;
    const QRect r = dlg_->ItemRect(id);
    for (int y = r.top(); y <= r.bottom(); ++y)
      for (int x = r.left() + r.width() / 3; x <= r.right(); ++x) v = std::min(v, qGray(shown.pixel(x, y)));
    return v;
  };
  EXPECT_LT(darkest(C::IDC_RADIO_HEARING_LEFT) + 40, darkest(C::IDC_RADIO_HEARING_RIGHT));
}

// The wheel changes a band or cycle list, and so what the next send carries, only while that
// list has the keyboard focus.
TEST_F(CrvManageTest, TheWheelChangesOnlyTheFocusedList) {
  // Keyboard focus, which the wheel cases depend on, only reaches the dialog's controls once its
  // window is active.
  ASSERT_TRUE(ActivateWindow(dlg_.get()));
  const auto sendAll = [&] {
    recorder_.frames.clear();
    for (int id : {int(C::IDC_BTN_BANDS_LEFT), int(C::IDC_BTN_BANDS_RIGHT), int(C::IDC_BTN_CYCLE_LEFT),
                   int(C::IDC_BTN_CYCLE_RIGHT)})
      Click(id);
    return recorder_.frames;
  };
  struct Case {
    const char *what;
    int over, focus, notches;
    bool takes;
  } const cases[] = {
      {"band list, focus on Band Send", Band(0, 1), C::IDC_BTN_BANDS_LEFT, -2, false},
      {"cycle list, focus on a band list", Cycle(1, 3), Band(0, 1), -3, false},
      {"band list, focus on the other ear's", Band(0, 2), Band(1, 2), -1, false},
      {"focused cycle list", Cycle(1, 3), Cycle(1, 3), -1, true},
      {"focused band list", Band(0, 1), Band(0, 1), -2, true},
  };
  // Each case records the lists' states and the frames the four sends produce, puts focus back,
  // turns the wheel, and expects both to change only when the list under the wheel holds the
  // focus.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    dlg_->SetFocusItem(c.focus);
    ASSERT_TRUE(dlg_->GetDlgItem(c.focus)->hasFocus());
    const QStringList lists = ListStates(dlg_.get());
    const auto frames = sendAll();
    dlg_->SetFocusItem(c.focus);  // the clicks took it
    recorder_.frames.clear();
    WheelOver(dlg_->GetDlgItem(c.over), c.notches);
    EXPECT_TRUE(recorder_.frames.empty()) << "a choice is sent only by the send buttons";
    EXPECT_EQ(ListStates(dlg_.get()) != lists, c.takes);
    EXPECT_EQ(sendAll() != frames, c.takes);
  }
}

}  // namespace
