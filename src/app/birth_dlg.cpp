#include "app/birth_dlg.h"

#include "shared/globals.h"

#include <QCalendarWidget>
#include <QKeyEvent>
#include <QTextCharFormat>

using namespace BirthIds;

const DialogTemplate &BirthCalendarTemplate() {
  static const DialogTemplate tpl = {
      167, QString(), {8, QStringLiteral("MS Shell Dlg")}, 141, 124, kDsNoCaption,
      {
          {kCalendar, ControlKind::MonthCalendar, QString(), 0, 0, 140, 100},
          {kOk, ControlKind::PushButton, QStringLiteral("OK"), 0, 100, 140, 24},
      }};
  return tpl;
}

QString FormatBirthDate(const QDate &date) {
  const bool valid = date.isValid();
  return QString::asprintf("%02d/%02d/%4d", valid ? date.day() : -1, valid ? date.month() : -1,
                           valid ? date.year() : -1);
}

CDOB_CALENDAR::CDOB_CALENDAR(QWidget *parent)
    : CDialogBase(BirthCalendarTemplate(), parent), m_dateBirth(QDate::currentDate()) {
  OnClicked(kOk, [this] { OnBnClickedOk(); });
}

bool CDOB_CALENDAR::OnInitDialog() {
  if (QCalendarWidget *cal = Calendar(kCalendar)) {
    // No mark on today's date: the picker is about birth dates.
    cal->setDateTextFormat(QDate::currentDate(), QTextCharFormat());
    if (m_dateBirth.isValid()) cal->setSelectedDate(m_dateBirth);
  }
  return true;
}

void CDOB_CALENDAR::OnBnClickedOk() {
  if (QCalendarWidget *cal = Calendar(kCalendar)) m_dateBirth = cal->selectedDate();
  g_strBirthDate = FormatBirthDate(m_dateBirth);
  if (m_onChosen) m_onChosen(g_strBirthDate);
  EndDialog(IDCANCEL);
}

bool CDOB_CALENDAR::PreTranslateKey(QKeyEvent *event) {
  // Enter and Escape close the picker the default way, without taking the date, whatever
  // control has the focus (the calendar would otherwise take Enter for itself).
  if (event->type() != QEvent::KeyPress) return false;
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      OnOK();
      return true;
    case Qt::Key_Escape:
      OnCancel();
      return true;
    default:
      return false;
  }
}
