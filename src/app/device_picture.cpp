#include "app/device_picture.h"

#include "shared/globals.h"

#include <QKeyEvent>
#include <QPixmap>

using namespace PictureIds;

const DialogTemplate &ModelPictureTemplate() {
  static const DialogTemplate tpl = {
      160, QString(), {8, QStringLiteral("MS Shell Dlg")}, 281, 302, kDsNoCaption,
      {
          {kPicture, ControlKind::Picture, QString(), 0, 0, 0, 0},
          {kQuestion, ControlKind::StaticText, QStringLiteral("-"), 22, 260, 236, 21, kCenter},
          {kOk, ControlKind::PushButton, QStringLiteral("OK"), 27, 283, 52, 17},
          {kCancel, ControlKind::PushButton, QStringLiteral("CANCEL"), 191, 283, 52, 17},
      }};
  return tpl;
}

CModelPicture::CModelPicture(QWidget *parent) : CDialogBase(ModelPictureTemplate(), parent) {
  OnClicked(kOk, [this] { OnBnClickedOk(); });
  OnClicked(kCancel, [this] { OnBnClickedCancel(); });
}

QString CModelPicture::PicturePath(uint8_t mode) {
  if (mode == kModeAidFitting) return kPictureHearingAid;
  if (mode == kModeManager) return kPictureManager;
  return kPictureAudiometer;
}

bool CModelPicture::OnInitDialog() {
  m_fontButtons = PlatformFont(QStringLiteral("Arial"), 18, 8);
  for (int id : {kOk, kCancel}) SetItemFont(id, m_fontButtons);
  // In the buttons' 18-pixel font the question's two lines need 37 pixels (the Korean line
  // is set in the taller Korean face); its label has 34 above the buttons. At 16 pixels
  // both lines fit, descenders and all.
  m_fontQuestion = PlatformFont(QStringLiteral("Arial"), 16, 8);
  SetItemFont(kQuestion, m_fontQuestion);

  const bool asks = g_nDeviceMode == kModeAidFitting || g_nDeviceMode == kModeManager;
  if (g_nDeviceMode == kModeAidFitting)
    SetDlgItemText(kQuestion, kAidQuestion);
  else if (g_nDeviceMode == kModeManager)
    SetDlgItemText(kQuestion, kManagerQuestion);
  else
    SetDlgItemText(kQuestion, QString());
  ShowItem(kOk, asks);
  ShowItem(kCancel, asks);

  QPixmap picture(PicturePath(g_nDeviceMode));
  if (picture.isNull()) {
    // A missing picture must not shrink the window's layout: keep its place blank.
    picture = QPixmap(kPictureSizePx, kPictureSizePx);
    picture.fill(Qt::white);
  }
  SetItemPixmap(kPicture, picture, true);

  if (!asks) SetTimer(kPictureCloseTimer, kPictureCloseMs);
  return true;
}

void CModelPicture::OnTimer(int id) {
  // Closes like the closing box: none of CANCEL's effects.
  if (id == kPictureCloseTimer) EndDialog(IDCANCEL);
}

void CModelPicture::OnBnClickedOk() {
  SetDlgItemText(kQuestion, QString());
  ShowItem(kOk, false);
  ShowItem(kCancel, false);
  if (m_onConfirmed && !m_onConfirmed()) {
    // No connection to confirm: no handshake, so no window of any mode may open.
    EndDialog(IDCANCEL);
    return;
  }
  g_bModeConfirmed = 1;
  // Stay up while the handshake runs; the mode's window opens above the picture.
  SetTimer(kPictureCloseTimer, kPictureCloseMs);
}

void CModelPicture::OnBnClickedCancel() {
  g_nDeviceMode = kModeSixBand;
  g_bButtonsDirty = 1;
  g_bTestDialogOpen = 0;
  EndDialog(IDCANCEL);
}

bool CModelPicture::PreTranslateKey(QKeyEvent *event) {
  // Only the timer, OK or CANCEL end the picture: Enter and Escape do nothing.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      return true;
    default:
      return false;
  }
}
