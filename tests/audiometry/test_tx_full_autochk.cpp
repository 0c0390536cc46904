// The octave check opened from the 72-band window, as the operator runs it: the frames of
// opening, the alternation that unlocks the answers, the answer panel, VOL WEIGHT, the twelve
// answers written to the band tables, the single-band and manual modes, closing early and a
// lost device. Frames are taken at the frame writer, time on the virtual clock.
#include "audiometry/tx_full_autochk.h"
#include "audiometry/tx_full_chk.h"
#include "link/frame.h"
#include "shared/globals.h"
#include "support/frame_recorder.h"
#include "support/process_state.h"
#include "support/test_frames.h"
#include "support/window_shot.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Frame = std::vector<uint8_t>;
using test_frames::Tone;
using test_frames::Signal;
using test_frames::Mode;
using C = CTX_FULL_AUTOCHK;
using F = CTX_FULL_CHK;


class OctaveCheckTest : public ::testing::Test {
 protected:
  // Opens the 72-band window with a device seen and edition Rudovu, then spends 1000 ms so its
  // link watch wakes the controls. The octave check is reached through that window.
  void SetUp() override {
    ResetProcessState();
    g_bDeviceSeen = 1;
    g_nDeviceEdition = kEditionRudovu;
    full_ = std::make_unique<F>();
    ASSERT_TRUE(full_->Open());
    clock_->Advance(1000);  // the 72-band window's link watch wakes its controls
    rec_.frames.clear();
  }
  // The check closes before the window that owns it. SetModified(false) keeps the window's close
  // from prompting, and the two TDA globals that openings set are put back to 0.
  void TearDown() override {
    if (check().IsOpen()) check().SendClose();
    if (full_->IsOpen()) {
      full_->SetModified(false);
      full_->SendClose();
    }
    full_.reset();
    g_tdaSingleBand = 0;
    g_tdaFromBandTest = 0;
  }

  CTX_FULL_AUTOCHK &check() { return full_->OctaveCheck(); }
  // What the T D A button does, without the nested loop of its modal opening.
  void OpenCheck() {
    full_->BeginOctaveCheck();
    ASSERT_TRUE(check().Open());
  }
  // Selects the row through the 72-band window: octave radio, then the ear.
  void Select(int ear, int octave) {
    full_->Button(F::OctaveRadioId(octave))->click();
    if (ear == 1) full_->Button(F::IDC_RADIO_RIGHT)->click();
    rec_.frames.clear();
  }
  void Click(int id) { check().Button(id)->click(); }
  // Codes 1 and 2 belong to SAME and 3 to 5 to DIFFERENT. The answer ids follow IDC_BTN_A1 in
  // order, so code 3 clicks A1 + 2.
  void Answer(int code) {
    Click(code <= 2 ? C::IDC_BTN_SAME : C::IDC_BTN_DIFFERENT);
    Click(C::IDC_BTN_A1 + code - 1);
  }
  void ChooseWeight(int sel) {
    QComboBox *combo = check().Combo(C::IDC_COMBO_VOL_WEIGHT);
    // setCurrentIndex does not emit activated, which Qt emits only for a user's choice, so the
    // signal is emitted by hand.
    combo->setCurrentIndex(sel);
    emit combo->activated(sel);
  }

  ScopedVirtualClock clock_;
  RecordingFrameWriter rec_;
  std::unique_ptr<F> full_;
};

