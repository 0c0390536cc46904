// The main window: its layout after start, and Connect, the watchdog and the transducer
// and mode buttons against the simulated audiometer on a pseudo-terminal. Time runs on the
// virtual clock; frames arrive through the Qt event loop, so time moves in small steps
// with the events processed between them.
#include "app/device_picture.h"
#include "app/main_dlg.h"
#include "audiometry/automeasure.h"
#include "audiometry/tx_semi_chk.h"
#include "controls/led_button.h"
#include "link/comport.h"
#include "platform/message_box.h"
#include "platform/platform_clock.h"
#include "shared/globals.h"
#include "devsim/sim_device.h"
#include "results/analysis_file.h"
#include "results/measurement_file.h"
#include "support/main_window_pty.h"
#include "support/window_shot.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <thread>

using namespace MainIds;

// Receives the web page that the link opens, instead of a browser.
class UrlCatcher : public QObject {
  Q_OBJECT

 public:
  QList<QUrl> urls;

 public slots:
  void open(const QUrl &url) { urls << url; }
};

namespace {

// Records the virtual time of every box, so the watchdog's moment can be checked.
class TimedBoxes : public ScriptedMessageBoxes {
 public:
  std::vector<int64_t> times;
  int Show(const MessageBoxRequest &request) override {
    times.push_back(PlatformClock().NowMs());
    return ScriptedMessageBoxes::Show(request);
  }
};

class MainDlgTest : public MainWindowPtyTest {
 protected:
  void SetUp() override {
    MainWindowPtyTest::SetUp();
    g_bGraphViewCreated = 0;
    g_bGraphViewOpen = 0;
  }

  void Settle(int ms = 50) {
    WaitUntil([] { return false; }, ms);
  }

  // Connect, run the handshake, and start afresh on the device's side once its four queries
  // have arrived.
  void ConnectAndClearQueries(CRIDIRIDlg &dlg, devsim::SimDevice &device) {
    dlg.Button(kBtnConnect)->click();
    Run(1800);
    ASSERT_TRUE(ConnectedLayout());
    ASSERT_TRUE(device.WaitForFrames(4, kWaitMs));
    Settle();
    device.ClearReceived();
  }

  // Presses `button`, whose handler runs the handshake in its own loop, while virtual time
  // moves on; closes `window` as soon as it has opened. Returns whether it opened.
  bool PressAndCloseOnOpen(int button, CDialogBase &window) {
    bool opened = false;
    bool pumping = true;
    std::function<void()> step = [&] {
      if (!pumping) return;
      QTimer::singleShot(1, m_dlg.get(), step);
      m_clock->Advance(20);
      if (window.IsOpen() && !opened) {
        opened = true;
        window.DestroyWindow();
      }
    };
    QTimer::singleShot(1, m_dlg.get(), step);
    m_dlg->Button(button)->click();
    pumping = false;
    Settle(20);  // lets the last armed step find pumping off while `step` still exists
    return opened;
  }

  bool ConnectedLayout() const {
    return m_dlg->IsItemEnabled(kBtnDisconnect) && !m_dlg->IsItemEnabled(kBtnConnect) &&
           !m_dlg->IsItemEnabled(kComboPort) && m_dlg->IsItemEnabled(kBtn6Band) && !m_dlg->IsItemEnabled(kEditName);
  }

  TimedBoxes m_boxes;
};

TEST_F(MainDlgTest, LayoutAfterStart) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = OpenWindow(&device);

  EXPECT_EQ(dlg.windowTitle(), QStringLiteral("RIDIRI I "));
  EXPECT_EQ(m_clock->Sleeps(), std::vector<int>{3500});

  struct Text {
    int id;
    const char *text;
  };
  for (const Text &t : {Text{kBtnConnect, "Connect"}, Text{kBtnDisconnect, "Disonnect"}, Text{kBtnAir, "AIR"},
                        Text{kBtnBone, "BONE"}, Text{kBtnEarPhone, "EAR PHONE"}, Text{kBtnHeadPhone, "HEAD PHONE"},
                        Text{kBtnGraphView, "Graph View"}, Text{kBtn6Band, "6 Band"}, Text{kBtnAnalysis, "Analysis"},
                        Text{kBtnAutoMeasure, "Auto\nMeasure"}, Text{kBtnMirFitting, "MIR-Fitting"},
                        Text{kBtnQuestionnaire, "Questionnaire"}})
    EXPECT_EQ(dlg.Button(t.id)->text(), QString::fromUtf8(t.text)) << t.id;

  for (const Text &t :
       {Text{kBtnConnect, "Connect a TX series."}, Text{kBtnDisconnect, "Disconnect a TX series."},
        Text{kBtnEarPhone, "Measurements using Earphones."}, Text{kBtnHeadPhone, "Measurements using Headphones."},
        Text{kBtnGraphView, "Graph comparison and print output."},
        Text{kBtn6Band, "6 frequency band manual Pure Tone Audiometry."},
        Text{kBtnAnalysis, "72 frequency band manual Comparison of PURE tone and DIZU tone."},
        Text{kBtnCheckTone, "Comparison of PURE TONE  and DIZU TONE."},
        Text{kBtnAutoMeasure, "6 frequency band auto Pure Tone Audiometry."},
        Text{kBtnMirFitting, "RoduZiza(WV-10,WV-20) Precision adjustment."},
        Text{kBtnHearingManage, "RoduZiza(RV-20,RV-22) Management and settings."},
        Text{kBtnQuestionnaire, "Questionnaire survey."}})
    EXPECT_EQ(dlg.GetDlgItem(t.id)->toolTip(), QString::fromUtf8(t.text)) << t.id;

  // Hidden for good: the age, the date-of-birth controls, two mode buttons, two logos.
  for (int id : {kEditAge, kComboMonth, kEditDay, kEditYear, kBtnDob, kBtnHearingManage, kBtnCheckTone, kLogo2, kLogo3})
    EXPECT_FALSE(dlg.IsItemVisible(id)) << id;
  EXPECT_TRUE(dlg.IsItemVisible(kLogo1));
  EXPECT_TRUE(dlg.IsItemVisible(kEditBirthDay));

