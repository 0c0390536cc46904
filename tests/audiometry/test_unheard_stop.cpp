// A run or test whose window the window system takes off the screen (minimised) cannot hear
// the client: it stops at once, as its STOP stops it, and the window says why, once, when it is
// back. Each of the three windows is played twice from the same start on the virtual clock,
// once to a click on STOP and once to a minimise at the same moment: the frames that follow
// (with their times), the levels and the buttons must be the same.
#include "audiometry/automeasure.h"
#include "audiometry/semi_test.h"
#include "audiometry/tx_full_chk.h"
#include "audiometry/tx_semi_chk.h"
#include "audiometry/unheard_stop.h"
#include "platform/window_focus.h"
#include "results/band_tables.h"
#include "shared/globals.h"
#include "support/frame_recorder.h"
#include "support/process_state.h"
#include "support/test_frames.h"

#include <QAbstractButton>
#include <QApplication>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using Frame = std::vector<uint8_t>;
using test_frames::IsToneOn;

// One window's part in the table: how it is made and its run started, how STOP is pressed,
// whether the run is under way, and what it has measured.
struct UnheardCase {
  std::string name;
  std::function<std::unique_ptr<CDialogBase>()> make;
  std::function<void(CDialogBase &)> start;
  std::function<void(CDialogBase &)> pressStop;
  std::function<bool(CDialogBase &)> running;
  std::function<std::vector<int>(CDialogBase &)> levels;
  QString message;
  // When STOP is pressed (or the window minimised), from START.
  std::vector<int> moments;
};

void PrintTo(const UnheardCase &c, std::ostream *os) { *os << c.name; }

CTX_SEMI_CHK &Semi(CDialogBase &d) { return static_cast<CTX_SEMI_CHK &>(d); }
CTX_FULL_CHK &Full(CDialogBase &d) { return static_cast<CTX_FULL_CHK &>(d); }
CAUTOMEASURE &Auto(CDialogBase &d) { return static_cast<CAUTOMEASURE &>(d); }

const UnheardCase kCases[] = {
    {"SixBandRun", [] { return std::make_unique<CTX_SEMI_CHK>(); },
     [](CDialogBase &d) { d.Button(CTX_SEMI_CHK::IDC_BTN_AHL)->click(); },
     [](CDialogBase &d) { d.Button(CTX_SEMI_CHK::IDC_BTN_AHL)->click(); },
     [](CDialogBase &d) { return Semi(d).Run().Active(); },
     [](CDialogBase &) { return std::vector<int>(std::begin(g_semiLevel), std::end(g_semiLevel)); }, kRunUnheardText, {1000, 4500}},
    {"BandRun", [] { return std::make_unique<CTX_FULL_CHK>(); },
     [](CDialogBase &d) {
       d.CheckDlgButton(CTX_FULL_CHK::AhlBoxId(0), true);
       d.Button(CTX_FULL_CHK::IDC_BTN_AHL)->click();
     },
     [](CDialogBase &d) { d.Button(CTX_FULL_CHK::IDC_BTN_AHL)->click(); },
     [](CDialogBase &d) { return Full(d).Run().Active(); },
     [](CDialogBase &) { return std::vector<int>(g_bandLevel.begin(), g_bandLevel.end()); }, kRunUnheardText, {1000, 4500}},
    {"AutomaticTest", [] { return std::make_unique<CAUTOMEASURE>(); },
     [](CDialogBase &d) { d.Button(CAUTOMEASURE::IDC_BTN_START)->click(); },
     [](CDialogBase &d) { d.Button(CAUTOMEASURE::IDC_BTN_STOP)->click(); },
     [](CDialogBase &d) { return Auto(d).Procedure().Running(); },
     [](CDialogBase &d) {
       const auto six = Auto(d).Procedure().SixBandLevels();
       std::vector<int> v(six.begin(), six.end());
       v.push_back(Auto(d).ResultsShown());
       v.push_back(d.IsItemVisible(CAUTOMEASURE::IDC_BTN_START));
       v.push_back(d.IsItemVisible(CAUTOMEASURE::IDC_BTN_STOP));
       return v;
     },
     kAutoTestUnheardText, {1000, 4500}},
};

// What followed the stop: the frames with their times from the stop on, and the state after.
struct Outcome {
  std::vector<std::pair<int64_t, Frame>> frames;
  std::vector<int> levels;
  bool running = true;
  bool toneAfter = false;
};

class UnheardStopTest : public ::testing::TestWithParam<UnheardCase> {
 protected:
  // Opens a fresh window, starts its run, lets it play `playMs`, then presses STOP or
  // minimises the window, and plays on for 10 s.
  Outcome Play(bool minimise, int playMs) {
    const UnheardCase &c = GetParam();
    ScopedVirtualClock clock;
    TimedFrameRecorder rec;
    std::unique_ptr<CDialogBase> dlg = OpenFresh();
    EXPECT_TRUE(dlg->IsOpen());
    clock->Advance(1000);  // the link watch brings the controls alive
    c.start(*dlg);
    clock->Advance(playMs);
    EXPECT_TRUE(c.running(*dlg)) << "the run did not get under way";
    const size_t from = rec.sent.size();
    const int64_t at = clock->NowMs();
    if (minimise)
      dlg->showMinimized();
    else
      c.pressStop(*dlg);
    Outcome o;
    o.running = c.running(*dlg);
    o.levels = c.levels(*dlg);
    const size_t stopped = rec.sent.size();
    clock->Advance(10000);
    QApplication::processEvents();
    for (size_t i = from; i < rec.sent.size(); ++i) {
      o.frames.emplace_back(rec.sent[i].at - at, rec.sent[i].frame);
      if (i >= stopped && IsToneOn(rec.sent[i].frame)) o.toneAfter = true;
    }
    EXPECT_EQ(boxes_.Count(), 0) << "a message while the window is minimised";
    if (minimise) {
      dlg->showNormal();
      QApplication::processEvents();
      QApplication::processEvents();
    }
    if (dlg->IsOpen()) dlg->DestroyWindow();
    return o;
  }

