// The client's Enter while a test takes answers, typed in another window of the program: Graph
// View, or the main window the test window blocks (sent straight to it: with real input Qt drops
// the keys of a blocked window before the program sees them). It answers the test and does
// nothing where it was typed; a release that landed in a box after a failed run holds no later
// answer back; and on the simulated audiometer a whole run answered from Graph View is recorded
// as answered. Keys are sent as a window system sends them, stamped with the virtual clock's
// time, to the widget of the window that holds the focus.
#include "app/device_picture.h"
#include "app/main_dlg.h"
#include "audiometry/answer_times.h"
#include "audiometry/automeasure.h"
#include "audiometry/semi_test.h"
#include "audiometry/tx_full_chk.h"
#include "audiometry/tx_semi_chk.h"
#include "controls/led_button.h"
#include "devsim/sim_device.h"
#include "platform/file_dialog.h"
#include "platform/key_door.h"
#include "platform/message_box.h"
#include "reports/print_form.h"
#include "results/analysis_file.h"
#include "results/band_tables.h"
#include "results/measurement_file.h"
#include "shared/globals.h"
#include "support/frame_recorder.h"
#include "support/input_events.h"
#include "support/main_window_pty.h"
#include "support/process_state.h"
#include "support/test_frames.h"
#include "support/timed_keys.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <tuple>
#include <vector>

using namespace MainIds;

namespace {

using Frame = std::vector<uint8_t>;

// A tone switched on, as the threshold runs (0xA3) and the automatic test (0xA1) write it: the
// left pair, then the right pair, then the on byte.
bool IsToneOn(const Frame &f) { return f.size() == 8 && (f[1] == 0xA3 || f[1] == 0xA1) && f[6] == 1; }

struct Played {
  int ear;
  int code;
  int level;
  bool operator==(const Played &) const = default;
};
Played PlayedBy(const Frame &f) { return f[2] != 0 ? Played{0, f[2], f[3]} : Played{1, f[4], f[5]}; }

std::ostream &operator<<(std::ostream &os, const Played &p) {
  return os << "{ear " << p.ear << ", code " << p.code << ", level " << p.level << "}";
}

// Where a key typed in `window` goes: the widget of it that has the focus, else the window.
QWidget *FocusOf(QWidget *window) {
  QWidget *f = window->focusWidget();
  return f && f->window() == window ? f : window;
}

// A press and, 80 ms later, its release, to `to`; returns once the release has been delivered.
void TapAt(VirtualClock &clock, QWidget *to, int key) {
  SendKeyAt(to, QEvent::KeyPress, key, timed_keys::Stamp(clock));
  clock.Advance(80);
  SendKeyAt(to, QEvent::KeyRelease, key, timed_keys::Stamp(clock));
  clock.Advance(kHeldKeyPairMs);
}

// Counts the key events that reach a widget past the program's key handling.
class KeySpy : public QObject {
 public:
  int keys = 0;

 protected:
  bool eventFilter(QObject *, QEvent *e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease) ++keys;
    return false;
  }
};

// Advances until a tone recorded at index `from` or later has gone out; its index.
std::optional<size_t> WaitForTone(VirtualClock &clock, const TimedFrameRecorder &rec, size_t from) {
  for (int guard = 0; guard < 1000; ++guard) {
    for (size_t i = from; i < rec.sent.size(); ++i)
      if (IsToneOn(rec.sent[i].frame)) return i;
    clock.Advance(10);
  }
  return std::nullopt;
}

enum class TestWindow { SixBand, Band72, Auto };
enum class TypedIn { GraphView, MainWindow };

const char *Name(TestWindow w) {
  switch (w) {
    case TestWindow::SixBand: return "SixBand";
    case TestWindow::Band72: return "Band72";
    case TestWindow::Auto: return "Auto";
  }
  return "";
}
const char *Name(TypedIn t) { return t == TypedIn::GraphView ? "GraphView" : "MainWindow"; }
void PrintTo(TestWindow w, std::ostream *os) { *os << Name(w); }
void PrintTo(TypedIn t, std::ostream *os) { *os << Name(t); }

