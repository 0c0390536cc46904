// Both automatic threshold runs end to end against the simulated audiometer on a
// pseudo-terminal: every frame the windows write crosses the line unchanged and in order,
// and the device's log holds each one.
#include "audiometry/automeasure.h"
#include "audiometry/semi_test.h"
#include "audiometry/threshold_run.h"
#include "audiometry/tx_full_chk.h"
#include "audiometry/tx_semi_chk.h"
#include "link/comport.h"
#include "link/frame.h"
#include "platform/file_dialog.h"
#include "platform/message_box.h"
#include "results/analysis_file.h"
#include "results/measurement_file.h"
#include "shared/globals.h"
#include "devsim/sim_device.h"
#include "support/devsim_port.h"
#include "support/frame_recorder.h"
#include "support/input_events.h"
#include "support/test_frames.h"
#include "support/timed_keys.h"

#include <QAbstractButton>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <thread>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

bool IsToneOn(const Bytes &f) { return f.size() == 8 && f[1] == kCmdTone && f[6] == 1; }

// Answers every tone as soon as a person can (kAnswerReactionMs after it, kAnswerBurstGapMs
// after the last answer) until `answers` answers were given, then lets the run end.
void AnswerEveryTone(VirtualClock &clock, const TeeFrameRecorder &tee, QWidget *window, int answers) {
  size_t seen = tee.frames.size();
  std::optional<int64_t> last;
  for (int guard = 0; guard < 20000 && answers > 0; ++guard) {
    clock.Advance(10);
    for (; seen < tee.frames.size(); ++seen) {
      if (IsToneOn(tee.frames[seen]) && answers > 0) {
        clock.Advance(kAnswerReactionMs);
        if (last && clock.NowMs() < *last + kAnswerBurstGapMs)
          clock.Advance(*last + kAnswerBurstGapMs - clock.NowMs());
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

// How a client gives each answer: Enter held down for 2 s, repeated as X11 repeats it, or
// taps at these times from the first.
struct Presses {
  const char *name;
  std::vector<int> at;
  bool held = false;
};
const Presses kPressings[] = {
    {"double press 80 ms apart", {0, 80}},  // a bouncing key, a quick double tap
    {"double tap 300 ms apart", {0, 300}},  // later than anyone reacts to a new tone
    // An elderly client making sure: the second press lands in the next band's first tone,
    // more than 250 ms into it.
    {"second press 600 ms later", {0, 600}},
    {"second press 750 ms later", {0, 750}},
    {"second press 900 ms later", {0, 900}},
    {"three presses 450 ms apart", {0, 450, 900}},
    {"Enter held for 2 s", {0}, true},
};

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
                          const Presses &how) {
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
      if (how.held) {
        timed_keys::Hold(clock, &window, Qt::Key_Return, 2000);
      } else {
        const int64_t first = clock.NowMs();
        for (size_t k = 0; k < how.at.size(); ++k) {
          const int next = k + 1 < how.at.size() ? how.at[k + 1] : how.at[k] + 160;
          clock.Advance(first + how.at[k] - clock.NowMs());
          timed_keys::Press(clock, &window, Qt::Key_Return);
          clock.Advance(std::min(80, (next - how.at[k]) / 2));
          timed_keys::Release(clock, &window, Qt::Key_Return);
        }
        clock.Advance(first + how.at.back() + 160 - clock.NowMs());
      }
      seen = tee.frames.size() - 1;  // the tones that started meanwhile were not heard yet
    }
  }
  run.endedAt = clock.NowMs();
  clock.Advance(1000);
  return run;
}

// A client who presses often: after every tone heard (from `hearsFrom` on), `delays` later in
// turn, once or as a double tap; or a tap every `tapEveryMs` from START on, whatever plays.
struct PressingClient {
  const char *name;
  int levelsBefore;  // every band of the run's rows before START
  int hearsFrom;
  std::vector<int> delays;
  std::vector<int> taps;  // offsets of the presses of one answer
  int tapEveryMs;
  int maxRises;  // tones a band may climb past the first one the client heard
};
const PressingClient kPressingClients[] = {
    // Every band plays loud enough from its first tone: each tone is pressed, and a press within
    // a second of the answer taken is that answer, so each band takes the second tone's press.
    {"presses 300 to 600 ms after every tone", kLevelCodeUntested, 0, {300, 450, 600, 350, 550, 400}, {0}, 0, 1},
    {"hears from 20 and presses 300 to 600 ms after every tone heard", 60, 20, {600, 300, 500, 350, 450}, {0}, 0, 1},
    {"taps every 900 ms", kLevelCodeUntested, 0, {}, {}, 900, 1},
    {"double taps 600 ms apart", kLevelCodeUntested, 30, {300}, {0, 600}, 0, 0},
    {"double taps 750 ms apart", kLevelCodeUntested, 30, {300}, {0, 750}, 0, 0},
    {"double taps 900 ms apart", kLevelCodeUntested, 30, {300}, {0, 900}, 0, 0},
};

// The tones a band played in turn, from its first: one stretch per band and pass.
struct BandTones {
  int code = 0;  // frequency code of the tone frame
  std::vector<int> levels;
  // The band's first other frame: its tone-off at the answer (72-band), the next band's tone
  // 10 ms after it (6-band).
  std::optional<int64_t> answeredAt;
};

// Plays `client` against the window's run from START until the run is over and the presses it
// still owed are made; returns the run's tones, each band's stretch in turn.
template <typename Window>
std::vector<BandTones> PlayPressingClient(VirtualClock &clock, const TimedFrameRecorder &tee, Window &window,
                                          const PressingClient &client) {
  const size_t runStart = tee.sent.size();
  size_t seen = runStart, runEnd = 0;
  std::vector<int64_t> pressAt;
  int64_t releaseAt = -1;  // when the held press is released; -1: no press held
  size_t heard = 0;
  if (client.tapEveryMs > 0) pressAt.push_back(clock.NowMs() + client.tapEveryMs);
  for (int guard = 0; guard < 100000 && (runEnd == 0 || !pressAt.empty() || releaseAt >= 0); ++guard) {
    std::sort(pressAt.begin(), pressAt.end());
    int64_t next = clock.NowMs() + 10;
    if (!pressAt.empty()) next = std::min(next, pressAt.front());
    if (releaseAt >= 0) next = std::min(next, releaseAt);
    clock.Advance(std::max<int64_t>(0, next - clock.NowMs()));
    const int64_t now = clock.NowMs();
    const bool pressDue = !pressAt.empty() && pressAt.front() <= now;
    if (releaseAt >= 0 && (releaseAt <= now || pressDue)) {
      timed_keys::Release(clock, &window, Qt::Key_Return);
      releaseAt = -1;
      if (pressDue) clock.Advance(1);  // a press stamped as its release would be the key held
    }
    if (pressDue) {
      pressAt.erase(pressAt.begin());
      timed_keys::Press(clock, &window, Qt::Key_Return);
      releaseAt = clock.NowMs() + 60;
      if (client.tapEveryMs > 0 && runEnd == 0) pressAt.push_back(now + client.tapEveryMs);
    }
    for (; seen < tee.sent.size(); ++seen) {
      const Bytes &f = tee.sent[seen].frame;
      if (runEnd != 0 || client.tapEveryMs > 0 || !IsToneOn(f) || ToneLevel(f) < client.hearsFrom) continue;
      const int64_t at = tee.sent[seen].at + client.delays[heard++ % client.delays.size()];
      for (const int tap : client.taps) pressAt.push_back(at + tap);
    }
    if (runEnd == 0 && !window.Run().Active()) {
      runEnd = tee.sent.size();
      if (client.tapEveryMs > 0) pressAt.clear();  // the client stops with the run
    }
  }
  clock.Advance(1000);
  std::vector<BandTones> bands;
  for (size_t i = runStart; i < runEnd; ++i) {
    const Bytes &f = tee.sent[i].frame;
    const int code = f[2] != 0 ? f[2] : f[4];
    const bool sameBand = !bands.empty() && IsToneOn(f) && bands.back().code == code;
    // The tone type goes before each tone.
    if (!bands.empty() && !sameBand && f[1] != 0xA5 && !bands.back().answeredAt)
      bands.back().answeredAt = tee.sent[i].at;
    if (!IsToneOn(f)) continue;
    if (!sameBand) bands.push_back({code, {}, {}});
    bands.back().levels.push_back(ToneLevel(f));
  }
  // Nothing played after the run: no press was taken as a manual step.
  for (size_t i = runEnd; i < tee.sent.size(); ++i) EXPECT_FALSE(IsToneOn(tee.sent[i].frame)) << i;
  return bands;
}

// What every client above must get from a run: each band recorded within `maxRises` tones of
// the first one the client heard (so none climbed to the top while he pressed), and no band
// answered within a second of the answer before it. `last` gets each band's last level, by code.
void CheckPressingClient(const std::vector<BandTones> &bands, const PressingClient &client, std::map<int, int> *last) {
  for (size_t i = 0; i < bands.size(); ++i) {
    const BandTones &b = bands[i];
    SCOPED_TRACE(testing::Message() << "band " << i << " code 0x" << std::hex << b.code);
    const auto heard = std::find_if(b.levels.begin(), b.levels.end(), [&](int l) { return l >= client.hearsFrom; });
    ASSERT_NE(heard, b.levels.end()) << "answered unheard";
    EXPECT_LE(b.levels.end() - heard - 1, client.maxRises);
    EXPECT_LT(b.levels.back(), kLevelCodeMax);
    ASSERT_TRUE(b.answeredAt);
    if (i > 0) {
      EXPECT_GE(*b.answeredAt - *bands[i - 1].answeredAt, kAnswerBurstGapMs);
    }
    (*last)[b.code] = b.levels.back();
  }
}

// Stands in for the main window's handling of the replies, which this folder cannot see: the
// sixth reply in a row with a bad check byte raises the link error, a good one clears it.
class ReplyChecker final : public IFrameTarget {
 public:
  ReplyChecker() : previous_(g_hFrameTarget) {
    g_hFrameTarget = this;
    g_nRxFrameLen = 6;  // the audiometer's reply
  }
  ~ReplyChecker() override {
    g_hFrameTarget = previous_;
    g_nRxFrameLen = 0;
  }
  ReplyChecker(const ReplyChecker &) = delete;
  ReplyChecker &operator=(const ReplyChecker &) = delete;

  void OnReceiveFrame(const uint8_t *raw, int frameLen) override {
    ++received;
    if (CheckByte(&raw[1], static_cast<size_t>(frameLen - 1), kSeedDefault) == raw[frameLen]) {
      bad_ = 0;
      g_bRxCheckError = 0;
    } else if (++bad_ > 5) {
      g_bRxCheckError = 1;
    }
  }
  // Runs the event loop in real time until `n` replies in all have been handed over.
  bool WaitForReplies(size_t n) const {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (received < n) {
      if (std::chrono::steady_clock::now() >= end) return false;
      QCoreApplication::processEvents();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  size_t received = 0;

 private:
  IFrameTarget *previous_;
  int bad_ = 0;
};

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
      ActivateWindow(&full);  // as the window system does: the client's Enter reaches it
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
      ActivateWindow(&semi);  // as the window system does: the client's Enter reaches it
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

// A client who hears from code 30 and gives each answer with more than one press (a bouncing
// key, a double tap, a making-sure press up to 900 ms later, three taps within the second) or by holding
// Enter: the later presses, or the held key's repeats, answer nothing, neither the next band's
// first tone nor, after the run's last answer, a manual step, nor do they cut the 72-band
// run's last pause short. Every band is recorded at the level that the client answered, the
// files say so, and no tone plays after the run.
TEST_F(RunsOnSimulatedAudiometer, ADoublePressOrAHeldKeyAnswersOnceInBothRuns) {
  ASSERT_NO_FATAL_FAILURE(StartDevice());
  ScopedVirtualClock clock;
  clock->Advance(1000);  // key events carry the clock's time, never 0
  ScriptedMessageBoxes boxes;
  ScriptedFileDialogs files;
  TeeFrameRecorder tee;
  for (const Presses &how : kPressings) {
    SCOPED_TRACE(how.name);
    const QString base = dir_.filePath(QString::number(&how - kPressings));
    {
      CTX_SEMI_CHK semi;
      ASSERT_TRUE(semi.Open());
      ActivateWindow(&semi);  // as the window system does: the client's Enter reaches it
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
      ActivateWindow(&full);  // as the window system does: the client's Enter reaches it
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

// Clients who press often, in the 6-band run: at every tone, tapping on, double taps. Each band
// is recorded at the tone whose press was taken, the measurement file says so, and presses
// within a second of an answer change nothing.
TEST_F(RunsOnSimulatedAudiometer, SixBandRunTakesOneAnswerABandFromClientsWhoPressOften) {
  ASSERT_NO_FATAL_FAILURE(StartDevice());
  ScopedVirtualClock clock;
  clock->Advance(1000);  // key events carry the clock's time, never 0
  ScriptedMessageBoxes boxes;
  ScriptedFileDialogs files;
  TimedFrameRecorder tee;
  tee.toPort = true;
  for (const PressingClient &client : kPressingClients) {
    SCOPED_TRACE(client.name);
    CTX_SEMI_CHK semi;
    ASSERT_TRUE(semi.Open());
    ActivateWindow(&semi);  // as the window system does: the client's Enter reaches it
    clock->Advance(1000);
    for (int b = 0; b < kSemiBands; ++b) g_semiLevel[SemiLevelIndex(0, b)] = static_cast<uint8_t>(client.levelsBefore);
    semi.Button(CTX_SEMI_CHK::IDC_BTN_AHL)->click();
    const std::vector<BandTones> bands = PlayPressingClient(clock.clock(), tee, semi, client);
    ASSERT_FALSE(semi.Run().Active());
    ASSERT_EQ(bands.size(), 2u * kSemiBands);  // both passes
    std::map<int, int> last;
    ASSERT_NO_FATAL_FAILURE(CheckPressingClient(bands, client, &last));
    const QString path = dir_.filePath(QString::number(&client - kPressingClients) + "_semi.txt");
    files.Push(path);
    semi.Button(CTX_SEMI_CHK::IDC_BTN_SAVE)->click();
    MeasurementData saved;
    ASSERT_TRUE(ReadMeasurementFile(path, &saved));
    for (int b = 0; b < kSemiBands; ++b) {
      EXPECT_EQ(SemiLevelAt(0, b), last.at(SemiFreqCode(b))) << b;
      EXPECT_EQ(saved.levels[static_cast<size_t>(SemiLevelIndex(0, b))], SemiLevelAt(0, b)) << b;
    }
    semi.SendClose();
  }
  ExpectTheDeviceReceived(tee.Frames());
}

// The same clients in the 72-band run over two adjacent octaves, whose pause a press may cut
// short.
TEST_F(RunsOnSimulatedAudiometer, Band72RunTakesOneAnswerABandFromClientsWhoPressOften) {
  ASSERT_NO_FATAL_FAILURE(StartDevice());
  ScopedVirtualClock clock;
  clock->Advance(1000);
  ScriptedMessageBoxes boxes;
  ScriptedFileDialogs files;
  TimedFrameRecorder tee;
  tee.toPort = true;
  for (const PressingClient &client : kPressingClients) {
    SCOPED_TRACE(client.name);
    CTX_FULL_CHK full;
    ASSERT_TRUE(full.Open());
    ActivateWindow(&full);  // as the window system does: the client's Enter reaches it
    clock->Advance(1000);
    for (int row = 1; row <= 2; ++row)
      for (int k = 0; k < kBandSemitones; ++k)
        g_bandLevel[static_cast<size_t>(BandIndexOfRow(row, k))] = client.levelsBefore;
    full.CheckDlgButton(CTX_FULL_CHK::AhlBoxId(1), true);
    full.CheckDlgButton(CTX_FULL_CHK::AhlBoxId(2), true);
    full.Button(CTX_FULL_CHK::IDC_BTN_AHL)->click();
    const std::vector<BandTones> bands = PlayPressingClient(clock.clock(), tee, full, client);
    ASSERT_FALSE(full.Run().Active());
    ASSERT_EQ(bands.size(), 2u * kBandSemitones);
    std::map<int, int> last;
    ASSERT_NO_FATAL_FAILURE(CheckPressingClient(bands, client, &last));
    const QString path = dir_.filePath(QString::number(&client - kPressingClients) + "_full.dgs");
    files.Push(path);
    full.Button(CTX_FULL_CHK::IDC_BTN_SAVE)->click();
    AnalysisTables saved;
    ASSERT_TRUE(ReadAnalysisFile(path, &saved));
    for (int row = 1; row <= 2; ++row) {
      for (int k = 0; k < kBandSemitones; ++k) {
        const size_t i = static_cast<size_t>(BandIndexOfRow(row, k));
        EXPECT_EQ(g_bandLevel[i], last.at(0x10 * (row + 1) + k)) << row << "/" << k;
        EXPECT_EQ(saved.level[i], g_bandLevel[i]) << row << "/" << k;
      }
    }
    EXPECT_FALSE(full.Modified());
    full.SendClose();
  }
  ExpectTheDeviceReceived(tee.Frames());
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
    ActivateWindow(&full);  // as the window system does: the client's Enter reaches it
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

// AHL STOP pressed 0.8 s after AHL START on the 72-band window stops: the device hears
// nothing after the start's tone-off frames, no tone plays, and the selection is the band from
// before START. A START after it runs from its own press, over the octave its boxes name.
TEST_F(RunsOnSimulatedAudiometer, Band72StopInTheStartDelayStopsAndAStartAfterItRuns) {
  ASSERT_NO_FATAL_FAILURE(StartDevice());
  ScopedVirtualClock clock;
  ScriptedMessageBoxes boxes;
  TeeFrameRecorder tee;
  CTX_FULL_CHK full;
  ASSERT_TRUE(full.Open());
  ActivateWindow(&full);  // as the window system does: the client's Enter reaches it
  clock->Advance(1000);
  full.Button(CTX_FULL_CHK::BandButtonId(6))->click();
  full.CheckDlgButton(CTX_FULL_CHK::AhlBoxId(1), true);
  const size_t start = tee.frames.size();
  full.Button(CTX_FULL_CHK::IDC_BTN_AHL)->click();
  clock->Advance(800);
  ASSERT_EQ(full.GetDlgItemText(CTX_FULL_CHK::IDC_BTN_AHL), PlatformText("AHL\r\nSTOP"));
  full.Button(CTX_FULL_CHK::IDC_BTN_AHL)->click();
  clock->Advance(5000);
  EXPECT_FALSE(full.AhlStarting());
  EXPECT_FALSE(full.AhlRunning());
  EXPECT_EQ(full.GetDlgItemText(CTX_FULL_CHK::IDC_BTN_AHL), PlatformText("AHL\r\nSTART"));
  // START's tone-off and stop frame, the delay's first tone-off, and nothing from the press on.
  const Bytes off = test_frames::Tone(0, 0x20, 5, false);
  EXPECT_EQ(std::vector<Bytes>(tee.frames.begin() + static_cast<std::ptrdiff_t>(start), tee.frames.end()),
            (std::vector<Bytes>{off, test_frames::Ahl(), off}));
  EXPECT_EQ(g_bandRow, 0);
  EXPECT_EQ(g_bandNote, 6);
  EXPECT_TRUE(full.IsItemEnabled(CTX_FULL_CHK::BandButtonId(0)));

  const size_t again = tee.frames.size();
  full.Button(CTX_FULL_CHK::IDC_BTN_AHL)->click();
  clock->Advance(1590);
  for (size_t i = again; i < tee.frames.size(); ++i) EXPECT_FALSE(IsToneOn(tee.frames[i])) << i;
  clock->Advance(10 + 1000);
  ASSERT_TRUE(full.AhlRunning());
  EXPECT_EQ(tee.frames.back(), test_frames::Tone(0, 0x20, 3, true));  // from 0, one step up
  full.Button(CTX_FULL_CHK::IDC_BTN_AHL)->click();
  EXPECT_EQ(tee.frames.back(), test_frames::Ahl());
  EXPECT_EQ(g_bandNote, 6);
  full.SetModified(false);
  full.SendClose();
  ExpectTheDeviceReceived(tee.frames);
  EXPECT_EQ(device_->BadCheckCount(), 0u);
}

// Three seconds of audiometer replies with a bad check byte during an automatic test: the
// sixth raises the link error, and the link watch ends the test with the stop frame and one
// message that says why and that nothing was kept. START comes back once a good reply clears
// the error, and nothing plays meanwhile.
TEST_F(RunsOnSimulatedAudiometer, DamagedRepliesEndTheAutomaticTestAndSaySo) {
  ASSERT_NO_FATAL_FAILURE(StartDevice());
  ReplyChecker checker;
  ScopedVirtualClock clock;
  ScriptedMessageBoxes boxes;
  TeeFrameRecorder tee;
  CAUTOMEASURE test;
  ASSERT_TRUE(test.Open());
  ActivateWindow(&test);  // as the window system does: the client's Enter reaches it
  clock->Advance(1000);
  test.Button(CAUTOMEASURE::IDC_BTN_START)->click();
  clock->Advance(5000);  // tones from 3 s on
  ASSERT_TRUE(test.Procedure().Running());

  Bytes bad = devsim::AudiometerReply(kEditionRudovu, 1, 2);
  bad.back() ^= 0xFF;
  size_t stopAt = 0;
  for (int k = 0; k < 30; ++k) {  // one every 100 ms
    ASSERT_TRUE(device_->SendRaw(bad));
    ASSERT_TRUE(checker.WaitForReplies(static_cast<size_t>(k) + 1));
    clock->Advance(100);
    if (!stopAt && !test.Procedure().Running()) stopAt = tee.frames.size();
  }
  EXPECT_EQ(g_bRxCheckError, 1);
  EXPECT_FALSE(test.Procedure().Running());
  ASSERT_GT(stopAt, 0u);
  EXPECT_EQ(tee.frames[stopAt - 1], test_frames::Ahl());
  EXPECT_EQ(tee.frames.size(), stopAt);  // nothing after the stop frame
  ASSERT_EQ(boxes.Count(), 1);
  EXPECT_EQ(boxes.Last().text,
            "The audiometer's replies arrived damaged, so the test has stopped and its results were not kept.\r\n"
            "Please check the connection and restart the test.");
  EXPECT_EQ(boxes.Last().caption, "Error Occurred");
  EXPECT_EQ(boxes.Last().parent, &test);
  EXPECT_FALSE(test.IsItemVisible(CAUTOMEASURE::IDC_BTN_START));

  ASSERT_TRUE(device_->SendRaw(devsim::AudiometerReply(kEditionRudovu, 1, 2)));
  ASSERT_TRUE(checker.WaitForReplies(31));
  EXPECT_EQ(g_bRxCheckError, 0);
  clock->Advance(1000);
  EXPECT_TRUE(test.IsItemVisible(CAUTOMEASURE::IDC_BTN_START));
  EXPECT_EQ(boxes.Count(), 1);
  EXPECT_EQ(tee.frames.size(), stopAt);
  test.SendClose();
  ExpectTheDeviceReceived(tee.frames);
}

}  // namespace
