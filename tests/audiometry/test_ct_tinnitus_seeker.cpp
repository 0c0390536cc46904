// The tinnitus seeker opened from the 72-band window, as the operator runs it: the
// alternation of signal (1) and (2), the Higher/Lower answer and its candidate bands, the
// pulsed candidate, the band options with their limit of two, closing and a lost device.
// Frames are taken at the frame writer, time on the virtual clock.
#include "audiometry/ct_tinnitus_seeker.h"
#include "audiometry/tx_full_chk.h"
#include "link/frame.h"
#include "shared/globals.h"
#include "support/frame_recorder.h"
#include "support/process_state.h"
#include "support/test_frames.h"
#include "support/wheel_events.h"
#include "support/window_shot.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using Frame = std::vector<uint8_t>;
using test_frames::Tone;
using test_frames::Signal;
using test_frames::Mode;
using S = CCTINNITUSSEEKER;
using F = CTX_FULL_CHK;


class SeekerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    g_bDeviceSeen = 1;
    full_ = std::make_unique<F>();
    ASSERT_TRUE(full_->Open());
    clock_->Advance(1000);
    rec_.frames.clear();
  }
  void TearDown() override {
    if (seeker().IsOpen()) seeker().SendClose();
    if (full_->IsOpen()) {
      full_->SetModified(false);
      full_->SendClose();
    }
    full_.reset();
  }

  S &seeker() { return full_->TinnitusSeeker(); }
  // Selects ear, octave and semitone in the 72-band window.
  void Select(int ear, int octave, int note) {
    full_->Button(F::OctaveRadioId(octave))->click();
    if (ear == 1) full_->Button(F::IDC_RADIO_RIGHT)->click();
    full_->Button(F::BandButtonId(note))->click();
  }
  // What the Complex Seeker button does, without the nested loop of its modal opening.
  void OpenSeeker() {
    full_->BeginTinnitusSeek();
    rec_.frames.clear();
    clock_->ClearSleeps();
    ASSERT_TRUE(seeker().Open());
  }
  // Past the first alternation tick (10 ms start, then 1650 ms), so answers are taken.
  void FirstTick() { clock_->Advance(1660); }
  void Click(int id) { seeker().Button(id)->click(); }
  void ChooseOption(int i, int sel) {
    QComboBox *combo = seeker().Combo(S::OptionListId(i));
    combo->setCurrentIndex(sel);
    emit combo->activated(sel);
  }
  std::vector<QString> ShownCaptions() {
    std::vector<QString> out;
    for (int i = 0; i < kSeekMaxCandidates; ++i)
      if (seeker().IsItemVisible(S::CandidateButtonId(i))) out.push_back(seeker().GetDlgItemText(S::CandidateButtonId(i)));
    return out;
  }

  ScopedVirtualClock clock_;
  RecordingFrameWriter rec_;
  std::unique_ptr<F> full_;
};

