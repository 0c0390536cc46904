// The connection logic without a window: handshake, watchdog and frame reading, driven by
// a fake view whose timers run on the virtual clock.
#include "app/connection.h"
#include "devsim/frame_recorder.h"
#include "devsim/sim_device.h"
#include "link/frame.h"
#include "platform/message_box.h"
#include "platform/platform_clock.h"
#include "shared/globals.h"
#include "support/connection_view.h"
#include "support/process_state.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Records every frame written, and whether the port was still open at that moment.
class RecordingWriter final : public IFrameWriter {
 public:
  RecordingWriter() { previous_ = SetFrameWriter(this); }
  ~RecordingWriter() override { SetFrameWriter(previous_); }
  int Write(const uint8_t *bytes, int count) override {
    frames.emplace_back(bytes, bytes + count);
    portOpenAtWrite.push_back(g_ComPort.IsOpen());
    return count;
  }
  std::vector<Bytes> frames;
  std::vector<bool> portOpenAtWrite;

 private:
  IFrameWriter *previous_ = nullptr;
};

// The main window as the connection sees it, recording what the connection asks of it.
class FakeView final : public ConnectionViewStub {
 public:
  void SetLedState(int state) override { led = state; }
  void SetDeviceLabel(int labelId, const QString &text) override { labels[labelId] = text; }
  void SetConnectedUi(bool connected) override {
    connectedUi.push_back(connected);
    connectedAtMs.push_back(PlatformTickMs());
  }
  void UncheckTransducerButtons() override { ++uncheckCount; }
  void EnumerateComPorts() override { ++enumerateCount; }
  void RunModeWindow(uint8_t mode) override {
    modeWindows.push_back(mode);
    modeWindowAtMs.push_back(PlatformTickMs());
  }

  int led = -1;
  std::map<int, QString> labels;
  std::vector<bool> connectedUi;
  std::vector<int64_t> connectedAtMs;
  int uncheckCount = 0;
  int enumerateCount = 0;
  std::vector<int> modeWindows;
  std::vector<int64_t> modeWindowAtMs;
};

void ResetGlobals() {
  ResetProcessState();
  g_nDeviceEdition = kEditionVador;
  g_nRxFrameLen = 6;
}

// A reply from its start byte to its check byte, as raw[1..n] with raw[0] the chunk size.
Bytes Raw(Bytes body, uint8_t seed = kSeedDefault) {
  body.push_back(CheckByte(body.data(), body.size(), seed));
  body.insert(body.begin(), static_cast<uint8_t>(body.size()));
  return body;
}
Bytes Corrupt(Bytes raw) {
  raw.back() ^= 0x01;
  return raw;
}

const Bytes kQueryAaEar = {0xA5, 0x12, 0xAA, 0x02, 0x00, 0x00, 0x00, 0xA5};

class Connection : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGlobals();
    view.conn = &conn;
    // A pseudo-terminal stands in for the serial port: nothing is read from it.
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    portPath = QString::fromLocal8Bit(::ptsname(master));
  }
  void TearDown() override {
    conn.Shutdown();
    g_ComPort.ClosePort();
    if (master >= 0) ::close(master);
    ResetGlobals();
  }

  int Feed(const Bytes &raw) { return conn.HandleFrame(raw.data(), static_cast<int>(raw.size()) - 1); }
  void Ticks(int n) { clock->Advance(static_cast<int64_t>(n) * kHandshakePeriodMs); }

  ScopedVirtualClock clock;
  ScriptedMessageBoxes boxes;
  RecordingWriter writer;
  FakeView view;
  CConnection conn{view};
  int master = -1;
  QString portPath;
};

