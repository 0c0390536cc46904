// The windows that the main window holds as members and opens from its buttons, as empty
// windows of the right class, template and title until each gets its own content. Each
// follows the closing rules that the main window relies on, so that its buttons come back
// after a window has closed.
#pragma once

#include "platform/dialog.h"

// Common to the placeholders: the title, and what a closing device window tells the main
// window.
class CModeWindowBase : public CDialogBase {
 public:
  enum class Closing {
    None,        // no device window (questionnaire, comparison form, report preview)
    TestWindow,  // asks the main window to enable its test buttons again
    FittingWindow,  // also returns the device to the audiometer's mode (the query twice)
  };
  CModeWindowBase(const DialogTemplate &tpl, QString ownTitle, bool prefixed, Closing closing,
                  QWidget *parent = nullptr);

  // The title this window gives itself at opening.
  QString Title() const;

 protected:
  bool OnInitDialog() override;
  void OnDestroy() override;

 private:
  QString m_strOwnTitle;
  bool m_bPrefixed;
  Closing m_closing;
};

// Hearing-aid fitting, dialog 164, titled "RoduZiza".
class CWV_MIRFIT : public CModeWindowBase {
 public:
  explicit CWV_MIRFIT(QWidget *parent = nullptr);
};
