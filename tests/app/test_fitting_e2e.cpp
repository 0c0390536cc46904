// The fitting path end to end against the simulated hearing aid on a pseudo-terminal, as an
// operator takes it: Connect, MIR-Fitting, the device picture's OK, the fitting window with
// Apply, Coeff. Trans and the LEDs the aid lights, closing, and the link kept up afterwards.
// Time runs on the virtual clock in small steps with the device's frames let in between.
#include "app/device_picture.h"
#include "app/main_dlg.h"
#include "controls/led_button.h"
#include "devsim/sim_device.h"
#include "fitting/aid_frames.h"
#include "fitting/wv_mirfit.h"
#include "link/comport.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "platform/platform_clock.h"
#include "results/measurement_file.h"
#include "shared/globals.h"
#include "support/main_window_pty.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <chrono>
#include <functional>
#include <thread>
#include <utility>

using namespace MainIds;

namespace {

using W = CWV_MIRFIT;

// The clock of the test, with a hook that can be armed to run once, after the next blocking
// sleep. It stays installed until the windows are gone: their timers keep the clock they were
// started on.
class SleepHookClock final : public IPlatformClock {
 public:
  explicit SleepHookClock(VirtualClock &base) : m_base(base) { SetPlatformClock(this); }
  ~SleepHookClock() override { SetPlatformClock(&m_base); }
  SleepHookClock(const SleepHookClock &) = delete;
  SleepHookClock &operator=(const SleepHookClock &) = delete;
  void Arm(std::function<void()> hook) { m_hook = std::move(hook); }
  int64_t NowMs() override { return m_base.NowMs(); }
  void Sleep(int ms) override {
    m_base.Sleep(ms);
    if (auto hook = std::exchange(m_hook, nullptr)) hook();
  }
  void PaintingWait(int ms, QWidget *keepAlive) override { m_base.PaintingWait(ms, keepAlive); }
  int StartTimer(int ms, std::function<void()> fire) override { return m_base.StartTimer(ms, std::move(fire)); }
  void StopTimer(int handle) override { m_base.StopTimer(handle); }

 private:
  VirtualClock &m_base;
  std::function<void()> m_hook;
};

class FittingEndToEndTest : public MainWindowPtyTest {
 protected:
  void SetUp() override {
    MainWindowPtyTest::SetUp();
    g_bModeConfirmed = 0;
    g_nDeviceMode = kModeIdle;
    g_nRxFrameLen = 6;
    g_bAidValueReady = 0;
  }
  void TearDown() override {
    MainWindowPtyTest::TearDown();
    g_nDeviceMode = kModeIdle;
    g_nRxFrameLen = 6;
  }

  // One step of virtual time with a longer real pause than Run's, so that the aid, which
  // talks in real time, keeps pace with the watchdog's virtual seconds.
  void Step(int ms = 10) {
    m_clock->Advance(ms);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    QCoreApplication::processEvents();
  }
  void Run(int ms) {
    for (int t = 0; t < ms; t += 10) Step();
  }

  // One step of the operator's in the fitting window: done once `ready` holds.
  struct FitStep {
    std::function<bool(W &)> ready;
    std::function<void(W &)> act;
  };