// The main window with Graph View open and a test window opened over it (window-modal, the
// main window its blocked owner). No device: the frames are recorded at the frame writer.
class EnterFromAnotherWindow : public MainWindowPtyTest,
                               public ::testing::WithParamInterface<std::tuple<TestWindow, TypedIn>> {
 protected:
  void SetUp() override {
    MainWindowPtyTest::SetUp();
    g_bGraphViewCreated = 0;
    g_bGraphViewOpen = 0;
  }

  std::vector<Played> TonesSince(size_t from) const {
    std::vector<Played> out;
    for (size_t i = from; i < rec_.sent.size(); ++i)
      if (IsToneOn(rec_.sent[i].frame)) out.push_back(PlayedBy(rec_.sent[i].frame));
    return out;
  }

  ScriptedMessageBoxes boxes_;
  ScriptedFileDialogs files_;
  TimedFrameRecorder rec_;
};

// The first two tones are answered from the other window, the first with Enter and the second
// with keypad Enter, as soon as a person can; the third tone shows whether the test took them.
// A run that missed an answer plays the same band again, higher (the automatic test: lower
// after an answer, higher without one).
TEST_P(EnterFromAnotherWindow, AnswersTheTestAndDoesNothingWhereItWasTyped) {
  const auto [which, typedIn] = GetParam();
  CRIDIRIDlg &main = OpenWindow(nullptr);
  main.OnBnClickedGraphView();
  CPRINT_FORM *form = main.GraphForm();
  ASSERT_TRUE(form && form->IsOpen());
  g_bDeviceSeen = 1;
  g_nTransducer = 2;
  g_nDeviceEdition = kEditionRudovu;
  const uint8_t modeBefore = g_nDeviceMode;

  CDialogBase *test = nullptr;
  std::vector<Played> expected;
  switch (which) {
    case TestWindow::SixBand:
      test = main.m_dlgSemi.get();
      ASSERT_TRUE(test->Open());
      m_clock->Advance(1000);  // the link watch enables the controls
      for (int b = 0; b < kSemiBands; ++b) g_semiLevel[SemiLevelIndex(0, b)] = b == 0 ? 60 : b == 1 ? 50 : 40;
      main.m_dlgSemi->Button(CTX_SEMI_CHK::IDC_BTN_AHL)->click();
      // 250 Hz from 60 - 15 - 30, 500 Hz from 50 - 30, then 1000 Hz from 40 - 30.
      expected = {{0, 0x10, 15}, {0, 0x1B, 20}, {0, 0x2B, 10}};
      break;
    case TestWindow::Band72:
      test = &main.m_dlgFull;
      ASSERT_TRUE(test->Open());
      m_clock->Advance(1000);
      g_bandLevel[0] = 37;
      main.m_dlgFull.CheckDlgButton(CTX_FULL_CHK::AhlBoxId(0), true);
      main.m_dlgFull.Button(CTX_FULL_CHK::IDC_BTN_AHL)->click();
      // Each band starts 12 below the one answered before it.
      expected = {{0, 0x10, 25}, {0, 0x11, 13}, {0, 0x12, 1}};
      break;
    case TestWindow::Auto:
      test = &main.m_dlgAuto;
      ASSERT_TRUE(test->Open());
      m_clock->Advance(1000);
      main.m_dlgAuto.Button(CAUTOMEASURE::IDC_BTN_START)->click();
      // Left 1000 Hz from 40, down by 4 after each answer.
      expected = {{0, 0x04, 40}, {0, 0x04, 36}, {0, 0x04, 32}};
      break;
  }
  ASSERT_EQ(test->parentWidget(), &main);
  ASSERT_EQ(test->windowModality(), Qt::WindowModal);

  QWidget *target = nullptr;
  QCoreApplication::processEvents();  // the test window's own activation as it appeared
  if (typedIn == TypedIn::GraphView) {
    // The client's Enter lands where the keyboard focus went: Graph View's Load file button.
    ASSERT_TRUE(ActivateWindow(form));
    form->GetDlgItem(PrintFormIds::kLoadFile)->setFocus();
    target = KeyTarget(form);
    ASSERT_EQ(target, form->GetDlgItem(PrintFormIds::kLoadFile));
  } else {
    target = FocusOf(&main);
  }
  KeySpy spy;
  target->installEventFilter(&spy);

  const size_t runStart = rec_.sent.size();
  std::optional<int64_t> lastAnswer;
  size_t from = runStart;
  for (int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
    SCOPED_TRACE(key == Qt::Key_Return ? "Enter" : "keypad Enter");
    const std::optional<size_t> tone = WaitForTone(m_clock.clock(), rec_, from);
    ASSERT_TRUE(tone);
    from = *tone + 1;
    m_clock->Advance(kAnswerReactionMs);
    // The runs take a press a second after the one before it, the automatic test half a second.
    const int gapMs = which == TestWindow::Auto ? kSameAnswerMs : kAnswerBurstGapMs;
    if (lastAnswer) m_clock->Advance(std::max<int64_t>(0, *lastAnswer + gapMs - m_clock->NowMs()));
    lastAnswer = m_clock->NowMs();
    TapAt(m_clock.clock(), target, key);
    if (which == TestWindow::Auto) {
      EXPECT_EQ(main.m_dlgAuto.Lamp()->GetState(), 1u) << "the answer lit no lamp";
    }
  }
  ASSERT_TRUE(WaitForTone(m_clock.clock(), rec_, from));
  const std::vector<Played> tones = TonesSince(runStart);
  ASSERT_GE(tones.size(), 3u);
  EXPECT_EQ(std::vector<Played>(tones.begin(), tones.begin() + 3), expected);
  switch (which) {
    case TestWindow::SixBand:
      EXPECT_EQ(SemiLevelAt(0, 0), 15);
      EXPECT_EQ(SemiLevelAt(0, 1), 20);
      EXPECT_TRUE(main.m_dlgSemi->Run().Active());
      break;
    case TestWindow::Band72:
      EXPECT_EQ(g_bandLevel[0], 25);
      EXPECT_EQ(g_bandLevel[1], 13);
      EXPECT_TRUE(main.m_dlgFull.AhlRunning());
      break;
    case TestWindow::Auto:
      EXPECT_TRUE(main.m_dlgAuto.Procedure().Running());
      break;
  }

  // Nothing happened where Enter was typed: no key reached it, no box, no file dialog, no new
  // mode or window.
  EXPECT_EQ(spy.keys, 0);
  EXPECT_EQ(boxes_.Count(), 0);
  EXPECT_EQ(files_.Count(), 0);
  EXPECT_EQ(g_nDeviceMode, modeBefore);
  EXPECT_TRUE(form->IsOpen());
  EXPECT_EQ(main.GraphForm(), form);
  EXPECT_FALSE(main.m_dlgPicture->IsOpen());
  EXPECT_TRUE(main.IsOpen());
  EXPECT_TRUE(test->IsOpen());
}

