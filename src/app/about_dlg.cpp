#include "app/about_dlg.h"

#include "app/main_dlg.h"

#include <QPixmap>
#include <QUrl>

using namespace AboutIds;

const DialogTemplate &AboutTemplate() {
  // Removing the scheme leaves the text starting with "//", which mid(2) drops, and the trailing
  // slash is stripped, so only host and path show.
  static const QString webAddress = QUrl(kMakerWebPage).toString(QUrl::RemoveScheme | QUrl::StripTrailingSlash).mid(2);
  static const DialogTemplate tpl = {
      100, QStringLiteral("RIDIRI 정보"), {9, QStringLiteral("MS Shell Dlg")}, 170, 62, kDsNone,
      {
          {kIcon, ControlKind::Picture, QString(), 12, 20, 21, 20},
          {IDC_STATIC, ControlKind::StaticText, QStringLiteral("RIDIRI II, 버전 3.8"), 35, 14, 120, 8},
          {IDC_STATIC, ControlKind::StaticText, QStringLiteral("Copyright (C) RoduZiza"), 35, 26, 120, 8},
          {IDC_STATIC, ControlKind::StaticText, webAddress, 35, 38, 76, 8},
          {IDOK, ControlKind::DefPushButton, QStringLiteral("확인"), 113, 41, 50, 14, kGroup},
      }};
  return tpl;
}

CAboutDlg::CAboutDlg(QWidget *parent) : CDialogBase(AboutTemplate(), parent) {}

bool CAboutDlg::OnInitDialog() {
  const QPixmap icon(kAboutIconPath);
  // A missing resource leaves the picture control empty instead of failing the dialog.
  if (!icon.isNull()) SetItemPixmap(kIcon, icon.scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation), true);
  return true;
}