  // AIR is preset and fixed; the transducer waits for a connection.
  EXPECT_TRUE(dlg.IsDlgButtonChecked(kBtnAir));
  for (int id : {kBtnAir, kBtnBone, kBtnEarPhone, kBtnHeadPhone, kBtnDisconnect, kBtnGraphView, kBtn6Band,
                 kBtnAnalysis, kBtnAutoMeasure, kBtnMirFitting, kBtnQuestionnaire})
    EXPECT_FALSE(dlg.IsItemEnabled(id)) << id;
  for (int id : {kComboPort, kBtnConnect, kEditId, kEditName, kComboSex, kEditBirthDay})
    EXPECT_TRUE(dlg.IsItemEnabled(id)) << id;
  EXPECT_FALSE(dlg.IsDlgButtonChecked(kBtnEarPhone));
  EXPECT_FALSE(dlg.IsDlgButtonChecked(kBtnHeadPhone));
  EXPECT_EQ(dlg.GetDlgItemText(kComboSex), QStringLiteral("MALE"));
  EXPECT_EQ(dlg.GetDlgItemText(kBtnDob), QStringLiteral("--/--/----"));
  EXPECT_EQ(g_strBirthDate, QStringLiteral("--/--/----"));
  EXPECT_EQ(dlg.Led()->GetState(), 0u);
  EXPECT_EQ(dlg.ItemRect(kBtnAnalysis), QRect(327, 401, 95, 77));
  EXPECT_EQ(dlg.ItemRect(kBtnMirFitting), QRect(685, 401, 95, 77));
  // One font of 18 pixels for the controls.
  const QFont font = dlg.GetDlgItem(kEditName)->font();
  EXPECT_LE(QFontMetrics(font).height(), 18);
  for (int id : {kBtnConnect, kBtnEarPhone, kBtn6Band, kBtnQuestionnaire, kEditBirthDay})
    EXPECT_EQ(dlg.GetDlgItem(id)->font(), font) << id;

  SaveWindowShot(dlg, QStringLiteral("main_disconnected.png"));
  EXPECT_EQ(ClippedCaptions(dlg).join(QLatin1Char('\n')).toStdString(), "");
}

