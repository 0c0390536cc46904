// Both automatic threshold runs end to end against the simulated audiometer on a
// pseudo-terminal: every frame the windows write crosses the line unchanged and in order,
// and the device's log holds each one.
#include "audiometry/semi_test.h"
#include "audiometry/threshold_run.h"
#include "audiometry/tx_full_chk.h"
#include "audiometry/tx_semi_chk.h"
#include "link/comport.h"
#include "link/frame.h"
#include "platform/file_dialog.h"
#include "results/analysis_file.h"
#include "results/measurement_file.h"
#include "shared/globals.h"
#include "devsim/sim_device.h"
#include "support/devsim_port.h"
#include "support/frame_recorder.h"
#include "support/test_frames.h"
#include "support/timed_keys.h"

#include <QAbstractButton>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

bool IsToneOn(const Bytes &f) { return f.size() == 8 && f[1] == kCmdTone && f[6] == 1; }

// Answers every tone as soon as a person can (kAnswerReactionMs after it, kSameAnswerMs after
// the last answer) until `answers` answers were given, then lets the run end.
void AnswerEveryTone(VirtualClock &clock, const TeeFrameRecorder &tee, QWidget *window, int answers) {
  size_t seen = tee.frames.size();
  std::optional<int64_t> last;
  for (int guard = 0; guard < 20000 && answers > 0; ++guard) {
    clock.Advance(10);
    for (; seen < tee.frames.size(); ++seen) {
      if (IsToneOn(tee.frames[seen]) && answers > 0) {
        clock.Advance(kAnswerReactionMs);
        if (last && clock.NowMs() < *last + kSameAnswerMs) clock.Advance(*last + kSameAnswerMs - clock.NowMs());
        last = clock.NowMs();
        timed_keys::Tap(clock, window, Qt::Key_Return);
        --answers;
      }
    }
  }
  clock.Advance(5000);
}

// The level byte of a tone frame, left pair or right pair.
int ToneLevel(const Bytes &f) { return f[2] != 0 ? f[3] : f[5]; }

// How a client gives each answer.
enum class Presses {
  Twice80,   // Enter, and Enter again 80 ms later: a bouncing key, a quick double tap
  Twice300,  // a double tap 300 ms apart, later than anyone reacts to a new tone
  Held,      // Enter held down for 2 s, repeated as X11 repeats it
};

const char *Name(Presses how) {
  switch (how) {
    case Presses::Twice80: return "double press 80 ms apart";
    case Presses::Twice300: return "double tap 300 ms apart";
    case Presses::Held: return "Enter held for 2 s";
  }
  return "";
}

// What a scripted client did in a run.
struct ClientRun {
  std::vector<int> answered;  // the level of every tone answered
  int64_t lastAnswerAt = 0;   // the first press of the last answer
  int64_t endedAt = 0;        // when the run was first seen over
};

// A client who hears from `hearsFrom` and answers every tone heard 300 ms after it starts, as
// `how` says. Runs until the window's run is over and a second more has passed.
template <typename Window>
ClientRun AnsweringClient(VirtualClock &clock, const TeeFrameRecorder &tee, Window &window, int hearsFrom,
                          Presses how) {
  ClientRun run;
  size_t seen = tee.frames.size();
  bool started = false;
  for (int guard = 0; guard < 100000 && (!started || window.AhlRunning()); ++guard) {
    clock.Advance(10);
    started = started || window.AhlRunning();
    for (; seen < tee.frames.size(); ++seen) {
      const Bytes &f = tee.frames[seen];
      if (!IsToneOn(f) || ToneLevel(f) < hearsFrom) continue;
      run.answered.push_back(ToneLevel(f));
      clock.Advance(300);
      run.lastAnswerAt = clock.NowMs();
      if (how == Presses::Held) {
        timed_keys::Hold(clock, &window, Qt::Key_Return, 2000);
      } else {
        const int gap = how == Presses::Twice80 ? 80 : 300;
        for (int k = 0; k < 2; ++k) {
          timed_keys::Press(clock, &window, Qt::Key_Return);
          clock.Advance(gap / 2);
          timed_keys::Release(clock, &window, Qt::Key_Return);
          clock.Advance(gap - gap / 2);
        }
      }
      seen = tee.frames.size() - 1;  // the tones that started meanwhile were not heard yet
    }
  }
  run.endedAt = clock.NowMs();
  clock.Advance(1000);
  return run;
}

// An audiometer of edition 0xA3 on a pseudo-terminal with the port open to it.
class RunsOnSimulatedAudiometer : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
  void TearDown() override {
    g_ComPort.ClosePort();
    if (device_) device_->Stop();
    g_bTxError = 0;
    g_bRxCheckError = 0;
  }
  // `logPath`: where the device writes every frame it receives, when given.
  void StartDevice(const QString &logPath = {}) {
    devsim::Options o;
    o.edition = kEditionRudovu;
    o.periodMs = 60000;  // no unasked replies: the windows send, the device listens
    o.logPath = logPath.toStdString();
    device_.emplace(o);
    ASSERT_TRUE(StartAndOpenPort(*device_));
  }
  // Every frame the windows wrote reached the device unchanged and in order.
  void ExpectTheDeviceReceived(const std::vector<Bytes> &frames) {
    ASSERT_TRUE(device_->WaitForFrames(frames.size(), 10000));
    EXPECT_EQ(device_->ReceivedFrames(), frames);
  }

  QTemporaryDir dir_;
  std::optional<devsim::SimDevice> device_;
};

