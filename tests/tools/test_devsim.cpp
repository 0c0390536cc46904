// The simulated devices over a real pseudo-terminal, driven through the program's own
// serial port and frame senders, and the ridiri-devsim program itself.
#include "devsim/frame_recorder.h"
#include "devsim/sim_device.h"
#include "link/comport.h"
#include "link/frame.h"
#include "shared/globals.h"
#include "support/process_state.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using devsim::Bytes;
using devsim::DeviceKind;
using devsim::FrameRecorder;
using devsim::SimDevice;

namespace {

constexpr int kWaitMs = 10000;  // upper bound only; frames normally arrive within a few ms

Bytes Hex(const char *text) {
  Bytes out;
  for (const QByteArray &part : QByteArray(text).split(' '))
    if (!part.isEmpty()) out.push_back(static_cast<uint8_t>(part.toUInt(nullptr, 16)));
  return out;
}

class DevsimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    g_nRxFrameLen = 6;
    g_hFrameTarget = &recorder;
  }
  void TearDown() override {
    g_ComPort.ClosePort();
    if (device) device->Stop();
    g_hFrameTarget = nullptr;
    g_bTxError = 0;
    g_nRxFrameLen = 6;
  }

  // Starts a device with the given options and opens the program's port on it.
  void Connect(devsim::Options options) {
    device = std::make_unique<SimDevice>(options);
    ASSERT_TRUE(device->Start()) << device->LastError();
    ASSERT_TRUE(g_ComPort.OpenPort(QString::fromStdString(device->SlavePath()), 38400));
  }

  static void Query(uint8_t p1) { ASSERT_TRUE(SendShortFrame(kCmdQuery, {p1, 0, 0, 0, 0})); }

  FrameRecorder recorder;
  std::unique_ptr<SimDevice> device;
};

TEST(DevsimReplies, MatchTheWorkedFrames) {
  EXPECT_EQ(devsim::AudiometerReply(0xA3, 1, 2), Hex("5A 20 00 A3 12 8C"));
  EXPECT_EQ(devsim::AidVersionReply(1, 2, 3), Hex("5B 01 02 03 21"));
  EXPECT_EQ(devsim::ManagerReply(1, 2, 3), Hex("5A 20 01 02 03 F6"));
  EXPECT_EQ(devsim::AidValueReply(0x0101), Hex("5A 01 01 00 3D"));
}

TEST(DevsimOptions, ParsesAndRejects) {
  struct Case {
    std::vector<std::string> args;
    bool ok;
  };
  const Case cases[] = {
      {{}, true},
      {{"--device", "wv", "--version", "1.2.3"}, true},
      {{"--edition", "0xA3", "--version", "1.2"}, true},
      {{"--edition", "163"}, true},
      {{"--silent-after", "2.5", "--bad-check", "3", "--split", "--packed", "--log", "rx.log"}, true},
      {{"--device", "xx"}, false},
      {{"--edition", "0x1A3"}, false},
      {{"--edition", "0x"}, false},
      {{"--edition"}, false},
      {{"--version", "1"}, false},
      {{"--version", "1.2.3.4"}, false},
      {{"--version", "1..3"}, false},
      {{"--version", "16.0"}, false},  // the audiometer has a nibble per part
      {{"--device", "rv", "--version", "16.0.300"}, false},
      {{"--silent-after", "-1"}, false},
      {{"--bad-check", "x"}, false},
      {{"--frobnicate"}, false},
  };
  for (const Case &c : cases) {
    devsim::Options o;
    bool help = false;
    std::string error;
    const bool ok = devsim::ParseOptions(c.args, &o, &help, &error);
    std::string joined;
    for (const std::string &a : c.args) joined += a + " ";
    EXPECT_EQ(ok, c.ok) << joined << error;
    if (!ok) {
      EXPECT_FALSE(error.empty()) << joined;
    }
  }

  devsim::Options o;
  bool help = false;
  std::string error;
  ASSERT_TRUE(devsim::ParseOptions({"--device", "rv", "--version", "4.5.6", "--edition", "0xA3", "--silent-after",
                                    "1.5", "--bad-check", "2", "--packed"},
                                   &o, &help, &error));
  EXPECT_EQ(o.device, DeviceKind::Manager);
  EXPECT_EQ(o.versionMajor, 4);
  EXPECT_EQ(o.versionMinor, 5);
  EXPECT_EQ(o.versionPatch, 6);
  EXPECT_EQ(o.edition, 0xA3);
  EXPECT_EQ(o.silentAfterMs, 1500);
  EXPECT_EQ(o.badCheck, 2);
  EXPECT_TRUE(o.packed);
  EXPECT_FALSE(o.split);
}