// The box keeps its entries sorted, but the port chosen at start is the first one the
// operator named (scripts/run.sh PORT, RIDIRI_PORTS), not whichever sorts first: most PCs
// have a /dev/ttyS0 that sorts before /dev/ttyUSB0.
TEST_F(MainDlgTest, PortBoxChoosesTheFirstPortTheOperatorNamed) {
  struct SystemPortsGuard {
    ~SystemPortsGuard() { SetSystemSerialPortsForTests({}); }
  } guard;
  const QString s0 = QStringLiteral("/dev/ttyS0"), s1 = QStringLiteral("/dev/ttyS1");
  const QString usb0 = QStringLiteral("/dev/ttyUSB0"), usb1 = QStringLiteral("/dev/ttyUSB1");
  const QString pts = QStringLiteral("/dev/pts/3");
  struct Case {
    const char *what;
    QStringList system;
    const char *named;      // RIDIRI_PORTS
    QStringList entries;    // the box, in its order
    QString selected;       // empty: nothing to choose
  } cases[] = {
      {"named port sorts after the system's", {s0, s1}, "/dev/ttyUSB0", {s0, s1, usb0}, usb0},
      {"nothing named: entry 0", {usb0, s0}, "", {s0, usb0}, s0},
      {"named port is also a system port", {s0, usb1}, "/dev/ttyUSB1", {s0, usb1}, usb1},
      {"first named, not first sorted", {s0}, "/dev/ttyUSB0:/dev/pts/3", {pts, s0, usb0}, usb0},
      {"empty names are skipped", {s0}, "::/dev/ttyUSB0:", {s0, usb0}, usb0},
      {"only named ports", {}, "/dev/ttyUSB1:/dev/ttyUSB0", {usb0, usb1}, usb1},
      {"no port at all", {}, "", {}, QString()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const QStringList system = c.system;
    SetSystemSerialPortsForTests([system] { return system; });
    qputenv("RIDIRI_PORTS", c.named);
    m_dlg = std::make_unique<CRIDIRIDlg>();
    ASSERT_TRUE(m_dlg->Open());
    QStringList entries;
    for (int i = 0; i < m_dlg->ComboGetCount(kComboPort); ++i) entries << m_dlg->ComboGetText(kComboPort, i);
    EXPECT_EQ(entries.join(QLatin1Char(' ')).toStdString(), c.entries.join(QLatin1Char(' ')).toStdString());
    EXPECT_EQ(m_dlg->ComboGetText(kComboPort, m_dlg->ComboGetCurSel(kComboPort)).toStdString(),
              c.selected.toStdString());
    EXPECT_EQ(m_dlg->IsItemEnabled(kBtnConnect), !c.selected.isEmpty());
    m_dlg->DestroyWindow();
    m_dlg.reset();
    g_bMainDialogClosed = 0;
  }
}

// Port paths are longer than the "COM3" the box was drawn for: each shows whole in its edit.
TEST_F(MainDlgTest, PortBoxShowsTheWholePath) {
  devsim::SimDevice device;
  ASSERT_TRUE(device.Start()) << device.LastError();
  qputenv("RIDIRI_PORTS", QByteArray::fromStdString(device.SlavePath()) + ":/dev/ttyUSB0:/dev/pts/10");
  m_dlg = std::make_unique<CRIDIRIDlg>();
  ASSERT_TRUE(m_dlg->Open());
  QComboBox *box = m_dlg->Combo(kComboPort);
  ASSERT_GE(box->count(), 3);
  EXPECT_GE(QFontInfo(box->font()).pixelSize(), 8);
  const QFontMetrics fm(box->lineEdit()->font());
  for (int i = 0; i < box->count(); ++i) {
    m_dlg->ComboSetCurSel(kComboPort, i);
    const QString text = box->lineEdit()->text();
    // QLineEdit keeps 2 pixels free on either side of its text.
    EXPECT_LE(fm.horizontalAdvance(text), box->lineEdit()->contentsRect().width() - 4) << text.toStdString();
  }
  m_dlg->ComboSetCurSel(kComboPort, box->findText(QString::fromStdString(device.SlavePath())));
  SaveWindowShot(*m_dlg, QStringLiteral("main_port_box.png"));
}

// The connected layout comes 1.8 s after Connect, with the LED lit and the model shown.
class ConnectTest : public MainDlgTest, public ::testing::WithParamInterface<std::pair<uint8_t, const char *>> {};

TEST_P(ConnectTest, ShowsTheConnectedLayoutAndTheModel) {
  devsim::Options options;
  options.edition = GetParam().first;
  devsim::SimDevice device(options);
  CRIDIRIDlg &dlg = OpenWindow(&device);
  dlg.SetDlgItemText(kEditName, QStringLiteral("Hong"));
  dlg.SetDlgItemText(kEditBirthDay, QStringLiteral("01/02/1960"));

  dlg.Button(kBtnConnect)->click();
  ASSERT_TRUE(dlg.Connection().IsPortOpen());
  EXPECT_EQ(g_strClientName, QStringLiteral("Hong"));
  Run(1790);
  EXPECT_FALSE(ConnectedLayout());
  Run(10);
  EXPECT_TRUE(ConnectedLayout());
  EXPECT_TRUE(WaitUntil([&] { return dlg.Led()->GetState() == 1u && !dlg.GetDlgItemText(kLabelModel).isEmpty(); }));
  EXPECT_EQ(dlg.Led()->GetState(), 1u);
  EXPECT_EQ(dlg.GetDlgItemText(kLabelModel), QString::fromUtf8(GetParam().second));
  EXPECT_EQ(g_nDeviceEdition, GetParam().first);
  // The identity stays as typed while the timers refresh it.
  Run(600);
  EXPECT_EQ(dlg.GetDlgItemText(kEditBirthDay), QStringLiteral("01/02/1960"));

  if (GetParam().first == kEditionVador) SaveWindowShot(dlg, QStringLiteral("main_connected.png"));
  EXPECT_EQ(ClippedCaptions(dlg).join(QLatin1Char('\n')).toStdString(), "");

  dlg.Button(kBtnDisconnect)->click();
  EXPECT_FALSE(g_ComPort.IsOpen());
  EXPECT_EQ(dlg.Led()->GetState(), 0u);
  EXPECT_TRUE(dlg.IsItemEnabled(kBtnConnect));
  EXPECT_FALSE(dlg.IsItemEnabled(kBtn6Band));
  EXPECT_TRUE(dlg.GetDlgItemText(kLabelModel).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Editions, ConnectTest,
                         ::testing::Values(std::make_pair(kEditionVador, "TX-9 Vador Ver 1.2"),
                                           std::make_pair(kEditionRudovu, "TX-9 Rudovu Ver 1.2")));

TEST_F(MainDlgTest, SilentDeviceIsDroppedByTheWatchdog) {
  devsim::Options options;
  options.silentAfterMs = 0;
  devsim::SimDevice device(options);
  CRIDIRIDlg &dlg = OpenWindow(&device);
  const int64_t connectAt = m_clock->NowMs();
  dlg.Button(kBtnConnect)->click();

  Run(1800);
  EXPECT_TRUE(ConnectedLayout());  // the handshake does not wait for replies
  EXPECT_EQ(dlg.Led()->GetState(), 0u);
  Run(3200);
  ASSERT_EQ(m_boxes.Count(), 1);
  EXPECT_EQ(m_boxes.Last().text,
            QStringLiteral("Invalid connection!\r\nPlease check the connection and press the OK button."));
  EXPECT_EQ(m_boxes.Last().caption, QStringLiteral("Error Occurred"));
  EXPECT_EQ(m_boxes.Last().parent, &dlg);
  // The fifth watchdog tick after Connect expires it; the box follows the 20 ms pause
  // between its two queries.
  EXPECT_GE(m_boxes.times[0] - connectAt, 4000);
  EXPECT_LE(m_boxes.times[0] - connectAt, 5000 + 20);

  EXPECT_FALSE(g_ComPort.IsOpen());
  EXPECT_TRUE(dlg.IsItemEnabled(kBtnConnect));
  EXPECT_FALSE(dlg.IsItemEnabled(kBtnDisconnect));
  // Four queries of the handshake, then the watchdog's two, written before the port closed.
  ASSERT_TRUE(device.WaitForFrames(6, kWaitMs));
  const auto frames = device.ReceivedFrames();
  ASSERT_EQ(frames.size(), 6u);
  for (const auto &f : frames) EXPECT_EQ(devsim::HexLine(f), "A5 12 AA 00 00 00 00 21");
}

TEST_F(MainDlgTest, EarPhoneSendsTheQueryWithItsCode) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = OpenWindow(&device);
  dlg.SetDlgItemText(kEditName, QStringLiteral("Kim"));
  ConnectAndClearQueries(dlg, device);
  if (HasFatalFailure()) return;

  dlg.Button(kBtnEarPhone)->click();
  ASSERT_TRUE(device.WaitForFrames(1, kWaitMs));
  EXPECT_EQ(devsim::HexLine(device.ReceivedFrames().back()), "A5 12 AA 02 00 00 00 A5");
  EXPECT_EQ(g_nTransducer, 2u);
  EXPECT_EQ(g_strTransducer, QStringLiteral("E"));
  EXPECT_EQ(g_strContact, QStringLiteral("AIR"));
  EXPECT_TRUE(g_strFileBase.startsWith(QStringLiteral("Kim")));
  EXPECT_TRUE(g_strFileBase.endsWith(QStringLiteral("_E")));
  // One group with AIR: choosing a transducer clears the preset AIR mark.
  EXPECT_TRUE(dlg.IsDlgButtonChecked(kBtnEarPhone));

  device.ClearReceived();
  dlg.Button(kBtnHeadPhone)->click();
  ASSERT_TRUE(device.WaitForFrames(1, kWaitMs));
  EXPECT_EQ(device.ReceivedFrames().back()[3], 0x01);
  EXPECT_EQ(g_strTransducer, QStringLiteral("H"));
  EXPECT_EQ(g_strContact, QStringLiteral("AIR"));
  EXPECT_FALSE(dlg.IsDlgButtonChecked(kBtnEarPhone));
}

TEST_F(MainDlgTest, TestModeWithoutTransducerWarnsAndChangesNothing) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = OpenWindow(&device);
  ConnectAndClearQueries(dlg, device);
  if (HasFatalFailure()) return;

  for (int id : {kBtn6Band, kBtnAnalysis, kBtnAutoMeasure, kBtnCheckTone}) {
    m_boxes.Clear();
    const uint8_t modeBefore = g_nDeviceMode;
    dlg.Button(id)->click();
    ASSERT_EQ(m_boxes.Count(), 1) << id;
    EXPECT_EQ(m_boxes.Last().text, QStringLiteral("이어폰과 헤드폰중 선택을 하세요.\nSelect EARPHONE or HEADPHONE."));
    EXPECT_EQ(m_boxes.Last().icon, MbIcon::Warning);
    EXPECT_EQ(g_nDeviceMode, modeBefore) << id;
    EXPECT_EQ(g_bButtonsDirty, 0) << id;
    EXPECT_FALSE(dlg.Connection().IsHandshakeRunning()) << id;
    EXPECT_FALSE(dlg.m_dlgPicture->IsOpen()) << id;
  }
  Run(300);
  EXPECT_TRUE(ConnectedLayout());
  Settle();
  EXPECT_EQ(device.ReceivedCount(), 0u);
}