// Per mode: the four queries on the odd ticks, the reply length set at tick 4, the seed
// selector set at tick 5, and what the ninth tick opens.
TEST_F(Connection, HandshakeByMode) {
  struct Case {
    uint8_t mode;
    bool confirmed;
    int lenAfterTick4;  // with 9 expected before, to see "unchanged"
    uint8_t seedAfterTick5;
    bool opensWindow;
  };
  const Case cases[] = {
      {0, false, 9, 0, false}, {1, false, 9, 0, false}, {2, false, 6, 0, true},
      {3, true, 5, 0, true},   {4, false, 6, 0, true},  {5, true, 6, 2, true},
      {6, false, 6, 0, true},  {7, false, 6, 0, true},  {8, false, 6, 0, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << int(c.mode));
    ResetGlobals();
    writer.frames.clear();
    view.modeWindows.clear();
    g_nDeviceMode = c.mode;
    g_nTransducer = 2;
    g_nRxFrameLen = 9;
    conn.StartHandshake(c.confirmed);
    EXPECT_EQ(g_bModeConfirmed, c.confirmed ? 1 : 0);

    Ticks(1);
    ASSERT_EQ(writer.frames.size(), 1u);
    Ticks(2);
    EXPECT_EQ(g_nRxFrameLen, 9) << "length changes only at tick 4";
    Ticks(1);
    EXPECT_EQ(g_nRxFrameLen, c.lenAfterTick4);
    EXPECT_EQ(g_nCheckSeedSel, 0);
    Ticks(1);
    EXPECT_EQ(g_nCheckSeedSel, c.seedAfterTick5);
    Ticks(3);
    EXPECT_TRUE(view.modeWindows.empty());
    EXPECT_TRUE(view.TimerActive(kTimerHandshake));

    Ticks(1);  // the ninth
    EXPECT_FALSE(view.TimerActive(kTimerHandshake));
    EXPECT_EQ(view.modeWindows, c.opensWindow ? std::vector<int>{c.mode} : std::vector<int>{});
    Ticks(5);  // nothing more once stopped
    ASSERT_EQ(writer.frames.size(), 4u);
    const uint8_t p1 = c.confirmed ? 0x55 : 0xAA;
    const Bytes expected = {0xA5, 0x12, p1, 0x02, 0, 0, 0,
                            CheckByte(Bytes{0xA5, 0x12, p1, 0x02, 0, 0, 0}.data(), 7, kSeedDefault)};
    for (const Bytes &f : writer.frames) EXPECT_EQ(f, expected);
    EXPECT_EQ(conn.HandshakeTick(), 0);
    EXPECT_FALSE(conn.IsConnecting());
  }
}

