#include "app/mode_windows.h"

#include "link/frame.h"
#include "shared/globals.h"

namespace {
DialogTemplate EmptyTemplate(int id, int cx, int cy, int pointSize) {
  DialogTemplate tpl;
  tpl.id = id;
  tpl.font = DialogFont{pointSize, QStringLiteral("MS Shell Dlg")};
  tpl.cx = cx;
  tpl.cy = cy;
  return tpl;
}
}  // namespace

CModeWindowBase::CModeWindowBase(const DialogTemplate &tpl, QString ownTitle, bool prefixed, Closing closing,
                                 QWidget *parent)
    : CDialogBase(tpl, parent), m_strOwnTitle(std::move(ownTitle)), m_bPrefixed(prefixed), m_closing(closing) {
  // Enter and Escape must not close a window that the operator works in.
  SwallowEnter(true);
  SwallowEscape(true);
}

QString CModeWindowBase::Title() const {
  return m_bPrefixed ? g_strTitlePrefix + m_strOwnTitle + g_strTitleSuffix : m_strOwnTitle;
}

bool CModeWindowBase::OnInitDialog() {
  SetWindowText(Title());
  return true;
}

void CModeWindowBase::OnDestroy() {
  if (m_closing == Closing::None) return;
  if (m_closing == Closing::FittingWindow) {
    // Back to the audiometer's replies and mode, and tell the device to leave its fitting mode.
    g_nDeviceMode = kModeSixBand;
    g_nRxFrameLen = 6;
    g_bModeConfirmed = 0;
    SendQueryFrame();
    PlatformSleep(20);
    SendQueryFrame();
  }
  g_bButtonsDirty = 1;
  g_bTestDialogOpen = 0;
}

CWV_MIRFIT::CWV_MIRFIT(QWidget *parent)
    : CModeWindowBase(EmptyTemplate(164, 560, 360, 8), QStringLiteral("RoduZiza"), false, Closing::FittingWindow,
                      parent) {}