// 6 Band with a transducer: the picture comes up, the handshake opens the 6-band window
// 1.8 s after the button inside the picture's loop, and the buttons come back after it.
TEST_F(MainDlgTest, SixBandOpensItsWindowWhileThePictureIsUp) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = OpenWindow(&device);
  dlg.Button(kBtnConnect)->click();
  Run(1800);
  ASSERT_TRUE(ConnectedLayout());
  dlg.Button(kBtnEarPhone)->click();

  // The windows below run their own loops; time moves from a real timer inside them.
  int64_t pressedAt = m_clock->NowMs();
  int64_t semiOpenedAt = -1;
  bool pictureWasUp = false;
  bool buttonsDisabledMeanwhile = false;
  // Each step arms the next before it moves time, so that steps keep coming inside the
  // loops that moving time may start (a timer never fires inside its own handler).
  bool pumping = true;
  std::function<void()> step = [&] {
    if (!pumping) return;
    QTimer::singleShot(1, &dlg, step);
    m_clock->Advance(20);
    pictureWasUp |= dlg.m_dlgPicture->IsOpen();
    if (dlg.m_dlgSemi->IsOpen() && semiOpenedAt < 0) {
      semiOpenedAt = m_clock->NowMs();
      buttonsDisabledMeanwhile = !dlg.IsItemEnabled(kBtnAnalysis) && !dlg.IsItemEnabled(kBtnDisconnect);
      dlg.m_dlgSemi->DestroyWindow();
    }
  };
  QTimer::singleShot(1, &dlg, step);
  dlg.Button(kBtn6Band)->click();  // returns when the picture has closed
  pumping = false;
  Settle(20);  // lets the last armed step find pumping off while `step` still exists

  EXPECT_TRUE(pictureWasUp);
  EXPECT_EQ(g_nDeviceMode, kModeSixBand);
  ASSERT_GE(semiOpenedAt, 0) << "the 6-band window never opened";
  EXPECT_NEAR(static_cast<double>(semiOpenedAt - pressedAt), 1800.0, 40.0);
  EXPECT_TRUE(buttonsDisabledMeanwhile);
  Run(200);
  EXPECT_TRUE(dlg.IsItemEnabled(kBtnAnalysis));
  EXPECT_TRUE(dlg.IsItemEnabled(kBtnDisconnect));
  EXPECT_TRUE(g_ComPort.IsOpen());
}

// Analysis with a transducer opens the 72-band window in mode 4 after the handshake; its
// opening frames reach the audiometer.
TEST_F(MainDlgTest, AnalysisOpensTheBandWindowInModeFour) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = OpenWindow(&device);
  dlg.Button(kBtnConnect)->click();
  Run(1800);
  ASSERT_TRUE(ConnectedLayout());
  dlg.Button(kBtnEarPhone)->click();

  ASSERT_TRUE(PressAndCloseOnOpen(kBtnAnalysis, dlg.m_dlgFull)) << "the 72-band window never opened";
  EXPECT_EQ(g_nDeviceMode, kModeBand72);
  const devsim::Bytes opening = {0xA5, 0xA3, 0x10, 0x05, 0x00, 0x00, 0x00, 0x03};
  ASSERT_TRUE(device.WaitForFrames(1, kWaitMs));
  EXPECT_TRUE(WaitUntil([&] {
    for (const devsim::Bytes &f : device.ReceivedFrames())
      if (f == opening) return true;
    return false;
  }));
  Run(200);
  EXPECT_TRUE(dlg.IsItemEnabled(kBtnAnalysis));
}

TEST_F(MainDlgTest, AutoMeasureRunsAWholeTestAgainstTheAudiometer) {
  // The test's 140 virtual seconds pass in a few real ones: the device answers often enough
  // to keep the watchdog content at that pace.
  devsim::Options fast;
  fast.periodMs = 5;
  devsim::SimDevice device(fast);
  CRIDIRIDlg &dlg = OpenWindow(&device);
  ConnectAndClearQueries(dlg, device);
  dlg.Button(kBtnEarPhone)->click();

  // Inside the automatic test window's loop: START once the link watch shows it, then a
  // client who answers every tone, until the test has ended.
  bool pumping = true, started = false, ended = false;
  std::array<uint8_t, 12> result{};
  // A loaded machine may starve the device's thread: virtual time then waits for its
  // replies (the watchdog would otherwise drop it), and a run that cannot end is ended here
  // rather than left pumping for good.
  const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  std::function<void()> step = [&] {
    if (!pumping) return;
    QTimer::singleShot(1, &dlg, step);
    CAUTOMEASURE &autoDlg = dlg.m_dlgAuto;
    if (std::chrono::steady_clock::now() > giveUpAt) {
      pumping = false;
      if (autoDlg.IsOpen()) autoDlg.DestroyWindow();
      if (dlg.m_dlgPicture->IsOpen()) dlg.m_dlgPicture->DestroyWindow();
      return;
    }
    if (dlg.Connection().WatchdogCount() >= 2) return;  // a reply is due first
    if (autoDlg.IsOpen()) {
      if (!started && autoDlg.IsItemVisible(CAUTOMEASURE::IDC_BTN_START)) {
        autoDlg.Button(CAUTOMEASURE::IDC_BTN_START)->click();
        started = true;
      } else if (started && autoDlg.Procedure().Running()) {
        autoDlg.Button(CAUTOMEASURE::IDC_BTN_SOUND_HEAR)->click();
      } else if (started && autoDlg.ResultsShown() && !ended) {
        ended = true;
        result = autoDlg.Procedure().SixBandLevels();
        autoDlg.DestroyWindow();
      }
    }
    m_clock->Advance(50);
  };
  QTimer::singleShot(1, &dlg, step);
  dlg.Button(kBtnAutoMeasure)->click();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!ended && std::chrono::steady_clock::now() < deadline) Run(100);
  pumping = false;
  Settle(20);

  ASSERT_TRUE(ended) << "the automatic test did not end";
  EXPECT_EQ(g_nDeviceMode, kModeAutoTest);
  for (uint8_t level : result) EXPECT_EQ(level, 5);  // a client who hears everything
  // The audiometer received the first tone, left 1000 Hz at 40, and the stop frames.
  ASSERT_TRUE(WaitUntil([&] { return device.ReceivedFrames().size() > 90; }));
  Settle();
  const auto frames = device.ReceivedFrames();
  const std::vector<uint8_t> firstTone = {0xA5, 0xA1, 0x04, 0x28, 0x00, 0x00, 0x01, 0x2D};
  const std::vector<uint8_t> stop = {0xA5, 0xA1, 0, 0, 0, 0, 0, 0x68};
  int tones = 0;
  bool sawFirst = false;
  for (const auto &f : frames) {
    const std::vector<uint8_t> bytes(f.begin(), f.end());
    if (bytes == firstTone) sawFirst = true;
    if (bytes.size() == 8 && bytes[1] == 0xA1 && bytes[6] == 1) ++tones;
  }
  EXPECT_TRUE(sawFirst);
  EXPECT_EQ(tones, 90);
  const std::vector<uint8_t> last(frames.back().begin(), frames.back().end());
  EXPECT_EQ(last, stop);
  Run(200);
  EXPECT_TRUE(dlg.IsItemEnabled(kBtnAutoMeasure));
}