// After Connect the ninth tick shows the connected layout at 1.8 s instead of a window,
// and a device that never answers is dropped at 5 s with the message and two queries.
TEST_F(Connection, ConnectToSilentDevice) {
  g_nTransducer = 2;
  g_nDeviceMode = 3;
  g_bModeConfirmed = 1;
  g_nDeviceEdition = kEditionRudovu;
  g_strDeviceVersion = QStringLiteral("Ver 1.2");
  g_bDeviceSeen = 1;
  g_bTxError = 1;  // a Connect whose port opens clears it
  ASSERT_TRUE(conn.Connect(portPath));
  EXPECT_TRUE(conn.IsConnecting());
  EXPECT_EQ(g_bTxError, 0);
  for (int id : {kTimerWatchdog, kTimerHandshake, kTimerButtons, kTimerIdentity}) EXPECT_TRUE(view.TimerActive(id));

  clock->Advance(1799);
  EXPECT_TRUE(view.connectedUi.empty());
  clock->Advance(1);
  ASSERT_EQ(view.connectedUi, std::vector<bool>{true});
  EXPECT_EQ(view.connectedAtMs[0], 1800);
  EXPECT_TRUE(view.modeWindows.empty()) << "Connect never opens a mode window";
  EXPECT_FALSE(conn.IsConnecting());
  EXPECT_EQ(g_nRxFrameLen, 5) << "mode 3 still set when Connect ran";
  writer.frames.clear();
  writer.portOpenAtWrite.clear();

  clock->Advance(5000 - 1800 - 1);
  EXPECT_EQ(boxes.Count(), 0);
  EXPECT_TRUE(conn.IsPortOpen());
  clock.clock().ClearSleeps();
  clock->Advance(1);

  ASSERT_EQ(boxes.Count(), 1);
  EXPECT_EQ(boxes.Last().text, QStringLiteral("Invalid connection!\r\nPlease check the connection and press the OK button."));
  EXPECT_TRUE(boxes.Last().alert) << "the client's Enter could close it unread";
  EXPECT_EQ(boxes.Last().caption, QStringLiteral("Error Occurred"));
  EXPECT_EQ(boxes.Last().buttons, MbButtons::Ok);
  EXPECT_EQ(boxes.Last().icon, MbIcon::None);
  // Two queries with p1 0xAA and the transducer still set, 20 ms apart, before the close.
  EXPECT_EQ(writer.frames, (std::vector<Bytes>{kQueryAaEar, kQueryAaEar}));
  EXPECT_EQ(writer.portOpenAtWrite, (std::vector<bool>{true, true}));
  EXPECT_EQ(clock.clock().Sleeps(), std::vector<int>{20});
  EXPECT_FALSE(g_ComPort.IsOpen());
  EXPECT_FALSE(conn.IsPortOpen());
  for (int id : {kTimerWatchdog, kTimerHandshake, kTimerButtons, kTimerIdentity}) EXPECT_FALSE(view.TimerActive(id));
  EXPECT_EQ(g_bModeConfirmed, 0);
  EXPECT_EQ(g_nDeviceMode, 2);
  EXPECT_EQ(g_nTransducer, 0u);
  EXPECT_EQ(g_nCheckSeedSel, 0);
  EXPECT_EQ(g_bDeviceSeen, 0);
  EXPECT_EQ(g_nDeviceEdition, kEditionVador);
  EXPECT_TRUE(g_strDeviceVersion.isEmpty());
  EXPECT_EQ(g_nRxFrameLen, 6);
  EXPECT_EQ(view.led, kLedOff);
  EXPECT_EQ(view.connectedUi.back(), false);
  EXPECT_EQ(view.uncheckCount, 1);
  EXPECT_EQ(view.enumerateCount, 0);

  clock->Advance(10000);
  EXPECT_EQ(boxes.Count(), 1) << "the watchdog stopped with its expiry";
}

// Valid replies feed the watchdog; a bad check byte or a frame of the wrong kind does not.
TEST_F(Connection, WatchdogLivesOnValidReplies) {
  g_nDeviceMode = 2;
  ASSERT_TRUE(conn.Connect(portPath));
  const Bytes good = Raw({0x5A, 0x01, 0x00, 0x00, 0x00});
  clock->Advance(3500);
  EXPECT_EQ(Feed(good), 0);
  clock->Advance(4000);  // counts 1..4 at 4000..7000 ms
  EXPECT_EQ(conn.WatchdogCount(), 4);
  EXPECT_EQ(Feed(Corrupt(good)), 1);
  EXPECT_EQ(Feed(Raw({0x5B, 0x01, 0x02, 0x03, 0x04})), 0);  // '[' is not an audiometer reply
  EXPECT_EQ(conn.WatchdogCount(), 4);
  clock->Advance(499);
  EXPECT_EQ(boxes.Count(), 0);
  clock->Advance(1);
  EXPECT_EQ(boxes.Count(), 1);
}