  // Connects to `device`, opens the fitting window through the device picture and plays
  // `steps` in it in order, the first once its controls are alive; the last step closes the
  // window. Returns what went wrong, empty when every step was played and the window closed.
  QString PlayFitting(devsim::SimDevice &device, std::vector<FitStep> steps) {
    CRIDIRIDlg &dlg = OpenWindow(&device);
    dlg.Button(kBtnConnect)->click();
    Run(1800);
    if (!dlg.IsItemEnabled(kBtnMirFitting) || g_bDeviceSeen != 1) return QStringLiteral("no connection");
    Run(6000);
    if (!g_ComPort.IsOpen()) return QStringLiteral("the watchdog dropped the aid after Connect");
    device.ClearReceived();

    size_t next = 0;  // steps played
    bool pictureDone = false;
    bool pumping = true;
    int stepsWaiting = 0;
    QString failure;
    std::function<void()> tick = [&] {
      if (!pumping) return;
      QTimer::singleShot(1, &dlg, tick);
      // The windows below run their own loops, which let the frames in; here time only moves.
      m_clock->Advance(10);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      W &fit = dlg.m_dlgFitting;
      if (++stepsWaiting > 3000) {
        failure = QStringLiteral("stuck before step %1").arg(next);
        pumping = false;
        if (fit.IsOpen()) fit.DestroyWindow();
        if (dlg.m_dlgPicture->IsOpen()) dlg.m_dlgPicture->DestroyWindow();
        return;
      }
      if (!pictureDone) {
        if (dlg.m_dlgPicture->IsOpen()) {
          dlg.m_dlgPicture->Button(PictureIds::kOk)->click();
          pictureDone = true;
          stepsWaiting = 0;
        }
        return;
      }
      if (next == steps.size()) {
        if (!fit.IsOpen() && !dlg.m_dlgPicture->IsOpen()) pumping = false;
        return;
      }
      if (!fit.IsOpen() || (next == 0 && !fit.IsItemEnabled(W::kApplyIds[0]))) return;
      if (steps[next].ready && !steps[next].ready(fit)) return;
      stepsWaiting = 0;
      steps[next++].act(fit);
    };
    QTimer::singleShot(1, &dlg, tick);
    dlg.Button(kBtnMirFitting)->click();  // returns when the picture has closed
    for (int i = 0; i < 5000 && pumping; ++i) QCoreApplication::processEvents();
    pumping = false;
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    if (failure.isEmpty() && next < steps.size()) failure = QStringLiteral("only %1 steps played").arg(next);
    return failure;
  }