TEST_F(RunsOnSimulatedAudiometer, TheDeviceLogsEveryFrameOfBothRuns) {
  QTemporaryDir &dir = dir_;
  ASSERT_NO_FATAL_FAILURE(StartDevice(dir.filePath("device.log")));
  devsim::SimDevice &device = *device_;
  {
    ScopedVirtualClock clock;
    ScriptedMessageBoxes boxes;
    TeeFrameRecorder tee;
    {
      CTX_FULL_CHK full;
      ASSERT_TRUE(full.Open());
      clock->Advance(1000);
      full.CheckDlgButton(CTX_FULL_CHK::AhlBoxId(1), true);
      full.Button(CTX_FULL_CHK::IDC_BTN_AHL)->click();
      AnswerEveryTone(clock.clock(), tee, &full, 12);
      EXPECT_FALSE(full.AhlRunning());
      full.SetModified(false);
      full.SendClose();
    }
    {
      CTX_SEMI_CHK semi;
      ASSERT_TRUE(semi.Open());
      clock->Advance(1000);
      semi.Button(CTX_SEMI_CHK::IDC_BTN_AHL)->click();
      AnswerEveryTone(clock.clock(), tee, &semi, 12);
      EXPECT_FALSE(semi.AhlRunning());
      g_bSemiModified = 0;
      semi.SendClose();
    }
    ASSERT_GT(tee.frames.size(), 60u);
    ExpectTheDeviceReceived(tee.frames);
    EXPECT_EQ(device.BadCheckCount(), 0u);
    size_t stops = 0;
    for (const Bytes &f : tee.frames) stops += f[1] == kCmdAutoTone;
    EXPECT_EQ(stops, 4u);  // each run's start and end

    g_ComPort.ClosePort();
    device.Stop();
    QFile log(dir.filePath("device.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = log.readAll().split('\n');
    ASSERT_GE(lines.size(), static_cast<qsizetype>(tee.frames.size()));
    for (size_t i = 0; i < tee.frames.size(); ++i)
      EXPECT_EQ(lines[static_cast<qsizetype>(i)].toStdString(), devsim::HexLine(tee.frames[i])) << i;
  }
}

// A client who hears from code 30 and gives each answer with a double press (a bouncing key,
// a double tap) or by holding Enter: the second press, or the held key's repeats, answer
// nothing, neither the next band's first tone nor, after the run's last answer, a manual step,
// nor do they cut the 72-band run's last pause short. Every band is recorded at the level that
// the client answered, the files say so, and no tone plays after the run.
TEST_F(RunsOnSimulatedAudiometer, ADoublePressOrAHeldKeyAnswersOnceInBothRuns) {
  ASSERT_NO_FATAL_FAILURE(StartDevice());
  ScopedVirtualClock clock;
  clock->Advance(1000);  // key events carry the clock's time, never 0
  ScriptedMessageBoxes boxes;
  ScriptedFileDialogs files;
  TeeFrameRecorder tee;
  for (const Presses how : {Presses::Twice80, Presses::Twice300, Presses::Held}) {
    SCOPED_TRACE(Name(how));
    const QString base = dir_.filePath(QString::number(static_cast<int>(how)));
    {
      CTX_SEMI_CHK semi;
      ASSERT_TRUE(semi.Open());
      clock->Advance(1000);
      semi.Button(CTX_SEMI_CHK::IDC_BTN_AHL)->click();
      const std::vector<int> answered = AnsweringClient(clock.clock(), tee, semi, 30, how).answered;
      ASSERT_FALSE(semi.AhlRunning());
      ASSERT_EQ(answered.size(), 12u);  // both passes, one answer per frequency
      // The fine pass's answers are the results: each the first level of 30 or more played.
      for (int b = 0; b < kSemiBands; ++b) {
        EXPECT_EQ(SemiLevelAt(0, b), answered[static_cast<size_t>(kSemiBands + b)]) << b;
        EXPECT_GE(SemiLevelAt(0, b), 30) << b;
      }
      // The run's last frame is its stop frame: no manual step played a tone after it.
      EXPECT_EQ(tee.frames.back(), test_frames::Ahl());
      files.Push(base + "_semi.txt");
      semi.Button(CTX_SEMI_CHK::IDC_BTN_SAVE)->click();
      MeasurementData saved;
      ASSERT_TRUE(ReadMeasurementFile(base + "_semi.txt", &saved));
      for (int b = 0; b < kSemiBands; ++b)
        EXPECT_EQ(saved.levels[static_cast<size_t>(SemiLevelIndex(0, b))], SemiLevelAt(0, b)) << b;
      semi.SendClose();
    }
    {
      CTX_FULL_CHK full;
      ASSERT_TRUE(full.Open());
      clock->Advance(1000);
      full.CheckDlgButton(CTX_FULL_CHK::AhlBoxId(2), true);
      full.Button(CTX_FULL_CHK::IDC_BTN_AHL)->click();
      const size_t runStart = tee.frames.size();
      const ClientRun run = AnsweringClient(clock.clock(), tee, full, 30, how);
      ASSERT_FALSE(full.AhlRunning());
      ASSERT_EQ(run.answered.size(), 12u);
      for (int k = 0; k < kBandSemitones; ++k) {
        EXPECT_EQ(g_bandLevel[static_cast<size_t>(2 * kBandSemitones + k)], run.answered[static_cast<size_t>(k)]) << k;
        EXPECT_GE(g_bandLevel[static_cast<size_t>(2 * kBandSemitones + k)], 30) << k;
      }
      // Nothing after the octave's last answer cut the pause short: the run ended after the
      // whole pause, and nothing played after its stop frame.
      EXPECT_GE(run.endedAt - run.lastAnswerAt, 1500);
      size_t stop = tee.frames.size();
      for (size_t i = runStart + 1; i < tee.frames.size(); ++i)
        if (tee.frames[i] == test_frames::Ahl()) stop = i;
      ASSERT_LT(stop, tee.frames.size());
      for (size_t i = stop; i < tee.frames.size(); ++i) EXPECT_FALSE(IsToneOn(tee.frames[i])) << i;
      files.Push(base + "_full.dgs");
      full.Button(CTX_FULL_CHK::IDC_BTN_SAVE)->click();
      AnalysisTables saved;
      ASSERT_TRUE(ReadAnalysisFile(base + "_full.dgs", &saved));
      for (int k = 0; k < kBandSemitones; ++k)
        EXPECT_EQ(saved.level[static_cast<size_t>(BandIndexOfRow(2, k))], run.answered[static_cast<size_t>(k)]) << k;
      EXPECT_FALSE(full.Modified());
      full.SendClose();
    }
  }
  ExpectTheDeviceReceived(tee.frames);
}

// The 72-band window's two ways of silencing a tone, as the device receives them: STOP
// pressed while replies arrive damaged (the flag the frame handler sets after six bad check
// bytes) ends the run with its end frames and nothing plays after it; a load then silences a
// right-ear tone with the tone-off of that band on the right pair.
TEST_F(RunsOnSimulatedAudiometer, StopThroughDamagedRepliesAndALoadSilenceTheTone) {
  ASSERT_NO_FATAL_FAILURE(StartDevice());
  {
    ScopedVirtualClock clock;
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs files;
    TeeFrameRecorder tee;
    AnalysisTables file;
    file.level.fill(30);
    ASSERT_TRUE(WriteAnalysisFile(dir_.filePath("r.dgs"), file));

    CTX_FULL_CHK full;
    ASSERT_TRUE(full.Open());
    clock->Advance(1000);
    full.CheckDlgButton(CTX_FULL_CHK::AhlBoxId(0), true);
    full.Button(CTX_FULL_CHK::IDC_BTN_AHL)->click();
    clock->Advance(1600 + 2000);  // the first band climbs
    ASSERT_TRUE(full.AhlRunning());
    g_bRxCheckError = 1;
    clock->Advance(5000);
    ASSERT_TRUE(full.IsItemEnabled(CTX_FULL_CHK::IDC_BTN_AHL));
    const size_t beforeStop = tee.frames.size();
    full.Button(CTX_FULL_CHK::IDC_BTN_AHL)->click();
    ASSERT_FALSE(full.AhlRunning());
    clock->Advance(10000);
    g_bRxCheckError = 0;
    clock->Advance(1000);
    ASSERT_EQ(tee.frames.size(), beforeStop + 4);
    EXPECT_EQ(tee.frames.back(), test_frames::Ahl());
    for (size_t i = beforeStop; i < tee.frames.size(); ++i) EXPECT_FALSE(IsToneOn(tee.frames[i])) << i;

    full.Button(CTX_FULL_CHK::IDC_RADIO_RIGHT)->click();
    full.Button(CTX_FULL_CHK::BandButtonId(3))->click();
    ASSERT_TRUE(IsToneOn(tee.frames.back()));
    const uint8_t level = tee.frames.back()[5];
    boxes.Push(IDNO);  // the run's levels are not saved first
    files.Push(dir_.filePath("r.dgs"));
    full.Button(CTX_FULL_CHK::IDC_BTN_LOAD)->click();
    EXPECT_EQ(tee.frames.back(), test_frames::Tone(1, 0x13, level, false));
    full.SetModified(false);
    full.SendClose();
    ExpectTheDeviceReceived(tee.frames);
  }
}

}  // namespace
