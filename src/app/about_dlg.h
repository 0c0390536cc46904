// The About box of the main window's system menu.
#pragma once

#include "platform/dialog.h"

#include <QString>

namespace AboutIds {
constexpr int kIcon = 1001;
}  // namespace AboutIds

inline const QString kAboutIconPath = QStringLiteral(":/icons/ridiri_32.png");

const DialogTemplate &AboutTemplate();

class CAboutDlg : public CDialogBase {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget *parent = nullptr);

 protected:
  bool OnInitDialog() override;
};
