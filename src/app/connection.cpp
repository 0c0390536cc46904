#include "app/connection.h"

#include "link/frame.h"
#include "platform/message_box.h"
#include "platform/platform_clock.h"
#include "shared/globals.h"

#include <cstring>

namespace {

constexpr uint32_t kBaudRate = 38400;
constexpr int kHandshakeLastTick = 8;  // the ninth tick, counted from 0
constexpr int kWatchdogLimit = 4;      // the fifth tick since the last valid reply expires
constexpr uint8_t kBadFramesTolerated = 5;
constexpr uint8_t kVersionReply = 0x20;
constexpr uint8_t kDefaultReplyLen = 6;

void StopConnectionTimers(IConnectionView &view) {
  for (int id : {kTimerWatchdog, kTimerHandshake, kTimerButtons, kTimerIdentity}) view.StopConnTimer(id);
}

}  // namespace

uint8_t HandshakeReplyLength(uint8_t mode) {
  if (mode == kModeAidFitting) return 5;
  if (mode == kModeSixBand || (mode >= kModeBand72 && mode <= 8)) return 6;
  return 0;
}

CConnection::CConnection(IConnectionView &view) : m_view(view) {}

bool CConnection::Connect(const QString &portName) {
  m_bPortOpen = g_ComPort.OpenPort(portName, kBaudRate);
  m_nWatchdogCount = 0;
  if (!m_bPortOpen) {
    g_bTxError = 1;
    return false;
  }
  g_nCheckSeedSel = 0;
  m_bConnecting = true;
  g_bTxError = 0;
  g_bWriteFailureTold = 0;
  // A test window that closed after the device was lost asked for its buttons back while
  // timer 4 was stopped; the request must not enable them before this handshake ends.
  g_bButtonsDirty = 0;
  g_bTestDialogOpen = 0;
  m_nHandshakeTick = 0;
  m_bQuerySent = false;
  m_bHandshakeRunning = true;
  m_view.StartConnTimer(kTimerWatchdog, kWatchdogPeriodMs);
  m_view.StartConnTimer(kTimerHandshake, kHandshakePeriodMs);
  m_view.StartConnTimer(kTimerButtons, kButtonsPeriodMs);
  m_view.StartConnTimer(kTimerIdentity, kIdentityPeriodMs);
  return true;
}

void CConnection::DropConnection() {
  m_view.UncheckTransducerButtons();
  g_nTransducer = 0;
  g_bDeviceSeen = 0;
  g_nDeviceEdition = kEditionVador;
  g_strDeviceVersion.clear();
  m_bPortOpen = false;
  // A handshake cut short in the fitting mode would otherwise leave the hearing aid's
  // 5-byte replies expected from the audiometer of the next connection.
  g_nRxFrameLen = kDefaultReplyLen;
  g_ComPort.ClosePort();
  m_view.SetLedState(kLedOff);
  m_view.SetConnectedUi(false);
}

void CConnection::Disconnect() {
  if (!m_bPortOpen) return;
  DropConnection();
  StopConnectionTimers(m_view);
  StopHandshake();
}

void CConnection::StartHandshake(bool modeConfirmed) {
  g_bModeConfirmed = modeConfirmed ? 1 : 0;
  m_bConnecting = false;
  // Always from tick 1: a handshake resumed mid-way would skip the reply length and seed.
  m_nHandshakeTick = 0;
  m_bQuerySent = false;
  m_bHandshakeRunning = true;
  m_view.StartConnTimer(kTimerHandshake, kHandshakePeriodMs);
}

void CConnection::StopHandshake() {
  m_bHandshakeRunning = false;
  m_nHandshakeTick = 0;
  m_bQuerySent = false;
}

void CConnection::Shutdown() {
  if (m_bPortOpen) {
    m_bPortOpen = false;
    g_ComPort.ClosePort();
  }
  StopConnectionTimers(m_view);
  StopHandshake();
}

void CConnection::OnHandshakeTick() {
  if (!m_bHandshakeRunning) return;
  if (m_nHandshakeTick >= kHandshakeLastTick) {
    m_view.StopConnTimer(kTimerHandshake);
    StopHandshake();
    if (m_bConnecting) {
      m_view.SetConnectedUi(true);
    } else if (g_nDeviceMode >= kModeSixBand && g_nDeviceMode <= kModeCheckTone) {
      m_view.RunModeWindow(g_nDeviceMode);  // modal: returns when the window has closed
    }
    m_bConnecting = false;
    m_bQuerySent = false;
    return;
  }
  // Ticks 1, 3, 5, 7 send the query; 2, 4, 6, 8 only pause.
  if (m_nHandshakeTick % 2 == 0) {
    m_bQuerySent = true;
    SendQueryFrame();
  } else {
    m_bQuerySent = false;
  }
  if (m_nHandshakeTick == 3) {
    if (uint8_t len = HandshakeReplyLength(g_nDeviceMode)) g_nRxFrameLen = len;
  } else if (m_nHandshakeTick == 4 && g_nDeviceMode == kModeManager) {
    g_nCheckSeedSel = 2;
  }
  ++m_nHandshakeTick;
}