// The picture ends itself 3 s after the button, as its own timer says, even though the
// 6-band window opened above it at 1.8 s is still running; only its DoModal waits.
TEST_F(MainDlgTest, PictureLeavesTheScreenAtThreeSecondsWhileTheTestWindowRuns) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = OpenWindow(&device);
  dlg.Button(kBtnConnect)->click();
  Run(1800);
  ASSERT_TRUE(ConnectedLayout());
  dlg.Button(kBtnEarPhone)->click();

  const int64_t pressedAt = m_clock->NowMs();
  int64_t hiddenAt = -1;
  bool semiOpenWhenHidden = false;
  bool bothShown = false;
  bool pumping = true;
  std::function<void()> step = [&] {
    if (!pumping) return;
    QTimer::singleShot(1, &dlg, step);
    m_clock->Advance(20);
    const bool semiOpen = dlg.m_dlgSemi->IsOpen();
    const bool pictureShown = dlg.m_dlgPicture->isVisible();
    bothShown |= semiOpen && pictureShown;
    if (hiddenAt < 0 && semiOpen && !pictureShown) {
      hiddenAt = m_clock->NowMs();
      semiOpenWhenHidden = dlg.m_dlgSemi->isVisible();
    }
    if (semiOpen && m_clock->NowMs() - pressedAt >= 4000) dlg.m_dlgSemi->DestroyWindow();
  };
  QTimer::singleShot(1, &dlg, step);
  dlg.Button(kBtn6Band)->click();  // returns when the 6-band window has closed
  pumping = false;
  Settle(20);

  EXPECT_TRUE(bothShown);
  ASSERT_GE(hiddenAt, 0) << "the picture stayed on screen";
  EXPECT_NEAR(static_cast<double>(hiddenAt - pressedAt), 3000.0, 20.0);
  EXPECT_TRUE(semiOpenWhenHidden);
  EXPECT_FALSE(dlg.m_dlgPicture->IsOpen());
  EXPECT_FALSE(dlg.m_dlgSemi->IsOpen());
}

TEST_F(MainDlgTest, EnterAndEscapeDoNotCloseTheWindow) {
  CRIDIRIDlg &dlg = OpenWindow(nullptr);
  for (QWidget *target : {static_cast<QWidget *>(&dlg), dlg.GetDlgItem(kEditName), dlg.GetDlgItem(kBtnConnect)}) {
    for (int key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
      QApplication::sendEvent(target, &press);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
      QApplication::sendEvent(target, &release);
      QCoreApplication::processEvents();
      EXPECT_TRUE(dlg.IsOpen()) << key;
      EXPECT_TRUE(dlg.isVisible()) << key;
    }
  }
}

TEST_F(MainDlgTest, SecondConnectWhileOpenDoesNothing) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = OpenWindow(&device);
  dlg.Button(kBtnConnect)->click();
  ASSERT_TRUE(dlg.Connection().IsPortOpen());
  Run(1000);
  const int tick = dlg.Connection().HandshakeTick();
  EXPECT_GT(tick, 0);

  // Connect stays enabled until the handshake ends; a second press must not reopen the
  // port (which would restart the handshake and latch a write failure on the old handle).
  dlg.Button(kBtnConnect)->click();
  EXPECT_EQ(dlg.Connection().HandshakeTick(), tick);
  EXPECT_EQ(g_bTxError, 0);
  EXPECT_TRUE(g_ComPort.IsOpen());
  Run(800);
  EXPECT_TRUE(ConnectedLayout());
}

TEST_F(MainDlgTest, ConnectWithNoPortSelectedDoesNothing) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = OpenWindow(&device);
  dlg.ComboSetCurSel(kComboPort, -1);
  dlg.Button(kBtnConnect)->click();
  EXPECT_FALSE(g_ComPort.IsOpen());
  EXPECT_EQ(g_bTxError, 0);
  EXPECT_EQ(m_boxes.Count(), 0);
  Run(2000);
  EXPECT_FALSE(ConnectedLayout());
}

TEST_F(MainDlgTest, PortThatDoesNotOpenLatchesTheWriteFailureQuietly) {
  qputenv("RIDIRI_PORTS", "/nonexistent/ttyRIDIRI");
  m_dlg = std::make_unique<CRIDIRIDlg>();
  ASSERT_TRUE(m_dlg->Open());
  const int index = m_dlg->Combo(kComboPort)->findText(QStringLiteral("/nonexistent/ttyRIDIRI"));
  ASSERT_GE(index, 0);
  m_dlg->ComboSetCurSel(kComboPort, index);
  m_dlg->Button(kBtnConnect)->click();
  EXPECT_EQ(g_bTxError, 1);
  EXPECT_EQ(m_boxes.Count(), 0);
  EXPECT_TRUE(m_dlg->IsItemEnabled(kBtnConnect));
}

TEST_F(MainDlgTest, GraphViewOpensOneFormAtATime) {
  CRIDIRIDlg &dlg = OpenWindow(nullptr);
  dlg.OnBnClickedGraphView();
  CPRINT_FORM *form = dlg.GraphForm();
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->IsOpen());
  EXPECT_EQ(g_nDeviceMode, kModeGraphView);
  EXPECT_EQ(form->windowTitle(), QStringLiteral("RIDIRI I "));

  dlg.OnBnClickedGraphView();
  EXPECT_EQ(dlg.GraphForm(), form);

  form->SendClose();
  EXPECT_EQ(g_bGraphViewCreated, 0);
  dlg.OnBnClickedGraphView();
  ASSERT_NE(dlg.GraphForm(), nullptr);
  EXPECT_TRUE(dlg.GraphForm()->IsOpen());

  // Closing the main window closes the form with it.
  dlg.DestroyWindow();
  EXPECT_EQ(dlg.GraphForm(), nullptr);
  EXPECT_EQ(g_bGraphViewOpen, 0);
  EXPECT_EQ(g_bMainDialogClosed, 1);
}

TEST_F(MainDlgTest, LinkOpensTheWebPage) {
  CRIDIRIDlg &dlg = OpenWindow(nullptr);
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler(QStringLiteral("https"), &catcher, "open");
  emit dlg.Label(kLink)->linkActivated(QStringLiteral("https://example.com/ridiri"));
  QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
  ASSERT_EQ(catcher.urls.size(), 1);
  EXPECT_EQ(catcher.urls[0], QUrl(QStringLiteral("https://example.com/ridiri")));
}

