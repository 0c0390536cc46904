// A device given up while it plays: the audiometer's replies stop (the simulated device is
// silent from the start and the test speaks its replies for it, until the moment the line
// fails), but it still hears and logs every frame. When the watchdog gives it up, the frames
// that silence it must reach it before the watchdog's two queries and the close, in every
// window that plays something: the 6-band window and its run, the 72-band window and its run,
// the automatic test, the check-tone example, the octave check and the tinnitus seeker.
#include "app/connection.h"
#include "app/main_dlg.h"
#include "audiometry/ahl_messages.h"
#include "audiometry/automeasure.h"
#include "audiometry/band72_chart.h"
#include "audiometry/ct_tinnitus_seeker.h"
#include "audiometry/tx_checktone_test.h"
#include "audiometry/tx_full_autochk.h"
#include "audiometry/tx_full_chk.h"
#include "audiometry/tx_semi_chk.h"
#include "controls/audiogram_chart.h"
#include "devsim/sim_device.h"
#include "platform/message_box.h"
#include "shared/globals.h"
#include "support/input_events.h"
#include "support/main_window_pty.h"
#include "support/test_frames.h"
#include "support/transducer_tag.h"
#include "support/window_shot.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace MainIds;

namespace {

using Frames = std::vector<devsim::Bytes>;

// What the device plays after the first `count` frames of its log: the tone of 0xA3 (p5),
// a presentation of the automatic test (0xA1 with p5 set; the all-zero frame stops it) and
// the check-tone example (0xAC, bit 7 of p1).
bool SoundingAfter(const Frames &frames, size_t count) {
  bool tone = false, presentation = false, example = false;
  for (size_t i = 0; i < count && i < frames.size(); ++i) {
    const devsim::Bytes &f = frames[i];
    if (f.size() != 8) continue;
    if (f[1] == 0xA3) tone = f[6] == 1;
    if (f[1] == 0xA1) presentation = f[6] == 1;
    if (f[1] == 0xAC) example = (f[2] & 0x80) != 0;
  }
  return tone || presentation || example;
}

devsim::Bytes Bytes(const std::vector<uint8_t> &v) { return devsim::Bytes(v.begin(), v.end()); }

struct LossCase {
  std::string name;
  int modeButton;
  // When the operator can act, and what the operator does then to make the device play
  // (it may open a window that runs its own loop until it closes).
  std::function<bool(CRIDIRIDlg &)> ready;
  std::function<void(CRIDIRIDlg &)> act;
  bool stopFrame;  // the silencing ends a run with the 0xA1 stop frame
  // The chart of the mode window, when it has one: its transducer tag after the loss.
  std::function<std::optional<uint32_t>(CRIDIRIDlg &)> chartTransducer;
};

void PrintTo(const LossCase &c, std::ostream *os) { *os << c.name; }

using S = CTX_SEMI_CHK;
using F = CTX_FULL_CHK;
using A = CAUTOMEASURE;
using T = CTX_CHECKTONE_TEST;

std::optional<uint32_t> NoChart(CRIDIRIDlg &) { return std::nullopt; }
std::optional<uint32_t> SemiChart(CRIDIRIDlg &d) { return d.m_dlgSemi->ChartState().transducer; }
std::optional<uint32_t> FullChart(CRIDIRIDlg &d) { return d.m_dlgFull.Graph()->state().transducer; }
std::optional<uint32_t> AutoChart(CRIDIRIDlg &d) { return d.m_dlgAuto.ChartWidget()->state().transducer; }

// The chart of a mode window that a click redraws after the loss (clicks still read results
// with the device gone), and where the click goes; null for the automatic test, whose chart
// takes clicks only after a finished test, and its test ended with the loss.
QWidget *ClickableChart(CRIDIRIDlg &d, int modeButton, QPoint *at) {
  if (modeButton == kBtn6Band) {
    *at = QPoint(165 + 397, 123);  // the right ear's 1,000 Hz
    return d.m_dlgSemi->ChartWidget();
  }
  if (modeButton == kBtnAnalysis) {
    *at = QPoint(kBandClickX[30] + 397 + 1, 200);  // the right ear's third octave
    return d.m_dlgFull.Graph();
  }
  return nullptr;
}

const LossCase kCases[] = {
    {"SixBandManual", kBtn6Band, [](CRIDIRIDlg &d) { return d.m_dlgSemi->IsItemEnabled(S::IDC_BTN_250HZ + 4); },
     [](CRIDIRIDlg &d) { d.m_dlgSemi->Button(S::IDC_BTN_250HZ + 4)->click(); }, false, SemiChart},
    {"SixBandRun", kBtn6Band, [](CRIDIRIDlg &d) { return d.m_dlgSemi->IsItemEnabled(S::IDC_BTN_AHL); },
     [](CRIDIRIDlg &d) { d.m_dlgSemi->Button(S::IDC_BTN_AHL)->click(); }, true, SemiChart},
    {"BandManual", kBtnAnalysis, [](CRIDIRIDlg &d) { return d.m_dlgFull.IsItemEnabled(F::BandButtonId(3)); },
     [](CRIDIRIDlg &d) { d.m_dlgFull.Button(F::BandButtonId(3))->click(); }, false, FullChart},
    {"BandRun", kBtnAnalysis, [](CRIDIRIDlg &d) { return d.m_dlgFull.IsItemEnabled(F::IDC_BTN_AHL); },
     [](CRIDIRIDlg &d) {
       d.m_dlgFull.CheckDlgButton(F::AhlBoxId(0), true);
       d.m_dlgFull.Button(F::IDC_BTN_AHL)->click();
     },
     true, FullChart},
    {"AutomaticTest", kBtnAutoMeasure, [](CRIDIRIDlg &d) { return d.m_dlgAuto.IsItemVisible(A::IDC_BTN_START); },
     [](CRIDIRIDlg &d) { d.m_dlgAuto.Button(A::IDC_BTN_START)->click(); }, true, AutoChart},
    // The example plays from its opening; CASE 3 alternates the two signals.
    {"CheckToneExample", kBtnCheckTone, [](CRIDIRIDlg &d) { return d.m_dlgCheckTone.IsItemEnabled(T::IDC_BTN_CASE1 + 2); },
     [](CRIDIRIDlg &d) { d.m_dlgCheckTone.Button(T::IDC_BTN_CASE1 + 2)->click(); }, false, NoChart},
    {"OctaveCheck", kBtnAnalysis, [](CRIDIRIDlg &d) { return d.m_dlgFull.IsItemEnabled(F::IDC_BTN_TDA); },
     [](CRIDIRIDlg &d) { d.m_dlgFull.Button(F::IDC_BTN_TDA)->click(); }, false, FullChart},
    {"TinnitusSeeker", kBtnAnalysis, [](CRIDIRIDlg &d) { return d.m_dlgFull.IsItemEnabled(F::IDC_BTN_SEEKER); },
     [](CRIDIRIDlg &d) { d.m_dlgFull.Button(F::IDC_BTN_SEEKER)->click(); }, false, FullChart},
};

// Drives a mode window from inside the windows' modal loops: from the press of `modeButton`,
// `step` runs about every millisecond of real time, each call arming the next before it acts,
// until it returns true or a minute has passed (then `late` tells it to close up). While
// `answering` says so, the device answers each watchdog round, as its line still works, and
// virtual time waits for that reply.
class ModeWindowDriverTest : public MainWindowPtyTest {
 protected:
  void Drive(CRIDIRIDlg &dlg, int modeButton, devsim::SimDevice &device, const std::function<bool()> &answering,
             const std::function<bool(bool late)> &step) {
    const devsim::Bytes reply = devsim::AudiometerReply(kEditionVador, 1, 2);
    bool pumping = true;
    bool done = false;
    bool replyAsked = false;
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::function<void()> tick = [&] {
      if (!pumping) return;
      QTimer::singleShot(1, &dlg, tick);
      if (done) return;
      const bool late = std::chrono::steady_clock::now() > giveUpAt;
      if (!late && answering()) {
        if (dlg.Connection().WatchdogCount() >= 2) {
          if (!replyAsked) replyAsked = device.SendRaw(reply);
          return;
        }
        replyAsked = false;
      }
      done = step(late);
    };
    QTimer::singleShot(1, &dlg, tick);
    dlg.Button(modeButton)->click();  // returns when the mode window has closed
    while (!done && std::chrono::steady_clock::now() < giveUpAt) Run(100);
    pumping = false;
    WaitUntil([] { return false; }, 20);  // the last armed tick finds pumping off
  }
};

class LostDeviceTest : public ModeWindowDriverTest, public ::testing::WithParamInterface<LossCase> {
 protected:
  // The innermost open device window, if any.
  CDialogBase *InnermostWindow() {
    for (CDialogBase *w : {static_cast<CDialogBase *>(&m_dlg->m_dlgFull.OctaveCheck()),
                           static_cast<CDialogBase *>(&m_dlg->m_dlgFull.TinnitusSeeker()),
                           static_cast<CDialogBase *>(&m_dlg->m_dlgFull), static_cast<CDialogBase *>(m_dlg->m_dlgSemi.get()),
                           static_cast<CDialogBase *>(&m_dlg->m_dlgAuto), static_cast<CDialogBase *>(&m_dlg->m_dlgCheckTone)})
      if (w->IsOpen()) return w;
    return nullptr;
  }