  // A new window of the case's kind, open on a connected device's state, its levels at 40.
  std::unique_ptr<CDialogBase> OpenFresh() {
    ResetProcessState();
    g_bDeviceSeen = 1;
    g_nTransducer = 2;
    g_nDeviceEdition = kEditionRudovu;
    for (auto &l : g_semiLevel) l = 40;
    std::unique_ptr<CDialogBase> dlg = GetParam().make();
    dlg->Open();
    // The window system's activation: the program has the keyboard.
    QApplication::processEvents();
    EXPECT_TRUE(ProgramHasKeyboard());
    return dlg;
  }

  ScriptedMessageBoxes boxes_;
};

TEST_P(UnheardStopTest, MinimisingStopsTheRunAsStopDoesAndTellsOnceWhenBack) {
  // In the start delay (the threshold runs' 1.6 s, before the automatic test's first tone)
  // and well into the run.
  for (int playMs : GetParam().moments) {
    SCOPED_TRACE(playMs);
    const Outcome stopped = Play(false, playMs);
    ASSERT_EQ(boxes_.Count(), 0);
    const Outcome minimised = Play(true, playMs);
    EXPECT_FALSE(minimised.running);
    EXPECT_FALSE(minimised.toneAfter) << "a tone after the stop";
    EXPECT_EQ(minimised.frames, stopped.frames);
    EXPECT_EQ(minimised.levels, stopped.levels);
    // One message, raised by the program itself, after the window came back.
    ASSERT_EQ(boxes_.Count(), 1);
    EXPECT_EQ(boxes_.Last().text, GetParam().message);
    EXPECT_EQ(boxes_.Last().caption, kUnheardCaption);
    EXPECT_TRUE(boxes_.Last().alert);
    boxes_.Clear();
  }
}

// Minimised and back again with no run under way, or twice while stopped: no stop, no second
// message. A window closed while minimised has nothing left to say when it opens again.
TEST_P(UnheardStopTest, OnlyARunUnderWayIsStoppedAndToldOnce) {
  const UnheardCase &c = GetParam();
  ScopedVirtualClock clock;
  TimedFrameRecorder rec;
  std::unique_ptr<CDialogBase> dlg = OpenFresh();
  ASSERT_TRUE(dlg->IsOpen());
  clock->Advance(1000);
  rec.sent.clear();
  dlg->showMinimized();
  dlg->showNormal();
  QApplication::processEvents();
  EXPECT_TRUE(rec.sent.empty());
  EXPECT_EQ(boxes_.Count(), 0);

  c.start(*dlg);
  clock->Advance(3000);
  dlg->showMinimized();
  dlg->showNormal();
  dlg->showMinimized();
  dlg->showNormal();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_FALSE(c.running(*dlg));
  EXPECT_EQ(boxes_.Count(), 1);

  // Stopped by a minimise in the start delay, then closed before it came back: the next
  // opening says nothing.
  boxes_.Clear();
  c.start(*dlg);
  clock->Advance(1000);
  ASSERT_TRUE(c.running(*dlg));
  rec.sent.clear();
  dlg->showMinimized();
  EXPECT_FALSE(c.running(*dlg));
  clock->Advance(10000);
  for (const TimedFrame &f : rec.sent) EXPECT_FALSE(IsToneOn(f.frame));
  dlg->DestroyWindow();
  ASSERT_TRUE(dlg->Open());
  dlg->showNormal();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(boxes_.Count(), 0);
  dlg->DestroyWindow();
}

// The test window minimised while another window of the program stays on the screen, unblocked
// (Graph View): the client's Enter typed there still reaches the run, which goes on. Once that
// window goes too, nothing can take the keys and the run stops.
TEST_P(UnheardStopTest, ARunGoesOnWhileAnotherWindowCanTakeTheKeys) {
  const UnheardCase &c = GetParam();
  ScopedVirtualClock clock;
  TimedFrameRecorder rec;
  std::unique_ptr<CDialogBase> dlg = OpenFresh();
  ASSERT_TRUE(dlg->IsOpen());
  QWidget graphView;
  graphView.setWindowTitle(QStringLiteral("Graph View"));
  graphView.show();
  clock->Advance(1000);
  c.start(*dlg);
  clock->Advance(3000);
  dlg->showMinimized();
  clock->Advance(1000);
  EXPECT_TRUE(c.running(*dlg)) << "stopped while Graph View could still take the client's Enter";
  graphView.showMinimized();
  EXPECT_FALSE(c.running(*dlg));
  rec.sent.clear();
  clock->Advance(5000);
  for (const TimedFrame &f : rec.sent) EXPECT_FALSE(IsToneOn(f.frame));
  EXPECT_EQ(boxes_.Count(), 0);
  dlg->showNormal();
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(boxes_.Count(), 1);
  dlg->DestroyWindow();
}

INSTANTIATE_TEST_SUITE_P(Windows, UnheardStopTest, ::testing::ValuesIn(kCases),
                         [](const auto &info) { return info.param.name; });

}  // namespace