TEST_F(MainDlgTest, ClosingTheWindowClosesThePortWithoutSending) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = OpenWindow(&device);
  ConnectAndClearQueries(dlg, device);
  if (HasFatalFailure()) return;

  dlg.SendClose();
  EXPECT_FALSE(dlg.IsOpen());
  EXPECT_FALSE(g_ComPort.IsOpen());
  EXPECT_EQ(g_bMainDialogClosed, 1);
  EXPECT_EQ(m_clock->ActiveTimerCount(), 0);
  Settle();
  EXPECT_EQ(device.ReceivedCount(), 0u);
}

// The check-tone example's button stays hidden; pressed all the same, it opens the example
// in mode 7 after the handshake, and the example's first frame reaches the device.
TEST_F(MainDlgTest, CheckToneOpensTheExampleInModeSeven) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = OpenWindow(&device);
  dlg.Button(kBtnConnect)->click();
  Run(1800);
  ASSERT_TRUE(ConnectedLayout());
  dlg.Button(kBtnEarPhone)->click();

  ASSERT_TRUE(PressAndCloseOnOpen(kBtnCheckTone, dlg.m_dlgCheckTone)) << "the check-tone example never opened";
  EXPECT_EQ(g_nDeviceMode, kModeCheckTone);
  const devsim::Bytes opening = {0xA5, 0xAC, 0x80, 0x1E, 0x00, 0x00, 0x00, 0x67};
  const devsim::Bytes closing = {0xA5, 0xAC, 0x00, 0x1E, 0x00, 0x00, 0x00, 0xD5};
  EXPECT_TRUE(WaitUntil([&] {
    const std::vector<devsim::Bytes> got = device.ReceivedFrames();
    const auto open = std::find(got.begin(), got.end(), opening);
    return open != got.end() && std::find(open, got.end(), closing) != got.end();
  }));
  Run(200);
  EXPECT_TRUE(dlg.IsItemEnabled(kBtnAnalysis));
}


// What the result files written now hold as the client's sex: the measurement file and the
// analysis file, each read back.
std::pair<QString, QString> SexInTheFiles(const QString &folder) {
  SixBandLevels levels;
  levels.fill(kLevelCodeUntested);
  const QString txt = folder + QStringLiteral("/result.txt");
  const QString dgs = folder + QStringLiteral("/result.dgs");
  EXPECT_TRUE(WriteMeasurementFile(txt, CurrentMeasurementData(levels)));
  AnalysisTables tables;
  tables.info = CurrentClientInfo();
  EXPECT_TRUE(WriteAnalysisFile(dgs, tables));
  MeasurementData measured;
  EXPECT_EQ(ReadMeasurementFile(txt, &measured).status, MeasurementReadStatus::Ok);
  AnalysisTables analysed;
  EXPECT_TRUE(ReadAnalysisFile(dgs, &analysed));
  return {measured.gender, analysed.info.gender};
}

// The SEX box takes free text; what is stored is one of its two values whatever the case
// and the blanks around it, the box shows what is stored (also after the identity refresh,
// and after a Disconnect and a Connect that leave the box alone), and the files hold it.
// Any other text is refused at Connect, and nothing connects.
TEST_F(MainDlgTest, SexIsStoredAsOneOfItsTwoValuesOrRefused) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = OpenWindow(&device);
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  struct Case {
    const char *typed;
    const char *stored;  // nullptr: refused
  } cases[] = {
      {"MALE", "MALE"},      {"FEMALE", "FEMALE"}, {"MALE ", "MALE"}, {"  female", "FEMALE"}, {"Male", "MALE"},
      {"\tfEmAlE ", "FEMALE"}, {"xyz", nullptr},     {"", nullptr},     {"M", nullptr},          {"MALE FEMALE", nullptr},
      {"MALES", nullptr},    {"여성", nullptr},
  };
  bool shotRefused = false, shotStored = false;
  for (const Case &c : cases) {
    const QString typed = QString::fromUtf8(c.typed);
    SCOPED_TRACE(testing::Message() << "typed \"" << c.typed << "\"");
    m_boxes.Clear();
    Settle();
    device.ClearReceived();
    g_strClientSex = QStringLiteral("before");
    dlg.SetDlgItemText(kComboSex, typed);
    dlg.Button(kBtnConnect)->click();

    if (!c.stored) {
      ASSERT_EQ(m_boxes.Count(), 1);
      EXPECT_EQ(m_boxes.Last().text, QStringLiteral("SEX must be MALE or FEMALE."));
      EXPECT_EQ(m_boxes.Last().caption, QStringLiteral("Please choose again."));
      EXPECT_EQ(m_boxes.Last().parent, &dlg);
      EXPECT_FALSE(g_ComPort.IsOpen());
      EXPECT_EQ(g_bTxError, 0);
      EXPECT_EQ(g_strClientSex, QStringLiteral("before"));
      EXPECT_EQ(dlg.GetDlgItemText(kComboSex), typed);  // left for the operator to mend
      Run(2000);
      EXPECT_FALSE(ConnectedLayout());
      EXPECT_TRUE(dlg.IsItemEnabled(kBtnConnect));
      EXPECT_TRUE(dlg.IsItemEnabled(kComboSex));
      Settle();
      EXPECT_EQ(device.ReceivedCount(), 0u);
      if (!shotRefused && typed == QLatin1String("xyz")) {
        SaveWindowShot(dlg, QStringLiteral("main_sex_refused.png"));
        shotRefused = true;
      }
      continue;
    }

    const QString stored = QString::fromUtf8(c.stored);
    EXPECT_EQ(m_boxes.Count(), 0);
    ASSERT_TRUE(g_ComPort.IsOpen());
    EXPECT_EQ(g_strClientSex, stored);
    EXPECT_EQ(dlg.GetDlgItemText(kComboSex), stored);
    Run(1800 + 600);  // the connected layout, then the identity refresh
    EXPECT_TRUE(ConnectedLayout());
    EXPECT_EQ(dlg.GetDlgItemText(kComboSex), stored);
    EXPECT_EQ(SexInTheFiles(dir.path()), std::make_pair(stored, stored));
    if (!shotStored && typed == QLatin1String("  female")) {
      SaveWindowShot(dlg, QStringLiteral("main_sex_stored.png"));
      shotStored = true;
    }

    // Again, with the box as the connection left it.
    dlg.Button(kBtnDisconnect)->click();
    dlg.Button(kBtnConnect)->click();
    EXPECT_EQ(g_strClientSex, stored);
    Run(1800);
    EXPECT_EQ(dlg.GetDlgItemText(kComboSex), stored);
    dlg.Button(kBtnDisconnect)->click();
  }
}