TEST_F(OctaveCheckTest, OpensOnTheFirstSemitoneWithSignalOneAndLockedAnswers) {
  OpenCheck();
  // Opening sends the mode frame with 1, the tone frame of the left ear's first semitone (code
  // 0x10), then signal (1).
  ASSERT_EQ(rec_.frames.size(), 3u);
  EXPECT_EQ(rec_.frames[0], Mode(1));
  EXPECT_EQ(rec_.frames[1], (Frame{0xA5, 0xA3, 0x10, 0x05, 0x00, 0x00, 0x01, 0x63}));
  EXPECT_EQ(rec_.frames[2], Signal(0));
  EXPECT_EQ(g_tdaFromBandTest, 1);
  EXPECT_EQ(check().GetWindowText(), g_strTitlePrefix + g_strTitleSuffix + " TDA Check");
  EXPECT_EQ(check().GetDlgItemText(C::IDC_STATIC_BAND), " 260Hz");
  EXPECT_EQ(check().GetDlgItemText(C::IDC_STATIC_SIGNAL1), "(1)");
  EXPECT_EQ(check().GetDlgItemText(C::IDC_STATIC_SIGNAL2), "");
  EXPECT_TRUE(check().Locked());
  EXPECT_TRUE(check().IsItemVisible(C::IDC_BTN_SAME));
  EXPECT_TRUE(check().IsItemVisible(C::IDC_BTN_DIFFERENT));
  for (int id = C::IDC_BTN_A1; id <= C::IDC_BTN_B3; ++id) EXPECT_FALSE(check().IsItemVisible(id)) << id;
  EXPECT_FALSE(check().IsItemVisible(C::IDC_RADIO_SIGNAL1)) << "the signal radios are for the manual mode";
  for (int k = 0; k < kBandSemitones; ++k) EXPECT_TRUE(check().IsItemVisible(C::IDC_ICON_CELL0 + k));
  EXPECT_EQ(full_->GetDlgItemText(F::IDC_STATIC_TONE), "OFF");
}

TEST_F(OctaveCheckTest, AnswersWaitForTheFirstSwitchAndEverySwitchUnlocks) {
  OpenCheck();
  rec_.frames.clear();
  // Before the first switch the answers are locked: SAME changes nothing, the hidden A1 records
  // nothing and no frame goes out.
  Click(C::IDC_BTN_SAME);
  EXPECT_TRUE(check().IsItemVisible(C::IDC_BTN_SAME)) << "A does nothing while locked";
  Click(C::IDC_BTN_A1);  // hidden, and locked
  EXPECT_EQ(check().Answer(0), 0);
  EXPECT_TRUE(rec_.frames.empty());

  // The period is 1650 ms: at 1649 the answers are still locked; at 1650 the switch sends signal
  // (2) alone and unlocks them. Switching back keeps them unlocked.
  clock_->Advance(1649);
  EXPECT_TRUE(check().Locked());
  clock_->Advance(1);
  EXPECT_EQ(rec_.frames, std::vector<Frame>{Signal(1)}) << "only the signal changes; the band keeps playing";
  EXPECT_FALSE(check().Locked());
  EXPECT_EQ(check().GetDlgItemText(C::IDC_STATIC_SIGNAL1), "");
  EXPECT_EQ(check().GetDlgItemText(C::IDC_STATIC_SIGNAL2), "(2)");
  clock_->Advance(1650);
  EXPECT_EQ(rec_.frames.back(), Signal(0));
  EXPECT_FALSE(check().Locked());

  // DIFFERENT hides SAME and the first answer, and shows the answers of codes 3 to 5 with their
  // label and icon.
  Click(C::IDC_BTN_DIFFERENT);
  EXPECT_FALSE(check().IsItemVisible(C::IDC_BTN_SAME));
  EXPECT_FALSE(check().IsItemVisible(C::IDC_BTN_A1));
  for (int id : {C::IDC_BTN_A1 + 2, C::IDC_BTN_A1 + 3, int(C::IDC_BTN_B3), int(C::IDC_STATIC_DIFFERENT),
                 int(C::IDC_ICON_B3)})
    EXPECT_TRUE(check().IsItemVisible(id)) << id;
  EXPECT_FALSE(check().IsItemVisible(C::IDC_STATIC_SAME));
}