TEST_F(SeekerTest, OpensSilentOnTheSelectedBandAndAlternatesTheSignals) {
  Select(0, 1, 4);  // 660 Hz, left
  g_bandLevel[BandIndexOfRow(1, 4)] = 45;
  full_->BeginTinnitusSeek();
  EXPECT_EQ(rec_.frames.back(), Mode(1));
  rec_.frames.clear();
  ASSERT_TRUE(seeker().Open());
  EXPECT_EQ(seeker().GetWindowText(), g_strTitlePrefix + "COMPLEX SEEKER " + g_strTitleSuffix);
  EXPECT_EQ(seeker().size(), QSize(413, 408));
  EXPECT_EQ(rec_.frames, std::vector<Frame>{Tone(0, 0x24, 45, false)});
  EXPECT_EQ(seeker().GetDlgItemText(S::IDC_STATIC_START_HZ), "660");
  EXPECT_TRUE(seeker().GetDlgItemText(S::IDC_STATIC_PROMPT).startsWith("(2)신호가 어떻게"));
  EXPECT_TRUE(seeker().IsItemVisible(S::IDC_BTN_HIGHER));
  EXPECT_TRUE(seeker().IsItemVisible(S::IDC_BTN_LOWER));
  for (int i = 0; i < kSeekMaxCandidates; ++i) EXPECT_FALSE(seeker().IsItemVisible(S::CandidateButtonId(i)));
  EXPECT_FALSE(seeker().IsItemVisible(S::IDC_CHECK_RODADODIR));

  // Busy until the first tick: an answer now does nothing.
  clock_->Advance(10);
  Click(S::IDC_BTN_HIGHER);
  EXPECT_TRUE(seeker().Candidates().empty());
  EXPECT_EQ(rec_.frames.size(), 1u) << "the start timer sends nothing";

  rec_.frames.clear();
  clock_->ClearSleeps();
  clock_->Advance(1650);
  EXPECT_EQ(rec_.frames, (std::vector<Frame>{Tone(0, 0x24, 45, false), Signal(1), Tone(0, 0x24, 45, true)}));
  EXPECT_EQ(clock_->Sleeps(), (std::vector<int>{10, 200}));
  EXPECT_EQ(seeker().GetDlgItemText(S::IDC_STATIC_SIGNAL2), "(2)");
  EXPECT_FALSE(seeker().Busy());
  rec_.frames.clear();
  clock_->Advance(1650);
  EXPECT_EQ(rec_.frames, (std::vector<Frame>{Tone(0, 0x24, 45, false), Signal(0), Tone(0, 0x24, 45, true)}));
  EXPECT_EQ(seeker().GetDlgItemText(S::IDC_STATIC_SIGNAL1), "(1)");
  EXPECT_EQ(seeker().GetDlgItemText(S::IDC_STATIC_SIGNAL2), "");
}

TEST_F(SeekerTest, AnswersGiveTheirCandidateBands) {
  struct Case {
    int octave, note;
    bool higher;
    std::vector<QString> captions;
  } cases[] = {
      {0, 0, true, {"X1   520Hz", "X2   660Hz", "X3   780Hz", "X4   1,050Hz", "X5   1,320Hz"}},
      {5, 11, true, {"X1   15,800Hz"}},
      {2, 7, true, {"X1   2,790Hz", "X2   3,730Hz", "X3   5,590Hz"}},     // 1570 Hz: three
      {2, 6, true, {"X1   2,640Hz", "X2   3,520Hz", "X3   5,280Hz", "X4   7,040Hz", "X5   10,550Hz"}},  // 1480 Hz
      {4, 8, false, {"X1   3,320Hz", "X2   2,640Hz", "X3   2,220Hz", "X4   1,660Hz", "X5   1,320Hz"}},   // 6650 Hz
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.octave << "/" << c.note << (c.higher ? " higher" : " lower"));
    Select(0, c.octave, c.note);
    OpenSeeker();
    FirstTick();
    rec_.frames.clear();
    Click(c.higher ? S::IDC_BTN_HIGHER : S::IDC_BTN_LOWER);
    EXPECT_EQ(rec_.frames.size(), 1u);  // the tone off
    EXPECT_EQ(rec_.frames.back()[6], 0);
    EXPECT_EQ(ShownCaptions(), c.captions);
    EXPECT_EQ(seeker().GetDlgItemText(S::IDC_STATIC_PROMPT), "가상이명 예측주파수\nPhantom tinnitus prediction frequency");
    EXPECT_FALSE(seeker().IsItemVisible(S::IDC_BTN_HIGHER));
    EXPECT_FALSE(seeker().IsItemVisible(S::IDC_BTN_LOWER));
    seeker().SendClose();
  }
}