// A file loaded while connected may hold the sex in another spelling, or something else:
// the box shows that as it is, never as the other value, and the next Connect asks for one
// of the two.
TEST_F(MainDlgTest, IdentityRefreshShowsALoadedSexAsItIs) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = OpenWindow(&device);
  dlg.Button(kBtnConnect)->click();
  Run(1800);
  ASSERT_TRUE(ConnectedLayout());
  struct Case {
    const char *loaded;
    const char *shown;
  } cases[] = {{"MALE", "MALE"}, {"female", "FEMALE"}, {"Male ", "MALE"}, {"", ""}, {"unknown", "unknown"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.loaded);
    g_strClientSex = QString::fromUtf8(c.loaded);
    Run(500);
    EXPECT_EQ(dlg.GetDlgItemText(kComboSex), QString::fromUtf8(c.shown));
    EXPECT_EQ(g_strClientSex, QString::fromUtf8(c.loaded)) << "the refresh only shows";
  }
  dlg.Button(kBtnDisconnect)->click();
  m_boxes.Clear();
  dlg.Button(kBtnConnect)->click();
  EXPECT_EQ(m_boxes.Count(), 1);
  EXPECT_FALSE(g_ComPort.IsOpen());
}

// The identity boxes are single-line boxes: a pasted line break goes nowhere, the text
// stops at it, and the identity and the files hold what the boxes show.
TEST_F(MainDlgTest, PastedLineBreaksStayOutOfTheIdentity) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = OpenWindow(&device);
  struct Case {
    int id;
    const char *pasted;
    const char *shown;
  } cases[] = {
      {kEditId, "A-17\r\n", "A-17"},
      {kEditName, "Hong Gildong\r\nSeoul", "Hong Gildong"},
      {kEditBirthDay, "01/02/1960\n", "01/02/1960"},
      {kComboSex, "female\r\n", "female"},
  };
  for (const Case &c : cases) {
    QLineEdit *line = c.id == kComboSex ? dlg.Combo(kComboSex)->lineEdit() : dlg.Edit(c.id);
    line->setFocus();
    line->selectAll();
    QGuiApplication::clipboard()->setText(QString::fromUtf8(c.pasted));
    QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(dlg.GetDlgItemText(c.id), QString::fromUtf8(c.shown)) << c.id;
  }
  dlg.Button(kBtnConnect)->click();
  ASSERT_TRUE(g_ComPort.IsOpen());
  EXPECT_EQ(g_strClientId, QStringLiteral("A-17"));
  EXPECT_EQ(g_strClientName, QStringLiteral("Hong Gildong"));
  EXPECT_EQ(g_strBirthDate, QStringLiteral("01/02/1960"));
  EXPECT_EQ(g_strClientSex, QStringLiteral("FEMALE"));
  SixBandLevels levels;
  levels.fill(kLevelCodeUntested);
  const QStringList lines = MeasurementFileLines(CurrentMeasurementData(levels));
  ASSERT_GE(lines.size(), 4);
  EXPECT_EQ(lines.mid(0, 4).join(QLatin1Char('|')).toStdString(),
            "ID : A-17\t|Name : Hong Gildong\t|Birth : 01/02/1960\t|Gender : FEMALE\t");
}