TEST_F(OctaveCheckTest, AnAnswerSilencesRecordsAndMovesToTheNextSemitone) {
  Select(1, 2);  // right ear, third octave: row 9, code 0x30
  g_bandLevel[BandIndexOfRow(9, 0)] = 40;
  g_bandLevel[BandIndexOfRow(9, 1)] = 44;
  OpenCheck();
  clock_->Advance(1650);
  rec_.frames.clear();
  clock_->ClearSleeps();
  // Answer 3 on semitone 0 sends tone off at its level 40, then signal (1), then tone on for
  // semitone 1 (0x31) at 44, with a 10 ms pause before each of the last two.
  Answer(3);
  EXPECT_EQ(rec_.frames, (std::vector<Frame>{Tone(1, 0x30, 40, false), Signal(0), Tone(1, 0x31, 44, true)}));
  EXPECT_EQ(clock_->Sleeps(), (std::vector<int>{10, 10}));
  // The answer stays in the check: cell 0 holds 3, and the cell moves to 1 (1,110 Hz). The answers
  // lock again and the panel returns to SAME and DIFFERENT.
  EXPECT_EQ(check().Answer(0), 3);
  EXPECT_EQ(check().CellIconClass(0), 3);
  EXPECT_EQ(check().Cell(), 1);
  EXPECT_TRUE(check().Locked());
  EXPECT_EQ(check().GetDlgItemText(C::IDC_STATIC_BAND), " 1,110Hz");
  EXPECT_TRUE(check().IsItemVisible(C::IDC_BTN_SAME));
  EXPECT_FALSE(check().IsItemVisible(C::IDC_BTN_A1 + 2));
  EXPECT_EQ(g_bandMark[BandIndexOfRow(9, 0)], 0) << "nothing reaches the tables before the twelfth answer";
  EXPECT_FALSE(full_->Modified());

  // The restarted alternation unlocks again after a full period.
  rec_.frames.clear();
  // The answer restarted the alternation, so the next switch comes a full 1650 ms later.
  clock_->Advance(1649);
  EXPECT_TRUE(rec_.frames.empty());
  clock_->Advance(1);
  EXPECT_EQ(rec_.frames, std::vector<Frame>{Signal(1)});
}

TEST_F(OctaveCheckTest, VolWeightIsAddedToTheClampedLevelAndCappedAt97) {
  struct Case {
    int32_t stored;
    int sel;
    uint8_t sent;
  } cases[] = {{95, 3, 97}, {90, 3, 96}, {5, 4, 13}, {-1, 3, 6}, {200, 0, 97}, {-1, 0, 0}};
  // The stored level is raised to 0 if below it, the weight is added, and the sum is capped at 97.
  // Selection 3 adds 6, 4 adds 8 and 0 adds nothing. So 90 gives 96, 95 gives 97, -1 gives 6, 5
  // gives 13 and 200 gives 97.
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.stored << " sel " << c.sel);
    g_bandLevel[0] = c.stored;
    OpenCheck();
    rec_.frames.clear();
    ChooseWeight(c.sel);
    EXPECT_EQ(rec_.frames, std::vector<Frame>{Tone(0, 0x10, c.sent, true)});
    check().SendClose();
    rec_.frames.clear();
  }
}