// The seventh octave exists in the tables though the window never selects it; the seeker
// copes with a start there.
TEST_F(SeekerTest, StartOnTheSeventhOctaveAndTheRightEar) {
  Select(1, 0, 0);
  g_bandRow = 13;  // right ear, seventh octave
  g_bandNote = 0;
  g_bandLevel[BandIndexOfRow(13, 0)] = 20;
  OpenSeeker();
  EXPECT_EQ(rec_.frames, std::vector<Frame>{Tone(1, 0x70, 20, false)});
  EXPECT_EQ(seeker().StartHz(), 16740);
  FirstTick();
  Click(S::IDC_BTN_LOWER);
  EXPECT_EQ(ShownCaptions(), (std::vector<QString>{"X1   8,370Hz", "X2   6,650Hz", "X3   5,590Hz", "X4   4,190Hz",
                                                   "X5   3,320Hz"}));
  // The candidates are the right ear's bands: X1 is row 12, semitone 0.
  g_bandLevel[BandIndexOfRow(12, 0)] = 61;
  rec_.frames.clear();
  Click(S::CandidateButtonId(0));
  EXPECT_EQ(rec_.frames, std::vector<Frame>{Tone(1, 0x60, 61, false)});
}

TEST_F(SeekerTest, CandidatePulsesOffThenOnEvery1650Ms) {
  Select(0, 0, 0);
  g_bandLevel[BandIndexOfRow(1, 4)] = 38;  // X2, 660 Hz
  OpenSeeker();
  FirstTick();
  Click(S::IDC_BTN_HIGHER);
  rec_.frames.clear();
  Click(S::CandidateButtonId(1));
  EXPECT_TRUE(seeker().Busy());
  EXPECT_EQ(rec_.frames, std::vector<Frame>{Tone(0, 0x24, 38, false)});
  Click(S::CandidateButtonId(2));  // busy: ignored
  EXPECT_EQ(seeker().SeekNote(), 4);

  rec_.frames.clear();
  clock_->Advance(1650);
  EXPECT_EQ(rec_.frames, std::vector<Frame>{Tone(0, 0x24, 38, false)});
  EXPECT_EQ(seeker().GetDlgItemText(S::IDC_STATIC_SIGNAL2), "OFF");
  clock_->Advance(1650);
  EXPECT_EQ(rec_.frames.back(), Tone(0, 0x24, 38, true));
  EXPECT_EQ(seeker().GetDlgItemText(S::IDC_STATIC_SIGNAL1), "ON");
  EXPECT_EQ(seeker().GetDlgItemText(S::IDC_STATIC_SIGNAL2), "");
  EXPECT_FALSE(seeker().IsTimerRunning(S::kTimerAlternate)) << "the answer ended the alternation";
}

TEST_F(SeekerTest, AtMostTwoOptionsAndEachChangeMarksTheResults) {
  Select(1, 0, 0);  // right ear, 260 Hz
  g_bandFreqOpt[5] = 2;  // left ear: untouched by the right ear's seeker
  OpenSeeker();
  FirstTick();
  Click(S::IDC_BTN_HIGHER);
  EXPECT_FALSE(full_->Modified());
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(seeker().IsItemEnabled(S::OptionListId(i))) << i;

  ChooseOption(0, 1);  // 520 Hz Wide
  EXPECT_EQ(g_bandFreqOpt[BandIndexOfRow(8, 0)], 1);
  EXPECT_TRUE(full_->Modified());
  ChooseOption(3, 3);  // 1050 Hz Narrow
  EXPECT_EQ(g_bandFreqOpt[BandIndexOfRow(9, 0)], 3);
  for (int i : {1, 2, 4}) EXPECT_FALSE(seeker().IsItemEnabled(S::OptionListId(i))) << i;
  for (int i : {0, 3}) EXPECT_TRUE(seeker().IsItemEnabled(S::OptionListId(i))) << i;

  ChooseOption(0, 0);  // back to Disable frees a place
  EXPECT_EQ(g_bandFreqOpt[BandIndexOfRow(8, 0)], 0);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(seeker().IsItemEnabled(S::OptionListId(i))) << i;
  EXPECT_EQ(g_bandFreqOpt[5], 2);

  // Closing hands back the counts of both ears and refreshes the 72-band lists.
  seeker().SendClose();
  EXPECT_EQ(g_freqOptCountRight, 1);
  EXPECT_EQ(g_freqOptCountLeft, 1);
  EXPECT_EQ(full_->ComboGetCurSel(F::OptionListId(0)), 0);
}