// Connect opens the port the box shows: a typed path, listed or not; a typed path that does
// not open fails like any failed Connect, without falling back on the selected entry. From
// Connect on, the box cannot be changed while the port is open.
TEST_F(MainDlgTest, ConnectOpensThePortTheBoxShows) {
  devsim::SimDevice device;
  ASSERT_TRUE(device.Start()) << device.LastError();
  const QString devicePath = QString::fromStdString(device.SlavePath());
  const QString missing = QStringLiteral("/nonexistent/ttyRIDIRI9");
  struct Case {
    const char *what;
    QString listed;  // RIDIRI_PORTS; its first entry is selected
    QString typed;
    bool opens;
  } cases[] = {
      {"typed path of a port not listed", QStringLiteral("/nonexistent/ttyRIDIRI0"), devicePath, true},
      {"typed with blanks around it", QStringLiteral("/nonexistent/ttyRIDIRI0"), QStringLiteral(" ") + devicePath + QStringLiteral(" "), true},
      {"typed path that does not exist, the device selected", devicePath, missing, false},
      {"chosen from the list", devicePath, QString(), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    qputenv("RIDIRI_PORTS", c.listed.toLocal8Bit());
    m_dlg = std::make_unique<CRIDIRIDlg>();
    ASSERT_TRUE(m_dlg->Open());
    CRIDIRIDlg &dlg = *m_dlg;
    ASSERT_EQ(dlg.GetDlgItemText(kComboPort), c.listed);
    if (!c.typed.isEmpty()) {
      QLineEdit *line = dlg.Combo(kComboPort)->lineEdit();
      line->setFocus();
      line->selectAll();
      QTest::keyClicks(line, c.typed);
    }
    const QString shown = c.typed.isEmpty() ? c.listed : c.typed.trimmed();
    Settle();
    device.ClearReceived();
    g_bTxError = 0;

    dlg.Button(kBtnConnect)->click();
    EXPECT_EQ(g_ComPort.IsOpen(), c.opens);
    EXPECT_EQ(dlg.GetDlgItemText(kComboPort), shown);
    if (c.opens) {
      EXPECT_EQ(g_bTxError, 0);
      EXPECT_FALSE(dlg.IsItemEnabled(kComboPort)) << "the box must keep naming the open port";
      Run(1800);
      EXPECT_TRUE(ConnectedLayout());
      EXPECT_TRUE(WaitUntil([&] { return dlg.Led()->GetState() == 1u; }));
      EXPECT_TRUE(device.WaitForFrames(4, kWaitMs)) << "the queries went to another port";
      EXPECT_EQ(dlg.GetDlgItemText(kComboPort), shown);
      if (c.listed != devicePath) SaveWindowShot(dlg, QStringLiteral("main_typed_port.png"));
      dlg.Button(kBtnDisconnect)->click();
    } else {
      EXPECT_EQ(g_bTxError, 1);
      EXPECT_EQ(m_boxes.Count(), 0);
      Run(2000);
      EXPECT_FALSE(ConnectedLayout());
      EXPECT_TRUE(dlg.IsItemEnabled(kBtnConnect));
      EXPECT_TRUE(dlg.IsItemEnabled(kComboPort));
      EXPECT_EQ(dlg.Led()->GetState(), 0u);
      Settle();
      EXPECT_EQ(device.ReceivedCount(), 0u) << "the selected port was opened instead";
    }
    m_dlg->DestroyWindow();
    m_dlg.reset();
    g_bMainDialogClosed = 0;
  }
}

// A test window that closes after the device was lost asks for its buttons back while the
// button timer is stopped. The next Connect must not hand them out before its handshake
// ends: until the connected layout the test buttons and Disconnect stay disabled and the
// identity cannot be typed into; then the connected layout applies whole, and the identity
// typed before Connect stays.
TEST_F(MainDlgTest, ButtonsLeftAskedForByALostTestComeOnlyWithTheConnectedLayout) {
  auto first = std::make_unique<devsim::SimDevice>();
  CRIDIRIDlg &dlg = OpenWindow(first.get());
  dlg.Button(kBtnConnect)->click();
  Run(1800);
  ASSERT_TRUE(ConnectedLayout());
  dlg.Button(kBtnEarPhone)->click();

  // 6 Band; the device goes away while the window is open; the watchdog drops it, and the
  // window is closed after its message.
  bool pumping = true, lost = false;
  std::function<void()> step = [&] {
    if (!pumping) return;
    QTimer::singleShot(1, &dlg, step);
    m_clock->Advance(20);
    if (dlg.m_dlgSemi->IsOpen() && !lost) {
      first->Stop();
      lost = true;
    }
    if (lost && m_boxes.Count() > 0 && dlg.m_dlgSemi->IsOpen()) dlg.m_dlgSemi->DestroyWindow();
  };
  QTimer::singleShot(1, &dlg, step);
  dlg.Button(kBtn6Band)->click();
  pumping = false;
  Settle(20);
  ASSERT_TRUE(lost) << "the 6-band window never opened";
  ASSERT_EQ(m_boxes.Count(), 1);
  EXPECT_EQ(m_boxes.Last().text, kConnectionLostText);
  ASSERT_EQ(g_bButtonsDirty, 1) << "the window's request is left over";

  // The device is back, on a terminal of its own, typed into the port box.
  devsim::SimDevice second;
  ASSERT_TRUE(second.Start()) << second.LastError();
  dlg.SetDlgItemText(kComboPort, QString::fromStdString(second.SlavePath()));
  dlg.SetDlgItemText(kEditName, QStringLiteral("Lee"));
  dlg.Button(kBtnConnect)->click();
  ASSERT_TRUE(g_ComPort.IsOpen());
  for (int t = 0; t < 1700; t += 100) {
    Run(100);
    SCOPED_TRACE(testing::Message() << t + 100 << " ms after Connect");
    for (int id : {kBtn6Band, kBtnAnalysis, kBtnAutoMeasure, kBtnMirFitting, kBtnGraphView, kBtnQuestionnaire,
                   kBtnEarPhone, kBtnHeadPhone, kBtnDisconnect, kEditName, kEditId, kComboSex, kEditBirthDay,
                   kComboPort})
      ASSERT_FALSE(dlg.IsItemEnabled(id)) << id;
    if (t == 300) SaveWindowShot(dlg, QStringLiteral("main_connecting.png"));
  }
  Run(100);
  EXPECT_TRUE(ConnectedLayout());
  for (int id : {kEditId, kEditName, kComboSex, kEditBirthDay, kComboPort, kBtnConnect})
    EXPECT_FALSE(dlg.IsItemEnabled(id)) << id;
  EXPECT_TRUE(WaitUntil([&] { return dlg.Led()->GetState() == 1u; }));
  Run(1000);
  EXPECT_EQ(dlg.GetDlgItemText(kEditName), QStringLiteral("Lee"));
  EXPECT_EQ(g_strClientName, QStringLiteral("Lee"));
  SaveWindowShot(dlg, QStringLiteral("main_reconnected_after_loss.png"));
  dlg.Button(kBtnDisconnect)->click();
}

// The device is lost while the hearing-aid question is up: its OK then opens nothing, no
// window of any mode and no handshake, and nothing is written.
TEST_F(MainDlgTest, FittingQuestionAnsweredAfterTheDeviceWasLostOpensNothing) {
  devsim::SimDevice device;
  CRIDIRIDlg &dlg = OpenWindow(&device);
  ConnectAndClearQueries(dlg, device);
  if (HasFatalFailure()) return;

  bool pumping = true, okPressed = false, anyWindow = false, confirmedAfterOk = false;
  int64_t okAt = -1;
  std::function<void()> step = [&] {
    if (!pumping) return;
    QTimer::singleShot(1, &dlg, step);
    m_clock->Advance(20);
    for (CDialogBase *w : std::initializer_list<CDialogBase *>{dlg.m_dlgSemi.get(), &dlg.m_dlgFitting, &dlg.m_dlgFull,
                                                              &dlg.m_dlgRv2Manage, &dlg.m_dlgAuto, &dlg.m_dlgCheckTone})
      if (w->IsOpen()) {
        anyWindow = true;
        w->DestroyWindow();
      }
    if (!okPressed && m_boxes.Count() > 0 && dlg.m_dlgPicture->IsOpen()) {
      ASSERT_TRUE(dlg.m_dlgPicture->IsItemVisible(PictureIds::kOk));
      dlg.m_dlgPicture->Button(PictureIds::kOk)->click();
      okPressed = true;
      okAt = m_clock->NowMs();
      confirmedAfterOk = g_bModeConfirmed != 0;
    }
    // Past the picture's three seconds and a whole handshake, should one have started.
    if (okPressed && m_clock->NowMs() - okAt > 4000 && dlg.m_dlgPicture->IsOpen()) dlg.m_dlgPicture->DestroyWindow();
  };
  QTimer::singleShot(1, &dlg, step);
  device.Stop();
  dlg.Button(kBtnMirFitting)->click();  // returns when the picture has closed
  const int64_t closedAt = m_clock->NowMs();
  pumping = false;
  Settle(20);

  ASSERT_TRUE(okPressed) << "the watchdog never dropped the device";
  EXPECT_EQ(m_boxes.Last().text, kConnectionLostText);
  EXPECT_LE(closedAt - okAt, 20) << "the picture stays up after an OK with nothing to confirm";
  // Time goes on: still nothing.
  Run(3000);
  EXPECT_FALSE(anyWindow);
  EXPECT_FALSE(confirmedAfterOk);
  EXPECT_EQ(g_bModeConfirmed, 0);
  EXPECT_FALSE(dlg.Connection().IsHandshakeRunning());
  EXPECT_FALSE(g_ComPort.IsOpen());
  EXPECT_TRUE(dlg.IsItemEnabled(kBtnConnect));
  EXPECT_FALSE(dlg.IsItemEnabled(kBtn6Band));
}

}  // namespace

#include "test_main_dlg.moc"