// The expiry first runs the open windows' silencers, the innermost (last opened) first, while
// the port is still open; a window that has closed is not asked. The write latch still
// keeps every frame off the line, theirs included.
TEST_F(Connection, ExpirySilencesTheOpenWindowsBeforeItsQueries) {
  const Bytes stop = {0xA5, 0xA1, 0, 0, 0, 0, 0, CheckByte(Bytes{0xA5, 0xA1, 0, 0, 0, 0, 0}.data(), 7, kSeedDefault)};
  for (bool latched : {false, true}) {
    SCOPED_TRACE(latched ? "write latch set" : "writes go out");
    ResetGlobals();
    g_nTransducer = 2;
    std::vector<std::string> order;
    DeviceSilencer outer([&] {
      order.push_back("outer");
      SendAutoStopFrame();
    });
    DeviceSilencer closed([&] { order.push_back("closed"); });
    DeviceSilencer inner([&] {
      order.push_back("inner");
      EXPECT_TRUE(g_ComPort.IsOpen());
      EXPECT_EQ(g_bDeviceSeen, 1) << "run before the connection forgets the device";
    });
    closed.Reset();
    ASSERT_TRUE(conn.Connect(portPath));
    g_bDeviceSeen = 1;
    g_bTxError = latched ? 1 : 0;
    clock->Advance(4999);  // the handshake's queries are done by then
    EXPECT_TRUE(order.empty());
    writer.frames.clear();
    writer.portOpenAtWrite.clear();
    clock->Advance(1);

    ASSERT_EQ(boxes.Count(), latched ? 2 : 1);
    EXPECT_EQ(order, (std::vector<std::string>{"inner", "outer"}));
    if (latched) {
      EXPECT_TRUE(writer.frames.empty());
    } else {
      EXPECT_EQ(writer.frames, (std::vector<Bytes>{stop, kQueryAaEar, kQueryAaEar}));
      EXPECT_EQ(writer.portOpenAtWrite, (std::vector<bool>{true, true, true}));
    }
    EXPECT_FALSE(g_ComPort.IsOpen());
  }
}

// When a write has failed the two queries are not written and the ports are listed again.
// A failure a window has already told of (its run, and the level it did not record) is the
// same loss: the watchdog then drops the device without a second message, and the next
// connection's loss is told again. A mark left by an earlier connection counts for nothing.
TEST_F(Connection, WatchdogAfterWriteFailure) {
  struct Case {
    const char *what;
    bool toldBeforeConnect, toldAfterFailure;
    int boxes;
  } cases[] = {
      {"untold", false, false, 1},
      {"told by a window", false, true, 0},
      {"told on an earlier connection", true, false, 1},
  };
  int enumerated = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    boxes.Clear();
    g_nTransducer = 1;
    g_bWriteFailureTold = c.toldBeforeConnect ? 1 : 0;
    ASSERT_TRUE(conn.Connect(portPath));
    g_bTxError = 1;
    if (c.toldAfterFailure) g_bWriteFailureTold = 1;
    writer.frames.clear();
    clock->Advance(5000);
    EXPECT_FALSE(conn.IsPortOpen());
    ASSERT_EQ(boxes.Count(), c.boxes);
    if (c.boxes) {
      EXPECT_EQ(boxes.Last().text, kConnectionLostText);
    }
    EXPECT_TRUE(writer.frames.empty());
    EXPECT_EQ(view.enumerateCount, ++enumerated);
    EXPECT_EQ(g_bWriteFailureTold, 0);
  }
}

TEST_F(Connection, ConnectFailureAndDisconnect) {
  EXPECT_FALSE(conn.Connect(QStringLiteral("/nonexistent/tty")));
  EXPECT_EQ(g_bTxError, 1);
  EXPECT_FALSE(view.TimerActive(kTimerWatchdog));
  conn.Disconnect();  // nothing open: nothing happens
  EXPECT_EQ(view.uncheckCount, 0);

  g_nTransducer = 2;
  ASSERT_TRUE(conn.Connect(portPath));
  ASSERT_EQ(Feed(Raw({0x5A, 0x20, 0x00, 0xA3, 0x12})), 0);
  EXPECT_EQ(view.led, kLedOn);
  writer.frames.clear();
  conn.Disconnect();
  EXPECT_TRUE(writer.frames.empty()) << "Disconnect sends nothing";
  EXPECT_FALSE(g_ComPort.IsOpen());
  EXPECT_EQ(view.led, kLedOff);
  EXPECT_EQ(view.connectedUi.back(), false);
  EXPECT_EQ(g_nTransducer, 0u);
  EXPECT_EQ(g_bDeviceSeen, 0);
  EXPECT_EQ(g_nDeviceEdition, kEditionVador);
  EXPECT_TRUE(g_strDeviceVersion.isEmpty());
  for (int id : {kTimerWatchdog, kTimerHandshake, kTimerButtons, kTimerIdentity}) EXPECT_FALSE(view.TimerActive(id));
  clock->Advance(10000);
  EXPECT_EQ(boxes.Count(), 0);
}