// A level from a file outside 0..103 is clamped before the weight: -1 is never sent as 0xFF.
TEST_F(SeekerTest, VolWeightGoesOnTheClampedLevel) {
  Select(0, 0, 2);
  OpenSeeker();
  struct Case {
    int32_t stored;
    int sel;
    uint8_t sent;
  } cases[] = {{-1, 3, 6}, {-1, 0, 0}, {95, 3, 97}, {90, 3, 96}, {250, 1, 97}};
  QComboBox *weight = seeker().Combo(S::IDC_COMBO_VOL_WEIGHT);
  for (const Case &c : cases) {
    g_bandLevel[2] = c.stored;
    rec_.frames.clear();
    weight->setCurrentIndex(c.sel);
    emit weight->activated(c.sel);
    EXPECT_EQ(rec_.frames, std::vector<Frame>{Tone(0, 0x12, c.sent, true)}) << c.stored << " sel " << c.sel;
  }
}

// Closed before any candidate was shown, the counts still come from the table.
TEST_F(SeekerTest, ClosingEarlyRecountsBothEarsAndSilencesTheBand) {
  Select(0, 2, 3);
  OpenSeeker();
  g_bandFreqOpt[BandIndexOfRow(9, 1)] = 1;   // options another screen left in the right ear
  g_bandFreqOpt[BandIndexOfRow(10, 2)] = 2;
  g_freqOptCountRight = 0;
  rec_.frames.clear();
  clock_->ClearSleeps();
  seeker().SendClose();
  EXPECT_EQ(rec_.frames, (std::vector<Frame>{Tone(0, 0x33, 5, false), Signal(0)}));
  EXPECT_EQ(clock_->Sleeps(), std::vector<int>{10});
  EXPECT_EQ(g_freqOptCountLeft, 0);
  EXPECT_EQ(g_freqOptCountRight, 2);
  EXPECT_EQ(g_modeFlag, 1) << "the seeker leaves the mode flag to the 72-band window";
}

TEST_F(SeekerTest, LostDeviceOrClosingStopsThePulse) {
  Select(0, 0, 0);
  OpenSeeker();
  FirstTick();
  Click(S::IDC_BTN_HIGHER);
  Click(S::CandidateButtonId(0));
  g_bDeviceSeen = 0;
  clock_->Advance(1000);
  for (int id : {int(S::IDC_BTN_HIGHER), S::CandidateButtonId(0), S::OptionListId(0)})
    EXPECT_FALSE(seeker().IsItemEnabled(id)) << id;
  for (int t : {int(S::kTimerLinkWatch), int(S::kTimerAlternate), int(S::kTimerStart), int(S::kTimerPulse)})
    EXPECT_FALSE(seeker().IsTimerRunning(t)) << t;
  rec_.frames.clear();
  clock_->Advance(10000);
  EXPECT_TRUE(rec_.frames.empty()) << "no band goes on pulsing";

  g_bDeviceSeen = 1;
  seeker().SendClose();
  OpenSeeker();
  FirstTick();
  Click(S::IDC_BTN_HIGHER);
  Click(S::CandidateButtonId(0));
  seeker().SendClose();
  rec_.frames.clear();
  clock_->Advance(10000);
  EXPECT_TRUE(rec_.frames.empty());
}

TEST_F(SeekerTest, ComplexSeekerButtonClearsTheEarsOptionsAndOpensTheSeeker) {
  Select(0, 0, 0);
  g_bandFreqOpt[3] = 1;
  g_bandFreqOpt[40] = 2;
  g_bandFreqOpt[100] = 3;  // right ear stays
  g_freqOptCountLeft = 2;
  bool sawOpen = false;
  QTimer::singleShot(0, full_.get(), [&] {
    sawOpen = seeker().IsOpen();
    seeker().SendClose();
  });
  rec_.frames.clear();
  full_->Button(F::IDC_BTN_SEEKER)->click();
  EXPECT_TRUE(sawOpen);
  EXPECT_EQ(g_bandFreqOpt[3], 0);
  EXPECT_EQ(g_bandFreqOpt[40], 0);
  EXPECT_EQ(g_bandFreqOpt[100], 3);
  EXPECT_EQ(g_freqOptCountLeft, 0);
  EXPECT_EQ(g_freqOptCountRight, 1);
  EXPECT_EQ(rec_.frames.front(), Mode(1));
  EXPECT_TRUE(full_->Modified()) << "clearing options changes the results";
  EXPECT_FALSE(full_->ToneOn());
}