TEST_F(DevsimTest, AudiometerAnswersEveryQueryWithItsEdition) {
  struct Case {
    uint8_t edition;
    const char *reply;
  };
  for (const Case &c : {Case{0xA3, "5A 20 00 A3 12 8C"}, Case{0xA2, "5A 20 00 A2 12 B2"}}) {
    devsim::Options o;
    o.edition = c.edition;
    o.periodMs = 60000;  // only the answers
    Connect(o);
    recorder.frames.clear();
    Query(0xAA);
    Query(0x55);
    ASSERT_TRUE(recorder.WaitForFrames(2, kWaitMs));
    for (const auto &f : recorder.frames) EXPECT_EQ(f.bytes, Hex(c.reply));
    EXPECT_EQ(devsim::HexLine(device->ReceivedFrames().at(0)), "A5 12 AA 00 00 00 00 21");
    g_ComPort.ClosePort();
    device->Stop();
  }
}

TEST_F(DevsimTest, AudiometerRepeatsItsReplyAfterTheFirstQuery) {
  devsim::Options o;
  o.periodMs = 40;
  Connect(o);
  FrameRecorder::Pump(100);
  EXPECT_TRUE(recorder.frames.empty()) << "nothing unasked before the first query";
  EXPECT_EQ(device->SentFrameCount(), 0u);

  Query(0xAA);
  ASSERT_TRUE(recorder.WaitForFrames(4, kWaitMs));  // the answer and three repeats
  for (const auto &f : recorder.frames) EXPECT_EQ(f.bytes, Hex("5A 20 00 A2 12 B2"));
}

// Counted on the device's own clock, not the test's: once it says it is silent, nothing more
// is sent, though commands are still received.
TEST_F(DevsimTest, AudiometerFallsSilentButStillReceives) {
  devsim::Options o;
  o.periodMs = 40;
  o.silentAfterMs = 300;
  Connect(o);
  Query(0xAA);
  ASSERT_TRUE(device->WaitUntilSilent(kWaitMs));
  const size_t sent = device->SentFrameCount();
  ASSERT_TRUE(recorder.WaitForFrames(sent, kWaitMs));  // what left before the silence arrives

  Query(0xAA);
  ASSERT_TRUE(device->WaitForFrames(2, kWaitMs));
  device->Stop();  // every received frame handled to its end
  EXPECT_EQ(device->SentFrameCount(), sent);
  FrameRecorder::Pump(50);
  EXPECT_EQ(recorder.frames.size(), sent);
}

TEST_F(DevsimTest, BadCheckCorruptsOnlyTheNextFrames) {
  devsim::Options o;
  o.badCheck = 2;
  o.periodMs = 60000;
  Connect(o);
  for (int i = 0; i < 3; ++i) Query(0xAA);
  ASSERT_TRUE(recorder.WaitForFrames(3, kWaitMs));
  const Bytes good = Hex("5A 20 00 A2 12 B2");
  for (int i = 0; i < 3; ++i) {
    const Bytes &f = recorder.frames[static_cast<size_t>(i)].bytes;
    ASSERT_EQ(f.size(), 6u);
    EXPECT_TRUE(std::equal(f.begin(), f.end() - 1, good.begin())) << "frame " << i;
    const bool checkOk = CheckByte(f.data(), 5, kSeedDefault) == f[5];
    EXPECT_EQ(checkOk, i == 2) << "frame " << i;
  }
}

TEST_F(DevsimTest, SplitAndPackedFramesArriveWhole) {
  devsim::Options split;
  split.split = true;
  split.periodMs = 60000;
  Connect(split);
  Query(0xAA);
  ASSERT_TRUE(recorder.WaitForFrames(1, kWaitMs));
  FrameRecorder::Pump(50);
  ASSERT_EQ(recorder.frames.size(), 1u);
  EXPECT_EQ(recorder.frames[0].bytes, Hex("5A 20 00 A2 12 B2"));
  // Normally it completes in the second chunk of 3 bytes; a reader held up past the gap
  // may find both halves waiting at once.
  EXPECT_TRUE(recorder.frames[0].chunk == 3 || recorder.frames[0].chunk == 6) << recorder.frames[0].chunk;
  EXPECT_EQ(device->SentFrameCount(), 1u);
  g_ComPort.ClosePort();
  device->Stop();

  recorder.frames.clear();
  devsim::Options packed;
  packed.packed = true;
  packed.periodMs = 60000;
  Connect(packed);
  Query(0xAA);
  ASSERT_TRUE(recorder.WaitForFrames(2, kWaitMs));
  FrameRecorder::Pump(50);
  ASSERT_EQ(recorder.frames.size(), 2u) << "both frames of the one chunk";
  for (const auto &f : recorder.frames) {
    EXPECT_EQ(f.bytes, Hex("5A 20 00 A2 12 B2"));
    // One write of both frames; a delayed reader may still see it in two reads.
    EXPECT_TRUE(f.chunk == 12 || f.chunk == 6) << f.chunk;
  }
}