INSTANTIATE_TEST_SUITE_P(
    TestWindows, EnterFromAnotherWindow,
    ::testing::Combine(::testing::Values(TestWindow::SixBand, TestWindow::Band72, TestWindow::Auto),
                       ::testing::Values(TypedIn::GraphView, TypedIn::MainWindow)),
    [](const ::testing::TestParamInfo<std::tuple<TestWindow, TypedIn>> &info) {
      return std::string(Name(std::get<0>(info.param))) + "_" + Name(std::get<1>(info.param));
    });

// The 6-band window steps once per Enter press and ignores Enter while that press is down. A
// run that failed while the client held Enter leaves the release to whatever is in front then
// (the failure's box): once it is up, the next run takes the client's first answer, whether the
// client's keyboard is in the 6-band window or in Graph View.
TEST(EnterLatchAfterAFailure, ARestartedRunTakesTheFirstAnswer) {
  for (const bool inGraphView : {false, true}) {
    SCOPED_TRACE(inGraphView ? "Enter typed in Graph View" : "Enter typed in the 6-band window");
    ResetProcessState();
    CKeyDoor::Instance().Reset();
    ScopedVirtualClock clock;
    clock->Advance(1000);  // key events carry the clock's time, never 0
    ScriptedMessageBoxes boxes;
    TimedFrameRecorder rec;
    g_bDeviceSeen = 1;
    g_nTransducer = 2;
    CPRINT_FORM form;
    ASSERT_TRUE(form.Create());
    CTX_SEMI_CHK semi;
    ASSERT_TRUE(semi.Open());
    // The keys where the client types: the client's Enter reaches the run from either window.
    ActivateWindow(inGraphView ? static_cast<QWidget *>(&form) : &semi);
    clock->Advance(1000);
    for (int b = 0; b < kSemiBands; ++b) g_semiLevel[SemiLevelIndex(0, b)] = b == 0 ? 60 : 50;
    QWidget *keys = inGraphView ? FocusOf(&form) : nullptr;  // the 6-band window's: after START

    const auto waitForTone = [&](size_t from) -> std::optional<Played> {
      const std::optional<size_t> at = WaitForTone(clock.clock(), rec, from);
      if (!at) return std::nullopt;
      return PlayedBy(rec.sent[*at].frame);
    };

    semi.Button(CTX_SEMI_CHK::IDC_BTN_AHL)->click();
    if (!keys) keys = FocusOf(&semi);
    ASSERT_TRUE(waitForTone(0));
    clock->Advance(kAnswerReactionMs);
    const size_t pressed = rec.sent.size();
    SendKeyAt(keys, QEvent::KeyPress, Qt::Key_Return, timed_keys::Stamp(clock.clock()));
    const std::optional<Played> answered = waitForTone(pressed);
    ASSERT_TRUE(answered);
    ASSERT_EQ(answered->code, 0x1B) << "the press was no answer";
    // Replies arrive damaged while Enter is still down: the run ends and says so.
    g_bRxCheckError = 1;
    for (int guard = 0; guard < 200 && semi.Run().Active(); ++guard) clock->Advance(10);
    ASSERT_FALSE(semi.Run().Active());
    ASSERT_EQ(boxes.Count(), 1);
    // The release lands in the box that is in front now.
    {
      QWidget box;
      box.show();
      timed_keys::Release(clock.clock(), &box, Qt::Key_Return);
      clock->Advance(kHeldKeyPairMs);
    }
    ASSERT_EQ(CKeyDoor::Instance().DownPress(Qt::Key_Return), 0u);

    g_bRxCheckError = 0;
    clock->Advance(1000);  // good replies give the controls back
    ASSERT_TRUE(semi.IsItemEnabled(CTX_SEMI_CHK::IDC_BTN_AHL));
    const size_t restart = rec.sent.size();
    semi.Button(CTX_SEMI_CHK::IDC_BTN_AHL)->click();
    const std::optional<Played> first = waitForTone(restart);
    ASSERT_TRUE(first);
    ASSERT_EQ(first->code, 0x10);
    const size_t afterFirst = rec.sent.size();
    clock->Advance(kAnswerReactionMs);
    TapAt(clock.clock(), inGraphView ? keys : FocusOf(&semi), Qt::Key_Return);
    const std::optional<Played> next = waitForTone(afterFirst);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->code, 0x1B) << "250 Hz played again: the first answer of the new run was not taken";
    EXPECT_EQ(SemiLevelAt(0, 0), first->level);
    g_bSemiModified = 0;
    semi.SendClose();
    form.DestroyWindow();
  }
}