TEST_F(OctaveCheckTest, TheTwelfthAnswerWritesTheRowAndClosesTheCheck) {
  Select(0, 4);  // left ear, fifth octave: row 4
  // Every mark starts at 2 so that rows the check must leave alone can be told from the row it
  // writes.
  for (int i = 0; i < kBandTableSize; ++i) g_bandMark[static_cast<size_t>(i)] = 2;
  OpenCheck();
  const uint8_t answers[kBandSemitones] = {1, 2, 3, 4, 5, 5, 4, 3, 2, 1, 1, 5};
  for (int k = 0; k < kBandSemitones; ++k) {
    SCOPED_TRACE(k);
    clock_->Advance(1650);
    ASSERT_TRUE(check().IsOpen());
    Answer(answers[k]);
  }
  EXPECT_FALSE(check().IsOpen());
  // Only row 4, band indexes 48 to 59, takes the answers, in semitone order; every other band
  // keeps 2.
  for (int i = 0; i < kBandTableSize; ++i)
    EXPECT_EQ(g_bandMark[static_cast<size_t>(i)], i / 12 == 4 ? answers[i % 12] : 2) << i;
  EXPECT_TRUE(full_->Modified());
  EXPECT_EQ(g_modeFlag, 0);
  // Closing: tone off, 100 ms, signal (1), 100 ms, then the 72-band window's mode frame.
  ASSERT_GE(rec_.frames.size(), 3u);
  const size_t n = rec_.frames.size();
  // The last answer turns off the last semitone, 0x50 + 11 = 0x5B. The 72-band window then sends
  // its mode frame with 0.
  EXPECT_EQ(rec_.frames[n - 3], Tone(0, 0x5B, 5, false));
  EXPECT_EQ(rec_.frames[n - 2], Signal(0));
  EXPECT_EQ(rec_.frames[n - 1], Mode(0));
  // The band buttons show the new classes.
  EXPECT_FALSE(full_->Button(F::BandButtonId(0))->icon().isNull());
}

// Closing early keeps nothing of the octave, and the 72-band results stay as they were.
TEST_F(OctaveCheckTest, ClosingEarlyStoresNothingAndLeavesTheResultsUnmodified) {
  OpenCheck();
  for (int k = 0; k < 5; ++k) {
    clock_->Advance(1650);
    Answer(4);
  }
  rec_.frames.clear();
  clock_->ClearSleeps();
  // Five answers moved the cell to 5, so closing turns off 0x10 + 5 = 0x15. There are 100 ms
  // before signal (1) and 100 ms again before the mode frame.
  check().SendClose();
  EXPECT_FALSE(check().IsOpen());
  for (int k = 0; k < kBandSemitones; ++k) EXPECT_EQ(g_bandMark[static_cast<size_t>(k)], 0);
  EXPECT_FALSE(full_->Modified());
  EXPECT_EQ(rec_.frames, (std::vector<Frame>{Tone(0, 0x15, 5, false), Signal(0), Mode(0)}));
  EXPECT_EQ(clock_->Sleeps(), (std::vector<int>{100, 100}));
}

TEST_F(OctaveCheckTest, SingleBandModeAsksForTheSelectedBandAndStoresOnClosing) {
  Select(1, 0);
  full_->Button(F::BandButtonId(7))->click();
  // With band 7 selected and the frequency-unit box ticked, the check asks for that band alone:
  // right ear row 7, semitone 7, code 0x17 at its stored 33.
  full_->CheckDlgButton(F::IDC_CHECK_FREQ_UNIT, true);
  g_bandLevel[BandIndexOfRow(7, 7)] = 33;
  rec_.frames.clear();
  OpenCheck();
  EXPECT_EQ(g_tdaSingleBand, 1);
  EXPECT_EQ(check().Cell(), 7);
  EXPECT_EQ(rec_.frames[1], Tone(1, 0x17, 33, true));
  // The twelve cells are hidden in this mode, and a single answer closes the check, storing the
  // answer for that band only.
  for (int k = 0; k < kBandSemitones; ++k) EXPECT_FALSE(check().IsItemVisible(C::IDC_ICON_CELL0 + k));
  clock_->Advance(1650);
  Answer(5);
  EXPECT_FALSE(check().IsOpen()) << "one answer closes the single-band check";
  EXPECT_EQ(g_bandMark[BandIndexOfRow(7, 7)], 5);
  EXPECT_EQ(g_bandMark[BandIndexOfRow(7, 6)], 0);
  EXPECT_TRUE(full_->Modified());
}