TEST_F(DevsimTest, HearingAidReportsVersionAndAppliedBands) {
  g_nRxFrameLen = 5;
  devsim::Options o;
  o.device = DeviceKind::HearingAid;
  o.periodMs = 40;
  Connect(o);
  uint8_t coeffs[20];
  for (int i = 0; i < 20; ++i) coeffs[i] = static_cast<uint8_t>(0xF0 + i);
  ASSERT_TRUE(SendFrame(0x00, coeffs, kLongFrameLen));
  ASSERT_TRUE(SendFrame(0x08, coeffs, kLongFrameLen));
  ASSERT_TRUE(SendFrame(0x5A, Bytes(20, 0).data(), kLongFrameLen));
  ASSERT_TRUE(device->WaitForFrames(3, kWaitMs));
  FrameRecorder::Pump(100);
  EXPECT_TRUE(recorder.frames.empty()) << "nothing is said unasked before the first query";

  Query(0x55);
  ASSERT_TRUE(recorder.WaitForFrames(3, kWaitMs));
  EXPECT_EQ(recorder.frames[0].bytes, Hex("5B 01 02 03 21"));
  // Band 0 is bit 0 of the low byte; band 8 is bit 0 of the high byte.
  EXPECT_EQ(recorder.frames[1].bytes, Hex("5A 01 01 00 3D"));
  EXPECT_EQ(recorder.frames[2].bytes, Hex("5A 01 01 00 3D"));
  EXPECT_EQ(device->BandMask(), 0x0101);

  const auto received = device->ReceivedFrames();
  ASSERT_EQ(received.size(), 4u);
  EXPECT_EQ(received[0].size(), 23u);
  EXPECT_EQ(received[2].size(), 23u) << "the begin frame is a long frame too";
  EXPECT_EQ(received[3].size(), 8u);
  EXPECT_EQ(device->BadCheckCount(), 0u);
}

// Connect and the closing of the fitting window send the query with p1 0xAA: the aid then
// answers as an audiometer does, before its fitting mode and again after it.
TEST_F(DevsimTest, HearingAidAnswersAsAnAudiometerOutsideItsFittingMode) {
  devsim::Options o;
  o.device = DeviceKind::HearingAid;
  o.periodMs = 60000;
  Connect(o);
  Query(0xAA);
  ASSERT_TRUE(recorder.WaitForFrames(1, kWaitMs));
  EXPECT_EQ(recorder.frames[0].bytes, Hex("5A 20 00 A2 12 B2"));

  g_nRxFrameLen = 5;
  Query(0x55);
  ASSERT_TRUE(recorder.WaitForFrames(2, kWaitMs));
  EXPECT_EQ(recorder.frames[1].bytes, Hex("5B 01 02 03 21"));

  g_nRxFrameLen = 6;
  Query(0xAA);
  ASSERT_TRUE(recorder.WaitForFrames(3, kWaitMs));
  EXPECT_EQ(recorder.frames[2].bytes, Hex("5A 20 00 A2 12 B2"));
}

// The hearing manager answers the query as an audiometer until its fitting mode; then it is
// silent for two confirmed queries (the program checks with seed 0x38 only from the fifth
// handshake tick on) and sends its version with seed 0x38 until a query with p1 0xAA.
TEST_F(DevsimTest, HearingManagerEntersAndLeavesItsFittingMode) {
  devsim::Options o;
  o.device = DeviceKind::Manager;
  o.periodMs = 40;
  Connect(o);
  const Bytes asAudiometer = Hex("5A 20 00 A2 12 B2");
  const Bytes asManager = Hex("5A 20 01 02 03 F6");
  Query(0xAA);
  ASSERT_TRUE(recorder.WaitForFrames(2, kWaitMs));
  for (const auto &f : recorder.frames) EXPECT_EQ(f.bytes, asAudiometer);

  Query(0x55);
  Query(0x55);
  ASSERT_TRUE(device->WaitForFrames(3, kWaitMs));
  FrameRecorder::Pump(60);  // a reply already on its way when the first query came
  recorder.frames.clear();
  FrameRecorder::Pump(150);
  EXPECT_TRUE(recorder.frames.empty()) << "silent before the third confirmed query";

  Query(0x55);
  ASSERT_TRUE(recorder.WaitForFrames(2, kWaitMs));
  for (const auto &f : recorder.frames) EXPECT_EQ(f.bytes, asManager);

  // 'R' and 'S' come with either seed (two screens send them); 'P' only with 0x52.
  ASSERT_TRUE(SendShortFrame('R', {1, 2, 3, 4, 5}, kSeedManager));
  ASSERT_TRUE(SendShortFrame('S', {1, 2, 3, 4, 5}, kSeedDefault));
  ASSERT_TRUE(SendShortFrame('P', {1, 2, 3, 4, 5}, kSeedManager));
  ASSERT_TRUE(device->WaitForFrames(7, kWaitMs));
  EXPECT_EQ(device->BadCheckCount(), 1u);

  // The screen's closing queries end the fitting mode.
  Query(0xAA);
  Query(0xAA);
  ASSERT_TRUE(device->WaitForFrames(9, kWaitMs));
  FrameRecorder::Pump(60);
  recorder.frames.clear();
  ASSERT_TRUE(recorder.WaitForFrames(2, kWaitMs));
  for (const auto &f : recorder.frames) EXPECT_EQ(f.bytes, asAudiometer);
}