void CConnection::OnWatchdogTick() {
  if (m_nWatchdogCount < kWatchdogLimit) {
    ++m_nWatchdogCount;
    return;
  }
  ExpireConnection();
}

void CConnection::ExpireConnection() {
  StopConnectionTimers(m_view);
  StopHandshake();
  // A device whose replies stopped may still hear: the open windows switch off what plays
  // and end their runs, as their close would, before the port goes.
  SilenceDevice();
  g_bModeConfirmed = 0;
  g_nDeviceMode = kModeSixBand;
  m_bConnecting = false;
  // Tell the device to leave any fitting mode; written only while no write has failed.
  SendQueryFrame();
  PlatformSleep(20);
  SendQueryFrame();
  g_nCheckSeedSel = 0;
  DropConnection();
  // One loss, one message: a window that already told of its failed write said more (what
  // became of the run) than this would.
  if (!(g_bTxError && g_bWriteFailureTold))
    PlatformAlertBox(m_view.MessageOwner(), kConnectionLostText, kConnectionLostCaption, MbIcon::None);
  g_bWriteFailureTold = 0;
  if (g_bTxError) m_view.EnumerateComPorts();
}

void CConnection::OnReceiveFrame(const uint8_t *raw, int frameLen) { HandleFrame(raw, frameLen); }

void CConnection::ShowDeviceLabel(int labelId, const QString &text) {
  for (int id : {kLabelAudiometer, kLabelHearingAid, kLabelManager})
    m_view.SetDeviceLabel(id, id == labelId ? text : QString());
}

int CConnection::HandleFrame(const uint8_t *raw, int frameLen) {
  constexpr int kFrameBufSize = static_cast<int>(sizeof g_RxFrame);
  std::memset(g_RxFrame, 0, sizeof g_RxFrame);
  const bool sane = raw != nullptr && frameLen >= 2 && frameLen < kFrameBufSize;
  if (sane) std::memcpy(g_RxFrame, raw, static_cast<size_t>(frameLen + 1));

  // The length the frame was assembled with, not the one expected now: the handshake may
  // have changed it while the frame was on its way.
  const uint8_t seed = g_nCheckSeedSel == 2 ? kSeedManager : kSeedDefault;
  if (!sane || CheckByte(&g_RxFrame[1], static_cast<size_t>(frameLen - 1), seed) != g_RxFrame[frameLen]) {
    if (m_nBadFrameCount < kBadFramesTolerated)
      ++m_nBadFrameCount;
    else
      g_bRxCheckError = 1;
    return 1;
  }
  g_bRxCheckError = 0;
  m_nBadFrameCount = 0;

  const uint8_t *b = g_RxFrame;  // b[1] is the start byte
  const uint8_t start = b[1];
  // A reading needs its bytes before the check byte; a shorter frame carries none of them.
  auto has = [frameLen](int lastByte) { return frameLen > lastByte; };

  switch (g_nDeviceMode) {
    case kModeAidFitting:
      if (start == kReplyStartZ && has(3)) {
        const uint32_t value = b[2] * 256u + b[3];
        if (value == m_nAidValuePrev) {
          g_AidValue = value;
          g_bAidValueReady = 1;
        } else {
          m_nAidValuePrev = value;
        }
        m_nWatchdogCount = 0;
      } else if (start == kReplyStartB && has(4)) {
        g_strDeviceVersion = QString::asprintf("WV-20 %d. %d. %d", b[2], b[3] & 0x0F, b[4]);
        ShowDeviceLabel(kLabelHearingAid, g_strDeviceVersion);
        m_nWatchdogCount = 0;
      }
      break;
    case kModeManager:
      if (start == kReplyStartZ && has(5) && b[2] == kVersionReply) {
        g_strDeviceVersion = QString::asprintf("RV-22 %d. %d. %d", b[3], b[4], b[5]);
        ShowDeviceLabel(kLabelManager, g_strDeviceVersion);
        m_nWatchdogCount = 0;
      }
      break;
    default:
      if (start == kReplyStartZ) {
        if (!g_bDeviceSeen) {
          g_bDeviceSeen = 1;
          m_view.SetLedState(kLedOn);
        }
        if (b[2] == kVersionReply && has(5)) {
          g_nDeviceEdition = b[4];
          g_strDeviceVersion = QString::asprintf("Ver %d.%d", b[5] >> 4, b[5] & 0x0F);
          const QString model = g_nDeviceEdition == kEditionRudovu ? QStringLiteral("TX-9 Rudovu ")
                                                                   : QStringLiteral("TX-9 Vador ");
          ShowDeviceLabel(kLabelAudiometer, model + g_strDeviceVersion);
        }
        m_nWatchdogCount = 0;
      }
      break;
  }
  return 0;
}