TEST_F(OctaveCheckTest, ManualModeSwitchesSignalsWithTheRadios) {
  OpenCheck();
  check().SendClose();
  g_tdaFromBandTest = 0;  // as if opened from elsewhere
  ASSERT_TRUE(check().Open());
  EXPECT_TRUE(check().IsItemVisible(C::IDC_RADIO_SIGNAL1));
  // Opened other than from the band test, the check shows the signal radios and runs no
  // alternation. The radios switch the signal and unlock the answers.
  EXPECT_FALSE(check().IsTimerRunning(C::kTimerAlternate));
  rec_.frames.clear();
  Click(C::IDC_RADIO_SIGNAL2);
  EXPECT_EQ(rec_.frames, std::vector<Frame>{Signal(1)});
  EXPECT_FALSE(check().Locked());
  Click(C::IDC_RADIO_SIGNAL1);
  EXPECT_EQ(rec_.frames.back(), Signal(0));
  Answer(1);
  EXPECT_TRUE(check().IsDlgButtonChecked(C::IDC_RADIO_SIGNAL1));
  EXPECT_TRUE(check().Locked());
}

TEST_F(OctaveCheckTest, LostDeviceDisablesTheAnswersAndStopsTheAlternation) {
  OpenCheck();
  clock_->Advance(1650);
  // The device is dropped after the first switch. The next link-watch pass, 1000 ms later,
  // disables the answers, and the alternation sends nothing more.
  g_bDeviceSeen = 0;
  clock_->Advance(1000);
  EXPECT_FALSE(check().IsItemEnabled(C::IDC_BTN_SAME));
  EXPECT_FALSE(check().IsItemEnabled(C::IDC_BTN_DIFFERENT));
  EXPECT_FALSE(check().IsItemEnabled(C::IDC_BTN_A1));
  rec_.frames.clear();
  clock_->Advance(10000);
  EXPECT_TRUE(rec_.frames.empty());
  EXPECT_TRUE(check().IsOpen()) << "the operator closes it";
}

TEST_F(OctaveCheckTest, TdaButtonOpensTheCheckModally) {
  bool sawOpen = false;
  // The single-shot runs inside the modal loop of the TDA click, so it sees the check open and
  // closes it, which lets click() return.
  QTimer::singleShot(0, full_.get(), [&] {
    sawOpen = check().IsOpen();
    check().SendClose();
  });
  full_->Button(F::IDC_BTN_TDA)->click();  // returns when the check has closed
  EXPECT_TRUE(sawOpen);
  EXPECT_FALSE(check().IsOpen());
  EXPECT_EQ(rec_.frames.front(), Mode(1));
  EXPECT_EQ(rec_.frames.back(), Mode(0));
  EXPECT_FALSE(full_->ToneOn());
  EXPECT_EQ(full_->GetDlgItemText(F::IDC_STATIC_TONE), "OFF");
}

TEST_F(OctaveCheckTest, GrabShowsTheCellsAndTheDifferentSoundAnswers) {
  OpenCheck();
  for (int k = 0; k < 4; ++k) {
    clock_->Advance(1650);
    Answer(k + 1);
  }
  clock_->Advance(1650);
  Click(C::IDC_BTN_DIFFERENT);
  const QImage img = check().grab().toImage();
  EXPECT_EQ(img.size(), QSize(572, 577));
  // The first cell's lamp shows green.
  const QRect cell = check().ItemRect(C::IDC_ICON_CELL0);
  // Any pixel of the first cell within a loose green range counts, so the lamp need not match an
  // exact colour.
  bool green = false;
  for (int y = cell.top(); y <= cell.bottom(); ++y)
    for (int x = cell.left(); x <= cell.right(); ++x) {
      const QColor c = img.pixelColor(x, y);
      green |= c.green() > 150 && c.red() < 160 && c.blue() < 100;
    }
  EXPECT_TRUE(green);
  SaveWindowShot(check(), "octave_check.png");
  EXPECT_EQ(ClippedCaptions(check()).join(QLatin1Char('\n')).toStdString(), "");
}

}  // namespace