TEST_F(DevsimTest, LogHoldsEveryReceivedFrameInHex) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  devsim::Options o;
  o.periodMs = 60000;
  o.logPath = dir.filePath("rx.log").toStdString();
  Connect(o);
  ASSERT_TRUE(g_ComPort.WriteComm(Hex("00 13 5A").data(), 3) == 3);  // noise before a start byte
  Query(0xAA);
  ASSERT_TRUE(SendToneFrame(0x2B, 25, 0, 0, true));
  ASSERT_TRUE(g_ComPort.WriteComm(Hex("A5 A3 2B 19 00 00 01 00").data(), 8) == 8);  // bad check: logged too
  ASSERT_TRUE(device->WaitForFrames(3, kWaitMs));
  EXPECT_EQ(device->BadCheckCount(), 1u);

  QFile log(dir.filePath("rx.log"));
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_EQ(log.readAll().toStdString(),
            "A5 12 AA 00 00 00 00 21\n"
            "A5 A3 2B 19 00 00 01 8B\n"
            "A5 A3 2B 19 00 00 01 00\n");
}

TEST(DevsimProgram, PrintsItsLineAndPlaysTheDevice) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString logPath = dir.filePath("prog.log");
  QProcess proc;
  proc.start(QStringLiteral(RIDIRI_DEVSIM),
             {"--device", "rv", "--version", "1.2.3", "--log", logPath});
  ASSERT_TRUE(proc.waitForStarted(5000));
  QByteArray line;
  QElapsedTimer t;
  t.start();
  while (!line.contains('\n') && t.elapsed() < 5000) {
    proc.waitForReadyRead(100);
    line += proc.readAllStandardOutput();
  }
  const QString path = QString::fromLocal8Bit(line.left(line.indexOf('\n')));
  ASSERT_TRUE(path.startsWith("/dev/")) << line.toStdString();

  FrameRecorder recorder;
  g_hFrameTarget = &recorder;
  g_bTxError = 0;
  g_nRxFrameLen = 6;
  ASSERT_TRUE(g_ComPort.OpenPort(path, 38400));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(SendShortFrame(kCmdQuery, {0x55, 0, 0, 0, 0}));
  EXPECT_TRUE(recorder.WaitForFrames(1, kWaitMs));
  g_ComPort.ClosePort();
  g_hFrameTarget = nullptr;
  ASSERT_FALSE(recorder.frames.empty());
  EXPECT_EQ(recorder.frames[0].bytes, Hex("5A 20 01 02 03 F6"));

  proc.terminate();  // SIGTERM ends it cleanly
  ASSERT_TRUE(proc.waitForFinished(5000));
  EXPECT_EQ(proc.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(proc.exitCode(), 0);
  QFile log(logPath);
  ASSERT_TRUE(log.open(QIODevice::ReadOnly));
  EXPECT_EQ(log.readAll(), QByteArray("A5 12 55 00 00 00 00 07\nA5 12 55 00 00 00 00 07\nA5 12 55 00 00 00 00 07\n"));
}

TEST(DevsimProgram, HelpAndBadArguments) {
  QProcess help;
  help.start(QStringLiteral(RIDIRI_DEVSIM), {"--help"});
  ASSERT_TRUE(help.waitForFinished(5000));
  EXPECT_EQ(help.exitCode(), 0);
  const QByteArray text = help.readAllStandardOutput();
  for (const char *opt : {"--device", "--edition", "--version", "--silent-after", "--bad-check", "--split",
                          "--packed", "--log"})
    EXPECT_TRUE(text.contains(opt)) << opt;

  QProcess bad;
  bad.start(QStringLiteral(RIDIRI_DEVSIM), {"--device", "zz"});
  ASSERT_TRUE(bad.waitForFinished(5000));
  EXPECT_EQ(bad.exitCode(), 2);
  EXPECT_TRUE(bad.readAllStandardOutput().isEmpty());
}

}  // namespace
