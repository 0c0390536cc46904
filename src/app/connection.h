// The connection to the device, free of windows: Connect and Disconnect, the nine-tick
// handshake that switches the device into a mode, the watchdog that drops a silent device,
// and the reading of every received frame. What the main window must show or do is asked
// through IConnectionView, so tests drive this class with a fake view and no window.
//
// Use from the main window (CRIDIRIDlg implements IConnectionView and owns a CConnection):
//
//   CConnection m_conn{*this};
//   // creation:           g_hFrameTarget = &m_conn;   (frames go straight to the handler)
//   // Connect button:     if (m_conn.Connect(portName)) ReadIdentityFields();
//   //                     (starts timers 1, 2, 4, 5 through StartConnTimer)
//   // Disconnect button:  m_conn.Disconnect();
//   // 6 Band / Analysis / Auto Measure / Check tone, after setting g_nDeviceMode:
//   //                     m_conn.StartHandshake(false);  then run the device picture
//   // device picture OK:  m_conn.StartHandshake(true);
//   // fitting window and hearing-manager screens closing: m_conn.SetConnecting(false);
//   // timer 1 tick:       m_conn.OnWatchdogTick();  (its expiry first runs the open windows'
//   //                     silencers, SilenceDevice in shared/globals.h, then closes the port)
//   // timer 2 tick:       m_conn.OnHandshakeTick();
//   // destruction:        m_conn.Shutdown();  and g_hFrameTarget = nullptr
//
// Timers 4 and 5 (button and identity refresh) stay the main window's; this class only
// starts and stops them with the others so that they run exactly while connected.
#pragma once

#include "link/comport.h"

#include <QString>
#include <cstdint>

class QWidget;

// Timer ids and periods of the main window's connection timers.
constexpr int kTimerWatchdog = 1;
constexpr int kTimerHandshake = 2;
constexpr int kTimerButtons = 4;
constexpr int kTimerIdentity = 5;
constexpr int kWatchdogPeriodMs = 1000;
constexpr int kHandshakePeriodMs = 200;
constexpr int kButtonsPeriodMs = 100;
constexpr int kIdentityPeriodMs = 500;

// Labels of the main window that show the device model and version.
constexpr int kLabelAudiometer = 1017;
constexpr int kLabelHearingAid = 1018;
constexpr int kLabelManager = 1020;

// LED states of the connection LED.
constexpr int kLedOff = 0;
constexpr int kLedOn = 1;

// Shown when the watchdog drops the connection.
inline const QString kConnectionLostText =
    QStringLiteral("Invalid connection!\r\nPlease check the connection and press the OK button.");
inline const QString kConnectionLostCaption = QStringLiteral("Error Occurred");

// What the connection asks of the window that shows it.
class IConnectionView {
 public:
  virtual ~IConnectionView() = default;
  virtual void StartConnTimer(int id, int periodMs) = 0;
  virtual void StopConnTimer(int id) = 0;
  // State 0 off, 1 on.
  virtual void SetLedState(int state) = 0;
  // One of kLabelAudiometer, kLabelHearingAid, kLabelManager.
  virtual void SetDeviceLabel(int labelId, const QString &text) = 0;
  virtual void SetConnectedUi(bool connected) = 0;
  virtual void UncheckTransducerButtons() = 0;
  // Lists the serial ports again (after the watchdog found a write failure).
  virtual void EnumerateComPorts() = 0;
  // Runs the window of `mode` (2..7) modally; returns when it has closed.
  virtual void RunModeWindow(uint8_t mode) = 0;
  // Owner of the watchdog's message box; may be nullptr.
  virtual QWidget *MessageOwner() = 0;
};

// Expected reply length set at the handshake's fourth tick: 5 in mode 3, 6 in modes 2 and
// 4..8, and 0 meaning "leave it unchanged" (modes 0 and 1).
uint8_t HandshakeReplyLength(uint8_t mode);

class CConnection : public IFrameTarget {
 public:
  explicit CConnection(IConnectionView &view);

  // Opens the port at 38400 baud. On success: watchdog count 0, receive seed 0x52,
  // connecting, g_bTxError with its told mark and any leftover button request (g_bButtonsDirty,
  // g_bTestDialogOpen) cleared, a fresh handshake and timers 1, 2, 4, 5 started.
  // On failure g_bTxError is set and nothing else changes. Returns whether it opened.
  bool Connect(const QString &portName);
  // While the port is open: forgets the device, closes the port, shows the disconnected
  // layout and stops the timers. No frame is sent.
  void Disconnect();
  // Starts the handshake of a mode button (modeConfirmed false) or of the device picture's
  // OK (true): sets g_bModeConfirmed, leaves the connecting state, starts from tick 1.
  void StartHandshake(bool modeConfirmed);
  // Closes the port without a message when the main window is destroyed.
  void Shutdown();

  void OnHandshakeTick();  // timer 2
  void OnWatchdogTick();   // timer 1

  // IFrameTarget: the frame from the watch thread, raw[1..frameLen].
  void OnReceiveFrame(const uint8_t *raw, int frameLen) override;
  // Same, returning 1 when the check byte was wrong and 0 when it was right.
  int HandleFrame(const uint8_t *raw, int frameLen);

  bool IsPortOpen() const { return m_bPortOpen; }
  bool IsConnecting() const { return m_bConnecting; }
  void SetConnecting(bool connecting) { m_bConnecting = connecting; }
  bool IsHandshakeRunning() const { return m_bHandshakeRunning; }
  int HandshakeTick() const { return m_nHandshakeTick; }
  int WatchdogCount() const { return m_nWatchdogCount; }
  int BadFrameCount() const { return m_nBadFrameCount; }

 private:
  void StopHandshake();
  // Forgets the device, closes the port and shows the disconnected layout.
  void DropConnection();
  void ExpireConnection();
  // Shows `text` in one of the three device labels and empties the other two.
  void ShowDeviceLabel(int labelId, const QString &text);

  IConnectionView &m_view;
  bool m_bPortOpen = false;
  uint8_t m_nWatchdogCount = 0;
  uint8_t m_nHandshakeTick = 0;
  bool m_bQuerySent = false;
  bool m_bConnecting = false;
  bool m_bHandshakeRunning = false;
  uint8_t m_nBadFrameCount = 0;
  // The hearing aid's last value reply: a value counts once it arrived twice in a row.
  // Kept for the whole run, like the device's own state.
  uint32_t m_nAidValuePrev = 0;
};