// A 6-band run on the simulated audiometer, opened from the main window, while the client's
// Enter goes to Graph View, which the keyboard focus moved to: every band is recorded at the
// level the client answered, in the window and in both saved files, every frame crossed the
// line, and no tone followed the run's stop frame.
class ClientKeysOnDevice : public MainWindowPtyTest {
 protected:
  void SetUp() override {
    MainWindowPtyTest::SetUp();
    g_bGraphViewCreated = 0;
    g_bGraphViewOpen = 0;
    ASSERT_TRUE(dir_.isValid());
  }

  QTemporaryDir dir_;
  ScriptedMessageBoxes boxes_;
  ScriptedFileDialogs files_;
  TeeFrameRecorder tee_;
};

TEST_F(ClientKeysOnDevice, ASixBandRunAnsweredFromGraphViewRecordsEveryBand) {
  // The device answers often enough to keep the watchdog content while virtual time runs fast.
  devsim::Options fast;
  fast.periodMs = 5;
  devsim::SimDevice device(fast);
  CRIDIRIDlg &dlg = OpenWindow(&device);
  dlg.Button(kBtnConnect)->click();
  Run(1800);
  ASSERT_TRUE(dlg.IsItemEnabled(kBtn6Band));
  dlg.Button(kBtnEarPhone)->click();
  dlg.Button(kBtnGraphView)->click();
  CPRINT_FORM *form = dlg.GraphForm();
  ASSERT_TRUE(form && form->IsOpen());

  // A client who hears from 30 and answers every tone heard 300 ms after it starts (never within
  // kAnswerBurstGapMs of the last answer), pressing Enter for 80 ms in Graph View.
  constexpr int kHearsFrom = 30;
  const QString base = dir_.filePath(QStringLiteral("client"));
  std::vector<int> answered;
  std::array<uint8_t, 12> shown{};
  bool pumping = true, started = false, ended = false, inGraphView = false;
  size_t seen = 0, runStart = 0;
  std::optional<int64_t> pressAt, releaseAt, lastPress;
  const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  std::function<void()> step = [&] {
    if (!pumping) return;
    QTimer::singleShot(1, &dlg, step);
    CTX_SEMI_CHK &semi = *dlg.m_dlgSemi;
    // A run that never ends (its answers not taken) is ended here rather than left pumping.
    if (std::chrono::steady_clock::now() > giveUpAt || answered.size() > 24) {
      pumping = false;
      if (semi.IsOpen()) semi.DestroyWindow();
      if (dlg.m_dlgPicture->IsOpen()) dlg.m_dlgPicture->DestroyWindow();
      return;
    }
    if (dlg.Connection().WatchdogCount() >= 2) return;  // a reply is due first
    if (semi.IsOpen() && !ended) {
      const int64_t now = m_clock->NowMs();
      if (!started && semi.IsItemEnabled(CTX_SEMI_CHK::IDC_BTN_AHL)) {
        const std::array<uint8_t, kSemiBands> levels = {60, 20, 40, 50, 70, 80};
        for (int b = 0; b < kSemiBands; ++b) g_semiLevel[SemiLevelIndex(0, b)] = levels[static_cast<size_t>(b)];
        runStart = seen = tee_.frames.size();
        semi.Button(CTX_SEMI_CHK::IDC_BTN_AHL)->click();
        started = true;
      } else if (started) {
        if (releaseAt && now >= *releaseAt) {
          SendKeyAt(KeyTarget(form), QEvent::KeyRelease, Qt::Key_Return, static_cast<quint64>(now));
          releaseAt.reset();
        }
        if (pressAt && now >= *pressAt) {
          inGraphView = inGraphView || ActivateWindow(form);
          SendKeyAt(KeyTarget(form), QEvent::KeyPress, Qt::Key_Return, static_cast<quint64>(now));
          pressAt.reset();
          lastPress = now;
          releaseAt = now + 80;
        }
        for (; !pressAt && !releaseAt && seen < tee_.frames.size(); ++seen) {
          const Frame &f = tee_.frames[seen];
          if (!IsToneOn(f) || PlayedBy(f).level < kHearsFrom) continue;
          answered.push_back(PlayedBy(f).level);
          // A press sooner after the last answer would be that answer again.
          pressAt = lastPress ? std::max(now + 300, *lastPress + kAnswerBurstGapMs) : now + 300;
        }
        if (!pressAt && !releaseAt && !semi.Run().Active()) {
          ended = true;
          shown = semi.ChartState().levels;
          files_.Push(base + ".txt");
          semi.Button(CTX_SEMI_CHK::IDC_BTN_SAVE)->click();
          semi.DestroyWindow();
        }
      }
    }
    m_clock->Advance(20);
  };
  QTimer::singleShot(1, &dlg, step);
  dlg.Button(kBtn6Band)->click();  // returns when the picture and the 6-band window have closed
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
  while (!ended && pumping && std::chrono::steady_clock::now() < deadline) Run(100);
  pumping = false;
  WaitUntil([] { return false; }, 20);  // lets the last armed step find pumping off

  ASSERT_TRUE(started) << "the run never started";
  ASSERT_TRUE(ended) << "the run did not end; answers given: " << answered.size();
  EXPECT_TRUE(inGraphView) << "Graph View never became the active window";
  ASSERT_EQ(answered.size(), 12u);  // both passes, one answer per frequency
  // The fine pass's answers are the results.
  for (int b = 0; b < kSemiBands; ++b) {
    const int level = answered[static_cast<size_t>(kSemiBands + b)];
    EXPECT_EQ(SemiLevelAt(0, b), level) << b;
    EXPECT_EQ(shown[static_cast<size_t>(SemiLevelIndex(0, b))], level) << b;
    EXPECT_GE(level, kHearsFrom) << b;
  }
  MeasurementData text;
  ASSERT_TRUE(ReadMeasurementFile(base + ".txt", &text));
  AnalysisTables analysis;
  ASSERT_TRUE(ReadAnalysisFile(base + ".dgs", &analysis));
  for (int b = 0; b < kSemiBands; ++b) {
    const int level = answered[static_cast<size_t>(kSemiBands + b)];
    EXPECT_EQ(text.levels[static_cast<size_t>(SemiLevelIndex(0, b))], level) << b;
    EXPECT_EQ(analysis.level[static_cast<size_t>(SixBandBandIndex(0, b))], level) << b;
  }

  // What the device received: every frame written, in order; after the run's stop frame, no tone.
  ASSERT_TRUE(device.WaitForFrames(tee_.frames.size(), kWaitMs));
  const std::vector<Frame> received = device.ReceivedFrames();
  EXPECT_EQ(received, tee_.frames);
  size_t stop = received.size();
  for (size_t i = runStart + 1; i < received.size(); ++i)
    if (received[i] == test_frames::Ahl()) stop = i;
  ASSERT_LT(stop, received.size()) << "no stop frame after the run";
  for (size_t i = stop; i < received.size(); ++i) EXPECT_FALSE(IsToneOn(received[i])) << i;
  EXPECT_EQ(boxes_.Count(), 0);
}