// A handshake cut after its fourth tick in the fitting mode must not leave the next one
// resuming mid-way with the hearing aid's 5-byte replies expected.
TEST_F(Connection, HandshakeCutShortStartsAfresh) {
  for (bool byWatchdog : {false, true}) {
    SCOPED_TRACE(byWatchdog ? "cut by the watchdog" : "cut by Disconnect");
    ResetGlobals();
    g_nTransducer = 2;
    ASSERT_TRUE(conn.Connect(portPath));
    Ticks(9);
    g_nDeviceMode = 3;
    if (byWatchdog) {
      clock->Advance(1600);  // 3.4 s after Connect: tick 4 comes before the expiry at 5 s
      conn.StartHandshake(true);
      Ticks(4);
      ASSERT_EQ(g_nRxFrameLen, 5);
      ASSERT_EQ(conn.HandshakeTick(), 4);
      clock->Advance(800);
      ASSERT_EQ(boxes.Count(), 1);
    } else {
      conn.StartHandshake(true);
      Ticks(4);
      ASSERT_EQ(g_nRxFrameLen, 5);
      conn.Disconnect();
    }
    EXPECT_EQ(conn.HandshakeTick(), 0);
    EXPECT_EQ(g_nRxFrameLen, 6);
    boxes.Clear();

    ASSERT_TRUE(conn.Connect(portPath));
    Ticks(9);
    g_nDeviceMode = 2;
    g_nTransducer = 2;
    writer.frames.clear();
    view.modeWindows.clear();
    conn.StartHandshake(false);
    Ticks(1);
    EXPECT_EQ(writer.frames.size(), 1u) << "tick 1 sends the query";
    Ticks(3);
    EXPECT_EQ(g_nRxFrameLen, 6);
    Ticks(5);
    EXPECT_EQ(view.modeWindows, std::vector<int>{2});
    EXPECT_EQ(Feed(Raw({0x5A, 0x20, 0x00, 0xA2, 0x12})), 0);
    EXPECT_EQ(view.labels[kLabelAudiometer], QStringLiteral("TX-9 Vador Ver 1.2"));
    conn.Disconnect();
  }
}

// A frame is checked against the length it was assembled with, even when the handshake
// has changed the expected length since.
TEST_F(Connection, FrameCheckedAtItsOwnLength) {
  g_nDeviceMode = 2;
  g_nRxFrameLen = 5;
  EXPECT_EQ(Feed(Raw({0x5A, 0x20, 0x00, 0xA2, 0x12})), 0);
  EXPECT_EQ(g_strDeviceVersion, QStringLiteral("Ver 1.2"));
  const Bytes tooShort = {1, 0x5A};
  EXPECT_EQ(conn.HandleFrame(tooShort.data(), 1), 1);
  EXPECT_EQ(conn.HandleFrame(nullptr, 6), 1);
}

struct DispatchCase {
  const char *name;
  uint8_t mode;
  uint8_t seedSel;
  Bytes raw;
  int label;          // label that shows the text, 0 for none
  const char *text;   // shown text; also checks that the two other labels were emptied
  const char *version;
  bool feedsWatchdog;
  bool seen;
};