  ScriptedMessageBoxes m_boxes;
};

TEST_P(LostDeviceTest, TheDeviceIsSilencedBeforeThePortCloses) {
  const LossCase &c = GetParam();
  devsim::Options options;
  options.silentAfterMs = 0;  // it hears and logs, and answers only what the test sends for it
  devsim::SimDevice device(options);
  const devsim::Bytes reply = devsim::AudiometerReply(kEditionVador, 1, 2);

  CRIDIRIDlg &dlg = OpenWindow(&device);
  dlg.Button(kBtnConnect)->click();
  ASSERT_TRUE(device.SendRaw(reply));
  ASSERT_TRUE(WaitUntil([] { return g_bDeviceSeen != 0; }));
  Run(1800);
  dlg.Button(kBtnHeadPhone)->click();

  enum class Phase { Opening, Playing, Lost, Closing };
  Phase phase = Phase::Opening;
  size_t lostFrom = 0;
  bool wasSounding = false;
  QString toneTextAfterLoss;
  std::optional<uint32_t> tagAfterLoss, tagAfterRedraw;
  QImage chartAfterRedraw;
  bool chartClicked = false;
  const auto answering = [&] { return phase == Phase::Opening || phase == Phase::Playing; };
  Drive(dlg, c.modeButton, device, answering, [&](bool late) {
    if (late) phase = Phase::Closing;
    switch (phase) {
      case Phase::Opening:
        if (c.ready(dlg)) {
          phase = Phase::Playing;
          c.act(dlg);  // a check window runs its loop in here
          return false;
        }
        break;
      case Phase::Playing: {
        const Frames frames = device.ReceivedFrames();
        if (SoundingAfter(frames, frames.size())) {
          // From here on the reply line has failed.
          wasSounding = true;
          lostFrom = frames.size();
          phase = Phase::Lost;
        }
        break;
      }
      case Phase::Lost:
        if (m_boxes.Count() > 0) {
          CDialogBase *w = InnermostWindow();
          if (c.modeButton == kBtn6Band) toneTextAfterLoss = dlg.m_dlgSemi->GetDlgItemText(S::IDC_STATIC_TONE);
          if (c.modeButton == kBtnAnalysis) toneTextAfterLoss = dlg.m_dlgFull.GetDlgItemText(F::IDC_STATIC_TONE);
          tagAfterLoss = c.chartTransducer(dlg);
          if (w) SaveWindowShot(*w, QStringLiteral("lost_%1.png").arg(QString::fromStdString(c.name)));
          phase = Phase::Closing;
        }
        break;
      case Phase::Closing:
        // Innermost first; each close returns to the loop of the window below.
        if (CDialogBase *w = InnermostWindow()) {
          // Once the mode window is uppermost again, the operator reads a result off its
          // chart: the click redraws it after the loss has reset the transducer.
          QPoint at;
          QWidget *chart = ClickableChart(dlg, c.modeButton, &at);
          if (!chartClicked && chart && chart->window() == w) {
            chartClicked = true;
            MouseClick(chart, at);
            tagAfterRedraw = c.chartTransducer(dlg);
            chartAfterRedraw =
                GrabShot(*chart, QStringLiteral("lost_%1_chart_clicked.png").arg(QString::fromStdString(c.name)));
          }
          w->DestroyWindow();
          return false;
        }
        return true;
    }
    m_clock->Advance(20);
    return false;
  });

  ASSERT_TRUE(wasSounding) << "the window never played";
  ASSERT_EQ(m_boxes.Count(), 1) << "only the watchdog speaks of the lost device";
  EXPECT_EQ(m_boxes.Last().text, QStringLiteral("Invalid connection!\r\nPlease check the connection and press the OK button."));
  EXPECT_FALSE(g_ComPort.IsOpen());

  // The watchdog's two queries close the log; the windows' own closes found the port gone.
  const devsim::Bytes query = Bytes(test_frames::Make(0x12, {0xAA, 0x01, 0, 0, 0}));
  ASSERT_TRUE(WaitUntil([&] {
    const Frames f = device.ReceivedFrames();
    return f.size() >= lostFrom + 2 && f[f.size() - 1] == query && f[f.size() - 2] == query;
  }));
  const Frames frames = device.ReceivedFrames();
  const size_t queriesAt = frames.size() - 2;
  EXPECT_FALSE(SoundingAfter(frames, queriesAt)) << "the device was left playing";
  if (c.stopFrame) {
    // After the last frame that played something, the run's stop frame.
    size_t lastOn = 0;
    for (size_t i = 0; i < queriesAt; ++i)
      if (SoundingAfter(frames, i + 1)) lastOn = i;
    bool stopped = false;
    for (size_t i = lastOn + 1; i < queriesAt; ++i) stopped |= frames[i] == Bytes(test_frames::Ahl());
    EXPECT_TRUE(stopped) << "no stop frame after the last tone";
  }

  // The tone text of the 6-band and 72-band windows no longer names a tone.
  if (c.modeButton == kBtn6Band || c.modeButton == kBtnAnalysis) {
    EXPECT_EQ(toneTextAfterLoss.toStdString(), "OFF");
  }
  // The results were measured with headphones, whatever the lost connection forgot.
  if (tagAfterLoss) {
    EXPECT_EQ(*tagAfterLoss, 1u);
  }
  // And after a redraw that came after the reset, on screen too.
  QPoint unused;
  if (ClickableChart(dlg, c.modeButton, &unused)) {
    ASSERT_TRUE(tagAfterRedraw) << "the chart was never clicked after the loss";
    EXPECT_EQ(*tagAfterRedraw, 1u);
    EXPECT_TRUE(ShowsTransducerTag(chartAfterRedraw, 1));
  }
  EXPECT_EQ(g_nTransducer, 0u);
}


// The device's process ends while a tone plays: its line hangs up, so its replies stop and
// every later write fails. One loss gives one message: in a run, the run's, which says that
// the level being measured was not recorded; in manual use, the watchdog's. So it is whether
// the operator answers a box at once or reads it while the watchdog gives the device up
// behind it (time goes on behind a real box, in its own event loop).
class ReadingOperator final : public IMessageBoxPresenter {
 public:
  ReadingOperator(VirtualClock &clock, int readMs) : clock_(clock), readMs_(readMs) { SetMessageBoxPresenter(this); }
  ~ReadingOperator() override { SetMessageBoxPresenter(nullptr); }
  ReadingOperator(const ReadingOperator &) = delete;
  ReadingOperator &operator=(const ReadingOperator &) = delete;
  int Show(const MessageBoxRequest &r) override {
    texts.push_back(r.text);
    if (depth_++ == 0) clock_.Advance(readMs_);
    --depth_;
    return FirstButtonAnswer(r.buttons);
  }
  std::vector<QString> texts;
  // Every text shown, in order, for a failure message; says so when none was.
  std::string Shown() const {
    if (texts.empty()) return "no message box was shown";
    std::string out = std::to_string(texts.size()) + " message box(es) shown:";
    for (size_t i = 0; i < texts.size(); ++i)
      out += "\n  " + std::to_string(i + 1) + ": \"" + texts[i].toStdString() + "\"";
    return out;
  }