// A window's Enter latch holds only while the press it acted on is down. When that press's
// release went to another program (it took the keyboard meanwhile), a press after a second's
// silence is a new press: both runs take it as the next answer, with either Enter key.
TEST(EnterLatchAfterSilence, APressAfterASecondsSilenceIsTheNextAnswer) {
  for (const TestWindow which : {TestWindow::SixBand, TestWindow::Band72}) {
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
      SCOPED_TRACE(std::string(Name(which)) + (key == Qt::Key_Return ? " Enter" : " keypad Enter"));
      ResetProcessState();
      CKeyDoor::Instance().Reset();
      ScopedVirtualClock clock;
      clock->Advance(1000);  // key events carry the clock's time, never 0
      ScriptedMessageBoxes boxes;
      TimedFrameRecorder rec;
      g_bDeviceSeen = 1;
      g_nTransducer = 2;
      CTX_SEMI_CHK semi;
      CTX_FULL_CHK full;
      CDialogBase *test = which == TestWindow::SixBand ? static_cast<CDialogBase *>(&semi) : &full;
      ASSERT_TRUE(test->Open());
      ActivateWindow(test);  // as the window system does: the client's Enter reaches it
      clock->Advance(1000);  // the link watch enables the controls
      int nextBandCode = 0;  // the band after the second answer: 1000 Hz, or the third semitone
      if (which == TestWindow::SixBand) {
        for (int b = 0; b < kSemiBands; ++b) g_semiLevel[SemiLevelIndex(0, b)] = 50;
        semi.Button(CTX_SEMI_CHK::IDC_BTN_AHL)->click();
        nextBandCode = 0x2B;
      } else {
        g_bandLevel[0] = 37;
        full.CheckDlgButton(CTX_FULL_CHK::AhlBoxId(0), true);
        full.Button(CTX_FULL_CHK::IDC_BTN_AHL)->click();
        nextBandCode = 0x12;
      }
      QWidget *keys = FocusOf(test);

      std::optional<size_t> tone = WaitForTone(clock.clock(), rec, 0);
      ASSERT_TRUE(tone);
      clock->Advance(kAnswerReactionMs);
      const int64_t firstPress = clock->NowMs();
      SendKeyAt(keys, QEvent::KeyPress, key, timed_keys::Stamp(clock.clock()));  // never released here
      tone = WaitForTone(clock.clock(), rec, *tone + 1);
      ASSERT_TRUE(tone);
      clock->Advance(firstPress + kHeldKeySilenceMs + 100 - clock->NowMs());
      const size_t pressedAt = rec.sent.size();
      SendKeyAt(keys, QEvent::KeyPress, key, timed_keys::Stamp(clock.clock()));
      tone = WaitForTone(clock.clock(), rec, pressedAt);
      ASSERT_TRUE(tone);
      EXPECT_EQ(PlayedBy(rec.sent[*tone].frame).code, nextBandCode) << "the second press was not taken";
      SendKeyAt(keys, QEvent::KeyRelease, key, timed_keys::Stamp(clock.clock()));
      clock->Advance(kHeldKeyPairMs);
      test->DestroyWindow();
    }
  }
}

}  // namespace