TEST_F(Connection, FrameDispatchByMode) {
  const DispatchCase cases[] = {
      {"audiometer Vador", 2, 0, Raw({0x5A, 0x20, 0x00, 0xA2, 0x12}), kLabelAudiometer, "TX-9 Vador Ver 1.2",
       "Ver 1.2", true, true},
      {"audiometer Rudovu", 6, 0, Raw({0x5A, 0x20, 0x00, 0xA3, 0x34}), kLabelAudiometer, "TX-9 Rudovu Ver 3.4",
       "Ver 3.4", true, true},
      {"other edition reads as Vador", 0, 0, Raw({0x5A, 0x20, 0x00, 0x17, 0x10}), kLabelAudiometer,
       "TX-9 Vador Ver 1.0", "Ver 1.0", true, true},
      {"audiometer plain reply", 4, 0, Raw({0x5A, 0x01, 0x00, 0x00, 0x00}), 0, "", "", true, true},
      {"audiometer ignores '['", 2, 0, Raw({0x5B, 0x20, 0x00, 0xA3, 0x12}), 0, "", "", false, false},
      {"hearing-aid version", 3, 0, Raw({0x5B, 0x01, 0xF2, 0x03}), kLabelHearingAid, "WV-20 1. 2. 3",
       "WV-20 1. 2. 3", true, false},
      {"manager version", 5, 2, Raw({0x5A, 0x20, 0x01, 0x02, 0x03}, kSeedManager), kLabelManager, "RV-22 1. 2. 3",
       "RV-22 1. 2. 3", true, false},
      {"manager other reply", 5, 2, Raw({0x5A, 0x21, 0x01, 0x02, 0x03}, kSeedManager), 0, "", "", false, false},
      {"manager '['", 5, 2, Raw({0x5B, 0x20, 0x01, 0x02, 0x03}, kSeedManager), 0, "", "", false, false},
  };
  const int allLabels[] = {kLabelAudiometer, kLabelHearingAid, kLabelManager};
  for (const DispatchCase &c : cases) {
    SCOPED_TRACE(c.name);
    ResetGlobals();
    view.labels.clear();
    for (int id : allLabels) view.labels[id] = QStringLiteral("old");
    view.led = kLedOff;
    while (conn.WatchdogCount() < 4) conn.OnWatchdogTick();
    g_nDeviceMode = c.mode;
    g_nCheckSeedSel = c.seedSel;
    g_bRxCheckError = 1;

    EXPECT_EQ(Feed(c.raw), 0);
    EXPECT_EQ(g_bRxCheckError, 0);
    EXPECT_EQ(conn.WatchdogCount(), c.feedsWatchdog ? 0 : 4);
    EXPECT_EQ(g_bDeviceSeen, c.seen ? 1 : 0);
    EXPECT_EQ(view.led, c.seen ? kLedOn : kLedOff);
    EXPECT_EQ(g_strDeviceVersion, QString::fromUtf8(c.version));
    for (int id : allLabels) {
      if (c.label == 0)
        EXPECT_EQ(view.labels[id], QStringLiteral("old"));
      else
        EXPECT_EQ(view.labels[id], id == c.label ? QString::fromUtf8(c.text) : QString());
    }
  }
  EXPECT_EQ(g_nDeviceEdition, kEditionVador);
  ResetGlobals();
  Feed(Raw({0x5A, 0x20, 0x00, 0xA3, 0x12}));
  EXPECT_EQ(g_nDeviceEdition, kEditionRudovu);
}

// The hearing aid's value counts once it arrived twice in a row; the first 0 at once.
TEST_F(Connection, AidValueNeedsTwoEqualReplies) {
  g_nDeviceMode = 3;
  struct Step {
    uint16_t value;
    uint32_t aidValue;
    uint8_t ready;
  };
  const Step steps[] = {
      {0x0000, 0x0000, 1},  // equals the starting previous value
      {0x01FF, 0x0000, 0}, {0x01FF, 0x01FF, 1}, {0x00F0, 0x01FF, 0},
      {0x0001, 0x01FF, 0},  // a change between two values confirms neither
      {0x0001, 0x0001, 1},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.value);
    g_bAidValueReady = 0;
    for (int i = 0; i < 2; ++i) conn.OnWatchdogTick();
    EXPECT_EQ(Feed(Raw({0x5A, static_cast<uint8_t>(s.value >> 8), static_cast<uint8_t>(s.value & 0xFF), 0x00})), 0);
    EXPECT_EQ(g_AidValue, s.aidValue);
    EXPECT_EQ(g_bAidValueReady, s.ready);
    EXPECT_EQ(conn.WatchdogCount(), 0);
  }
}