// Signal (1) shows in blue in its own box and (2) in red in the other, never swapped; the answer
// buttons and then the candidates show their captions in full.
TEST_F(SeekerTest, GrabShowsEachSignalInItsBoxAndTheCandidatesInFull) {
  Select(0, 0, 0);
  OpenSeeker();
  FirstTick();  // (2) is playing
  const auto near = [](const QColor &want) {
    return [want](const QColor &c) {
      return std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 60;
    };
  };
  const auto blue = near(QColor(0, 80, 192)), red = near(QColor(220, 60, 50));
  const QRect box1 = seeker().ItemRect(S::IDC_STATIC_SIGNAL1), box2 = seeker().ItemRect(S::IDC_STATIC_SIGNAL2);
  const QImage second = GrabShot(seeker(), "tinnitus_seeker_start.png");
  EXPECT_GT(CountPixels(second, box2, red), 40);
  EXPECT_EQ(CountPixels(second, box1, red) + CountPixels(second, box1, blue), 0);
  clock_->Advance(1650);  // (1) is playing
  const QImage first = GrabShot(seeker(), "tinnitus_seeker_signal1.png");
  EXPECT_GT(CountPixels(first, box1, blue), 40);
  EXPECT_EQ(CountPixels(first, box2, red) + CountPixels(first, box2, blue), 0);

  EXPECT_EQ(ClippedCaptions(seeker()).join(QLatin1Char('\n')).toStdString(), "");

  Click(S::IDC_BTN_HIGHER);
  ChooseOption(1, 2);
  Click(S::CandidateButtonId(1));
  clock_->Advance(3300);
  const QImage candidates = GrabShot(seeker(), "tinnitus_seeker.png");
  int shown = 0;
  for (int i = 0; i < kSeekMaxCandidates; ++i) {
    if (!seeker().IsItemVisible(S::CandidateButtonId(i))) continue;
    ++shown;
    EXPECT_GT(DistinctColours(candidates, seeker().ItemRect(S::CandidateButtonId(i))), 3) << i;
    EXPECT_GT(DistinctColours(candidates, seeker().ItemRect(S::OptionListId(i))), 3) << i;
  }
  EXPECT_GE(shown, 3);
  EXPECT_EQ(ClippedCaptions(seeker()).join(QLatin1Char('\n')).toStdString(), "");
}