  ScriptedMessageBoxes m_boxes;  // the close prompt is answered Yes
  ScriptedFileDialogs m_files;
  QTemporaryDir m_dir;
  SleepHookClock m_sleepHook{m_clock.clock()};
};

// The band frame of band k as its texts give it.
devsim::Bytes BandWords(int k, const EqBandTexts &texts) {
  const auto words = EqBandWords(texts, kEqDefaultSampleRate, k);
  EXPECT_TRUE(words);
  const auto params = BandFrameParams(*words);
  return devsim::Bytes(params.begin(), params.end());
}

devsim::Bytes WordsOf(const devsim::Bytes &frame) { return devsim::Bytes(frame.begin() + 2, frame.end() - 1); }


std::vector<uint8_t> Commands(const std::vector<devsim::Bytes> &frames) {
  std::vector<uint8_t> c;
  for (const auto &f : frames) c.push_back(f.size() > 1 ? f[1] : 0);
  return c;
}

TEST_F(FittingEndToEndTest, ConnectFitAndCloseAgainstTheSimulatedHearingAid) {
  devsim::Options o;
  o.device = devsim::DeviceKind::HearingAid;
  o.periodMs = 40;
  devsim::SimDevice device(o);
  CRIDIRIDlg &dlg = OpenWindow(&device);
  ASSERT_FALSE(HasFailure());

  // Connect: the aid answers the audiometer's query, so the link comes up and stays up.
  dlg.Button(kBtnConnect)->click();
  Run(1800);
  ASSERT_TRUE(dlg.IsItemEnabled(kBtnMirFitting));
  ASSERT_EQ(g_bDeviceSeen, 1);
  Run(6000);
  ASSERT_TRUE(g_ComPort.IsOpen()) << "the watchdog dropped the aid after Connect";
  ASSERT_EQ(m_boxes.Count(), 0);
  device.ClearReceived();

  enum class Phase { Picture, Opening, Ready, Applied, Transferred, Closed };
  Phase phase = Phase::Picture;
  bool pumping = true;
  int stepsInPhase = 0;
  QString failure;
  std::vector<unsigned> ledStates;
  std::function<void()> step = [&] {
    if (!pumping) return;
    QTimer::singleShot(1, &dlg, step);
    // The windows below run their own loops, which let the frames in; here time only moves.
    m_clock->Advance(10);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (++stepsInPhase > 3000) {
      failure = QStringLiteral("stuck in phase %1").arg(static_cast<int>(phase));
      pumping = false;
      if (dlg.m_dlgFitting.IsOpen()) dlg.m_dlgFitting.DestroyWindow();
      if (dlg.m_dlgPicture->IsOpen()) dlg.m_dlgPicture->DestroyWindow();
      return;
    }
    W &fit = dlg.m_dlgFitting;
    auto next = [&](Phase p) {
      phase = p;
      stepsInPhase = 0;
    };
    switch (phase) {
      case Phase::Picture:
        if (dlg.m_dlgPicture->IsOpen()) {
          dlg.m_dlgPicture->Button(PictureIds::kOk)->click();
          next(Phase::Opening);
        }
        break;
      case Phase::Opening:
        if (fit.IsOpen() && fit.IsItemEnabled(W::kApplyIds[2])) {
          fit.SetDlgItemText(W::kGainIds[2], QStringLiteral("6"));
          fit.Button(W::kApplyIds[2])->click();
          next(Phase::Applied);
        }
        break;
      case Phase::Applied:
        if (device.BandMask() == 0x0004 && fit.Led(2)->GetState() == 1) {
          fit.Button(W::IDC_COEFF_TRANS)->click();
          next(Phase::Transferred);
        }
        break;
      case Phase::Transferred:
        if (!fit.TransLocked() && fit.IsItemEnabled(W::IDC_COEFF_TRANS) && device.BandMask() == 0x01FF &&
            fit.Led(8)->GetState() == 1) {
          for (int k = 0; k < kEqBands; ++k) ledStates.push_back(fit.Led(k)->GetState());
          fit.SendClose();  // answered Yes
          next(Phase::Closed);
        }
        break;
      case Phase::Ready:
      case Phase::Closed:
        if (!dlg.m_dlgPicture->IsOpen()) pumping = false;
        break;
    }
  };
  QTimer::singleShot(1, &dlg, step);
  dlg.Button(kBtnMirFitting)->click();  // returns when the picture has closed
  for (int i = 0; i < 5000 && pumping; ++i) QCoreApplication::processEvents();
  pumping = false;
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();

  ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
  ASSERT_EQ(phase, Phase::Closed);
  EXPECT_EQ(ledStates, std::vector<unsigned>(9, 1u));
  EXPECT_EQ(g_nDeviceMode, kModeSixBand);
  EXPECT_EQ(g_nRxFrameLen, 6);
  EXPECT_EQ(g_bModeConfirmed, 0);

  // What the aid received, in order: the fitting handshake, the window's begin frame, Apply
  // of band index 2, Coeff. Trans, and the closing frames.
  ASSERT_TRUE(device.WaitForFrames(20, 3000));
  const auto frames = device.ReceivedFrames();
  const std::vector<uint8_t> expected = {0x12, 0x12, 0x12, 0x12, 0x5A, 0x5A, 0x02, 0x5A, 0, 1, 2,
                                         3,    4,    5,    6,    7,    8,    0x5A, 0x12, 0x12};
  ASSERT_EQ(Commands(frames), expected);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(frames[static_cast<size_t>(i)][2], 0x55) << i;
  EXPECT_EQ(frames[18][2], 0xAA);
  EXPECT_EQ(frames[19][2], 0xAA);
  EXPECT_EQ(device.BadCheckCount(), 0u);
  // Band index 2 at 1000 Hz, Q 1, gain 6: the worked words, in Apply's frame and in the upload.
  const devsim::Bytes words(frames[6].begin() + 2, frames[6].end() - 1);
  const auto params = BandFrameParams({9089295, -14845478, 6279875, 14845478, -6980562});
  EXPECT_EQ(words, devsim::Bytes(params.begin(), params.end()));
  EXPECT_EQ(frames[10], frames[6]);

  // Back with the audiometer's replies: the link stays up.
  Run(6000);
  EXPECT_TRUE(g_ComPort.IsOpen());
  ASSERT_EQ(m_boxes.Count(), 1) << m_boxes.Last().text.toStdString();
  EXPECT_EQ(m_boxes.Last().caption, "EXIT");
  EXPECT_TRUE(dlg.IsItemEnabled(kBtnMirFitting));
  EXPECT_TRUE(dlg.IsItemEnabled(kBtnDisconnect));
}

// Band4 applied at -4 dB, then GAIN 11 refused: the box shows -4 again, nothing goes out, and
// Coeff. Trans sends the -4 dB band the aid already holds.
TEST_F(FittingEndToEndTest, ARefusedApplyLeavesTheBandTheAidHolds) {
  devsim::Options o;
  o.device = devsim::DeviceKind::HearingAid;
  o.periodMs = 40;
  devsim::SimDevice device(o);
  const int k = 4;  // screen Band4
  QString afterRefusal;
  const QString failure = PlayFitting(
      device, {{nullptr,
                [&](W &fit) {
                  fit.SetDlgItemText(W::kGainIds[k], QStringLiteral("-4"));
                  fit.Button(W::kApplyIds[k])->click();
                }},
               {[&](W &fit) { return device.BandMask() == (1u << k) && fit.Led(k)->GetState() == 1; },
                [&](W &fit) {
                  fit.SetDlgItemText(W::kGainIds[k], QStringLiteral("11"));
                  fit.Button(W::kApplyIds[k])->click();
                  afterRefusal = fit.GetDlgItemText(W::kGainIds[k]);
                }},
               // A second's link ticks: still lit, and nothing sent.
               {[&, n = 0](W &) mutable { return ++n > 100; },
                [&](W &fit) {
                  EXPECT_EQ(fit.Led(k)->GetState(), 1u);
                  fit.Button(W::IDC_COEFF_TRANS)->click();
                }},
               {[&](W &fit) { return !fit.TransLocked() && device.BandMask() == 0x01FF; },
                [&](W &fit) { fit.SendClose(); }}});
  ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
  EXPECT_EQ(afterRefusal, "-4");
  ASSERT_GE(m_boxes.Count(), 2);
  EXPECT_EQ(m_boxes.Records()[0].text, "Gain range is less than +10 dB.");
  EXPECT_EQ(m_boxes.Records()[0].caption, "Please again.");

  ASSERT_TRUE(device.WaitForFrames(20, 3000));
  const auto frames = device.ReceivedFrames();
  // Handshake, the window's begin frame, Apply of band 4, then straight to Coeff. Trans.
  const std::vector<uint8_t> expected = {0x12, 0x12, 0x12, 0x12, 0x5A, 0x5A, 0x04, 0x5A, 0, 1, 2,
                                         3,    4,    5,    6,    7,    8,    0x5A, 0x12, 0x12};
  ASSERT_EQ(Commands(frames), expected);
  const devsim::Bytes held = BandWords(k, {"2000", "1.0", "-4", "Peaking"});
  EXPECT_EQ(WordsOf(frames[6]), held);
  EXPECT_EQ(WordsOf(frames[12]), held);
  EXPECT_EQ(device.BadCheckCount(), 0u);
}

// With a prescription fine-tuned (Band3 +2 dB, applied), a click on Right answered No keeps
// the radios and the bands and sends nothing; Yes then prescribes the right ear, and still
// nothing goes to the aid.
TEST_F(FittingEndToEndTest, AnEarSwitchAnsweredNoKeepsTheFineTuning) {
  devsim::Options o;
  o.device = devsim::DeviceKind::HearingAid;
  o.periodMs = 40;
  devsim::SimDevice device(o);
  MeasurementData d;
  for (int b = 0; b < kSemiBands; ++b) {
    d.levels[static_cast<size_t>(SemiLevelIndex(0, b))] = static_cast<LevelCode>(10 + 10 * b);
    d.levels[static_cast<size_t>(SemiLevelIndex(1, b))] = 45;
  }
  const QString path = m_dir.filePath(QStringLiteral("m.txt"));
  ASSERT_TRUE(WriteMeasurementFile(path, d));
  struct Seen {
    bool left = false, right = false;
    QString band3;
  } afterNo, afterYes;
  size_t framesBefore = 0;
  const auto see = [](W &fit) {
    return Seen{fit.IsDlgButtonChecked(W::IDC_RADIO_LEFT), fit.IsDlgButtonChecked(W::IDC_RADIO_RIGHT),
                fit.GetDlgItemText(W::kGainIds[2])};
  };
  const QString failure = PlayFitting(
      device, {{nullptr,
                [&](W &fit) {
                  m_files.Push(path);
                  fit.Button(W::IDC_MEASURE_LOAD)->click();
                  fit.SetDlgItemText(W::kGainIds[2], QStringLiteral("2"));
                  fit.Button(W::kApplyIds[2])->click();
                }},
               {[&](W &) { return device.BandMask() == 0x0004; },
                [&](W &fit) {
                  framesBefore = device.ReceivedFrames().size();
                  m_boxes.Push(IDNO);
                  fit.Button(W::IDC_RADIO_RIGHT)->click();
                  afterNo = see(fit);
                  m_boxes.Push(IDYES);
                  fit.Button(W::IDC_RADIO_RIGHT)->click();
                  afterYes = see(fit);
                }},
               {[&, n = 0](W &) mutable { return ++n > 50; }, [&](W &fit) { fit.SendClose(); }}});
  ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
  EXPECT_TRUE(afterNo.left);
  EXPECT_FALSE(afterNo.right);
  EXPECT_EQ(afterNo.band3, "2");
  EXPECT_FALSE(afterYes.left);
  EXPECT_TRUE(afterYes.right);
  EXPECT_EQ(afterYes.band3, "3.9");  // the right ear is flat
  ASSERT_GE(m_boxes.Count(), 2);
  EXPECT_EQ(m_boxes.Records()[0].caption, "Right");
  EXPECT_EQ(m_boxes.Records()[1].caption, "Right");

  ASSERT_TRUE(device.WaitForFrames(framesBefore + 3, 3000));
  const auto frames = device.ReceivedFrames();
  // After the radio clicks only the closing frames.
  EXPECT_EQ(Commands({frames.begin() + static_cast<std::ptrdiff_t>(framesBefore), frames.end()}),
            (std::vector<uint8_t>{0x5A, 0x12, 0x12}));
  EXPECT_EQ(WordsOf(frames[framesBefore - 1]), BandWords(2, {"1000", "1.0", "2", "Peaking"}));
}

// The aid vanishes just after Coeff. Trans's begin frame: the message says to save the
// setting before closing, and the close question says the bands are not saved.
TEST_F(FittingEndToEndTest, AnUploadCutShortAsksForFileSaveBeforeClosing) {
  devsim::Options o;
  o.device = devsim::DeviceKind::HearingAid;
  o.periodMs = 40;
  devsim::SimDevice device(o);
  size_t framesBefore = 0;
  std::vector<devsim::Bytes> received;
  const QString failure = PlayFitting(
      device, {{nullptr, [&](W &fit) {
                  framesBefore = device.ReceivedFrames().size();
                  // Gone once the begin frame has reached it: the band frames find no line.
                  m_sleepHook.Arm([&] {
                    EXPECT_TRUE(device.WaitForFrames(framesBefore + 1, kWaitMs));
                    received = device.ReceivedFrames();
                    device.Stop();
                  });
                  fit.Button(W::IDC_COEFF_TRANS)->click();
                  m_boxes.Push(IDNO);
                  fit.SendClose();
                  m_boxes.Push(IDYES);
                  fit.SendClose();
                }}});
  ASSERT_TRUE(failure.isEmpty()) << failure.toStdString();
  ASSERT_EQ(received.size(), framesBefore + 1);
  EXPECT_EQ(received.back()[1], 0x5A);
  EXPECT_EQ(device.ReceivedFrames().size(), received.size()) << "nothing after the begin frame";
  ASSERT_GE(m_boxes.Count(), 3);
  EXPECT_EQ(m_boxes.Records()[0].caption, "Error Occurred");
  EXPECT_TRUE(m_boxes.Records()[0].text.endsWith(
      "Please save the setting with File save before you close this window: it opens again with the default bands."))
      << m_boxes.Records()[0].text.toStdString();
  for (int i : {1, 2}) {
    EXPECT_EQ(m_boxes.Records()[static_cast<size_t>(i)].caption, "EXIT");
    EXPECT_EQ(m_boxes.Records()[static_cast<size_t>(i)].text,
              "저장하지 않은 밴드 값이 있습니다. 종료 하시겠습니까?\r\n"
              "The bands hold values that are not saved. Are you sure you want to quit?");
  }
}

}  // namespace