 private:
  VirtualClock &clock_;
  int readMs_;
  int depth_ = 0;
};

class VanishedDeviceTest : public ModeWindowDriverTest,
                           public ::testing::WithParamInterface<std::tuple<LossCase, int>> {};

TEST_P(VanishedDeviceTest, OneLossGivesOneMessage) {
  const LossCase &c = std::get<0>(GetParam());
  const bool run = c.stopFrame;
  ReadingOperator boxes(m_clock.clock(), std::get<1>(GetParam()));
  devsim::Options options;
  options.silentAfterMs = 0;  // the test speaks its replies for it while it lives
  auto device = std::make_unique<devsim::SimDevice>(options);
  const devsim::Bytes reply = devsim::AudiometerReply(kEditionVador, 1, 2);

  CRIDIRIDlg &dlg = OpenWindow(device.get());
  dlg.Button(kBtnConnect)->click();
  ASSERT_TRUE(device->SendRaw(reply));
  ASSERT_TRUE(WaitUntil([] { return g_bDeviceSeen != 0; }));
  Run(1800);
  dlg.Button(kBtnHeadPhone)->click();
  const bool automatic = c.modeButton == kBtnAutoMeasure;
  CDialogBase &window = c.modeButton == kBtn6Band ? static_cast<CDialogBase &>(*dlg.m_dlgSemi)
                        : automatic              ? static_cast<CDialogBase &>(dlg.m_dlgAuto)
                                                 : static_cast<CDialogBase &>(dlg.m_dlgFull);
  const int startId = c.modeButton == kBtn6Band ? int(S::IDC_BTN_AHL)
                      : automatic              ? int(A::IDC_BTN_START)
                                               : int(F::IDC_BTN_AHL);

  enum class Phase { Opening, Playing, Lost, Closing };
  Phase phase = Phase::Opening;
  int64_t lostAt = 0;
  bool portClosed = false, startAfterLoss = true, runAfterLoss = true;
  const auto answering = [&] { return phase == Phase::Opening || phase == Phase::Playing; };
  Drive(dlg, c.modeButton, *device, answering, [&](bool late) {
    if (late) phase = Phase::Closing;
    switch (phase) {
      case Phase::Opening:
        if (c.ready(dlg)) {
          phase = Phase::Playing;
          c.act(dlg);
          return false;
        }
        break;
      case Phase::Playing: {
        const Frames frames = device->ReceivedFrames();
        if (SoundingAfter(frames, frames.size())) {
          device->Stop();  // the process ends: the line hangs up
          lostAt = PlatformTickMs();
          phase = Phase::Lost;
        }
        break;
      }
      case Phase::Lost:
        // Well past the watchdog's five seconds, and the windows' link watches after it.
        if (PlatformTickMs() - lostAt > 12000) {
          portClosed = !g_ComPort.IsOpen();
          startAfterLoss = window.IsItemVisible(startId) && window.IsItemEnabled(startId);
          runAfterLoss = c.modeButton == kBtn6Band ? dlg.m_dlgSemi->AhlRunning()
                         : automatic              ? dlg.m_dlgAuto.IsItemVisible(A::IDC_BTN_STOP)
                                                  : dlg.m_dlgFull.AhlRunning();
          SaveWindowShot(window, QStringLiteral("vanished_%1_%2.png")
                                     .arg(QString::fromStdString(c.name))
                                     .arg(std::get<1>(GetParam())));
          phase = Phase::Closing;
        }
        break;
      case Phase::Closing:
        if (window.IsOpen()) {
          window.DestroyWindow();
          return false;
        }
        return true;
    }
    m_clock->Advance(20);
    return false;
  });

  ASSERT_NE(lostAt, 0) << "the window never played";
  EXPECT_TRUE(portClosed) << "the watchdog never gave the device up";
  EXPECT_FALSE(runAfterLoss);
  EXPECT_FALSE(startAfterLoss) << "START is out of reach once the device is given up";
  ASSERT_EQ(boxes.texts.size(), 1u) << boxes.Shown();
  if (automatic) {
    EXPECT_TRUE(boxes.texts.front().startsWith(QStringLiteral("The tone could not be sent to the audiometer")))
        << boxes.texts.front().toStdString();
  } else {
    EXPECT_EQ(boxes.texts.front(), run ? kAhlWriteFailedText : kConnectionLostText);
  }
  EXPECT_EQ(g_bWriteFailureTold, 0) << "the next loss would go untold";
}

INSTANTIATE_TEST_SUITE_P(Windows, VanishedDeviceTest,
                         ::testing::Combine(::testing::Values(kCases[0], kCases[1], kCases[2], kCases[3], kCases[4]),
                                            ::testing::Values(0, 6000)),
                         [](const ::testing::TestParamInfo<std::tuple<LossCase, int>> &info) {
                           return std::get<0>(info.param).name +
                                  (std::get<1>(info.param) ? "_BoxesReadWhileTimeGoesOn" : "_BoxesAnsweredAtOnce");
                         });

INSTANTIATE_TEST_SUITE_P(Windows, LostDeviceTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LossCase> &info) { return info.param.name; });

}  // namespace