// The closed field of an option list shows its option as the open list shows its items:
// "Disable" black and the others RGB(255, 50, 50), on white; while the list has the focus,
// "Disable" white on black and the others white on RGB(255, 90, 50).
TEST_F(SeekerTest, OptionListsClosedFieldIsDrawnAsItsItems) {
  Select(0, 0, 0);
  OpenSeeker();
  FirstTick();
  Click(S::IDC_BTN_HIGHER);
  ChooseOption(1, 2);  // "Normal"; list 0 keeps "Disable"
  ASSERT_EQ(seeker().GetDlgItemText(S::OptionListId(0)), "Disable");
  ASSERT_EQ(seeker().GetDlgItemText(S::OptionListId(1)), "Normal");
  const auto near = [](const QColor &want) {
    return [want](const QColor &c) {
      return std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 60;
    };
  };
  // The field left of the arrow, in the window, less the frame's pixel.
  const auto field = [&](int list) {
    QComboBox *combo = seeker().Combo(S::OptionListId(list));
    QStyleOptionComboBox opt;
    opt.initFrom(combo);
    const QRect r = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
    return r.translated(combo->pos()).adjusted(1, 1, -1, -1);
  };
  const QColor white(255, 255, 255), black(0, 0, 0), red(255, 50, 50), orange(255, 90, 50);
  struct Case {
    const char *what;
    int list;
    bool focused;
    QColor background, text;
  } cases[] = {
      {"Disable", 0, false, white, black},
      {"Normal", 1, false, white, red},
      {"Disable with the focus", 0, true, black, white},
      {"Normal with the focus", 1, true, orange, white},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    QComboBox *combo = seeker().Combo(S::OptionListId(c.list));
    seeker().activateWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(seeker().isActiveWindow());
    if (c.focused) {
      combo->setFocus(Qt::OtherFocusReason);
      ASSERT_TRUE(combo->hasFocus());
    } else {
      seeker().Button(S::IDC_BTN_HIGHER)->setFocus(Qt::OtherFocusReason);
      ASSERT_FALSE(combo->hasFocus());
    }
    const QImage shot = GrabShot(seeker(), QStringLiteral("tinnitus_seeker_option_%1%2.png")
                                               .arg(c.list)
                                               .arg(c.focused ? "_focus" : ""));
    const QRect r = field(c.list);
    EXPECT_GT(CountColour(shot, r, c.background), r.width() * r.height() / 2);
    EXPECT_GT(CountPixels(shot, r, near(c.text)), 8);
    // No trace of the other option's colours.
    if (c.list == 0 && !c.focused) {
      EXPECT_EQ(CountPixels(shot, r, near(red)) + CountPixels(shot, r, near(orange)), 0);
    }
  }
}

// The wheel over the VOL WEIGHT list or a candidate's option list changes it (and sends or
// marks what a choice does) only while that list has the keyboard focus.
TEST_F(SeekerTest, TheWheelChangesOnlyTheFocusedList) {
  Select(0, 0, 2);
  OpenSeeker();
  FirstTick();
  Click(S::IDC_BTN_HIGHER);
  ASSERT_TRUE(seeker().IsItemVisible(S::OptionListId(1)));
  ASSERT_TRUE(ActivateWindow(&seeker()));
  const auto lists = [&] {
    std::vector<int> sel{seeker().ComboGetCurSel(S::IDC_COMBO_VOL_WEIGHT)};
    for (int i = 0; i < kSeekMaxCandidates; ++i) sel.push_back(seeker().ComboGetCurSel(S::OptionListId(i)));
    return sel;
  };
  struct Case {
    const char *what;
    int over, focus, notches;
    bool takes;
  } const cases[] = {
      {"VOL WEIGHT, focus on a candidate button", S::IDC_COMBO_VOL_WEIGHT, S::CandidateButtonId(0), -2, false},
      {"option list, focus on VOL WEIGHT", S::OptionListId(1), S::IDC_COMBO_VOL_WEIGHT, -2, false},
      {"option list, focus on another", S::OptionListId(1), S::OptionListId(0), -1, false},
      {"focused VOL WEIGHT", S::IDC_COMBO_VOL_WEIGHT, S::IDC_COMBO_VOL_WEIGHT, -2, true},
      {"focused option list", S::OptionListId(1), S::OptionListId(1), -1, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    seeker().SetFocusItem(c.focus);
    ASSERT_TRUE(seeker().GetDlgItem(c.focus)->hasFocus());
    const std::vector<int> before = lists();
    const auto options = g_bandFreqOpt;
    rec_.frames.clear();
    WheelOver(seeker().GetDlgItem(c.over), c.notches);
    if (c.takes) {
      EXPECT_NE(seeker().ComboGetCurSel(c.over), before[c.over == S::IDC_COMBO_VOL_WEIGHT ? 0 : 2]);
      if (c.over == S::IDC_COMBO_VOL_WEIGHT) EXPECT_EQ(rec_.frames.size(), static_cast<size_t>(-c.notches));
      else EXPECT_NE(g_bandFreqOpt, options);
    } else {
      EXPECT_EQ(lists(), before);
      EXPECT_TRUE(rec_.frames.empty());
      EXPECT_EQ(g_bandFreqOpt, options);
    }
  }
}

}  // namespace
