// The date-of-birth picker: a month calendar whose OK writes the chosen date into
// g_strBirthDate as "%02d/%02d/%4d" (day, month, year). The next opening shows the last
// chosen date, or the date the object was made.
//
//   m_dlgDob = std::make_unique<CDOB_CALENDAR>(this);
//   m_dlgDob->SetOnDateChosen([this](const QString &t) { SetDlgItemText(1096, t); });
//   m_dlgDob->DoModal();       // result ignored
#pragma once

#include "platform/dialog.h"

#include <QDate>
#include <QString>
#include <functional>

namespace BirthIds {
constexpr int kCalendar = 1109;
constexpr int kOk = 4;  // not IDOK: only this button takes the date
}  // namespace BirthIds

const DialogTemplate &BirthCalendarTemplate();

// "%02d/%02d/%4d" with day, month and year, each -1 when the date is not valid; the year
// is padded with blanks, not zeros.
QString FormatBirthDate(const QDate &date);

class CDOB_CALENDAR : public CDialogBase {
  Q_OBJECT

 public:
  explicit CDOB_CALENDAR(QWidget *parent = nullptr);

  // Told the new text of g_strBirthDate, for the owner's DOB button.
  void SetOnDateChosen(std::function<void(const QString &)> onChosen) { m_onChosen = std::move(onChosen); }

  void OnBnClickedOk();

  QDate m_dateBirth;

 protected:
  bool OnInitDialog() override;
  bool PreTranslateKey(QKeyEvent *event) override;

 private:
  std::function<void(const QString &)> m_onChosen;
};