TEST_F(Connection, SixBadFramesRaiseLinkError) {
  g_nDeviceMode = 2;
  const Bytes good = Raw({0x5A, 0x01, 0x00, 0x00, 0x00});
  for (int i = 1; i <= 7; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(Feed(Corrupt(good)), 1);
    EXPECT_EQ(g_bRxCheckError, i >= 6 ? 1 : 0);
    EXPECT_EQ(conn.BadFrameCount(), i < 5 ? i : 5);
  }
  EXPECT_EQ(g_bDeviceSeen, 0) << "a bad frame is read no further";
  EXPECT_EQ(Feed(good), 0);
  EXPECT_EQ(g_bRxCheckError, 0);
  EXPECT_EQ(conn.BadFrameCount(), 0);
  for (int i = 0; i < 5; ++i) Feed(Corrupt(good));
  EXPECT_EQ(g_bRxCheckError, 0) << "the count starts again after a good frame";
}

// The hearing manager's replies carry seed 0x38, which is used only from tick 5 on.
TEST_F(Connection, ManagerSeedFromTickFive) {
  g_nDeviceMode = 5;
  const Bytes reply = Raw({0x5A, 0x20, 0x01, 0x02, 0x03}, kSeedManager);
  conn.StartHandshake(true);
  Ticks(4);
  EXPECT_EQ(Feed(reply), 1);
  EXPECT_TRUE(g_strDeviceVersion.isEmpty());
  Ticks(1);
  EXPECT_EQ(Feed(reply), 0);
  EXPECT_EQ(g_strDeviceVersion, QStringLiteral("RV-22 1. 2. 3"));
  EXPECT_EQ(Feed(Raw({0x5A, 0x20, 0x01, 0x02, 0x03})), 1) << "seed 0x52 is now wrong";
}

}  // namespace

// Against the simulated audiometer on a pseudo-terminal: the handshake's query goes out on
// the line and the device's reply shows the model and version and lights the LED.
namespace {

TEST(ConnectionWithDevice, AudiometerAnswersTheHandshake) {
  ResetGlobals();
  devsim::Options o;
  o.edition = kEditionRudovu;
  o.periodMs = 60000;  // only answers, no unasked replies
  devsim::SimDevice device(o);
  ASSERT_TRUE(device.Start()) << device.LastError();
  ScopedVirtualClock clock;
  FakeView view;
  CConnection conn{view};
  view.conn = &conn;
  g_hFrameTarget = &conn;
  g_nTransducer = 2;

  ASSERT_TRUE(conn.Connect(QString::fromStdString(device.SlavePath())));
  clock->Advance(kHandshakePeriodMs);  // tick 1: the query
  for (int i = 0; i < 200 && g_strDeviceVersion.isEmpty(); ++i) devsim::FrameRecorder::Pump(10);
  EXPECT_EQ(view.labels[kLabelAudiometer], QStringLiteral("TX-9 Rudovu Ver 1.2"));
  EXPECT_EQ(view.led, kLedOn);
  EXPECT_EQ(g_nDeviceEdition, kEditionRudovu);
  EXPECT_EQ(conn.WatchdogCount(), 0);
  const auto received = device.ReceivedFrames();
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.front(), kQueryAaEar);

  conn.Disconnect();
  device.Stop();
  devsim::FrameRecorder::Pump(1);
  g_hFrameTarget = nullptr;
  ResetGlobals();
}

}  // namespace
