// The date-of-birth picker.
#include "app/birth_dlg.h"
#include "shared/globals.h"
#include "support/process_state.h"
#include "support/window_shot.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QKeyEvent>

namespace {

using namespace BirthIds;

TEST(BirthDate, Format) {
  struct Case {
    QDate date;
    const char *text;
  };
  // Day and month are zero-padded and the year is blank-padded to four characters; an invalid date
  // prints -1 in every field.
  const Case cases[] = {
      {QDate(1990, 12, 31), "31/12/1990"},
      {QDate(2024, 3, 5), "05/03/2024"},
      {QDate(987, 1, 2), "02/01/ 987"},  // blanks, not zeros
      {QDate(), "-1/-1/  -1"},
  };
  for (const Case &c : cases) EXPECT_EQ(FormatBirthDate(c.date), QString::fromLatin1(c.text));
}

class BirthPicker : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetProcessState();
    // A placeholder that no chosen date can equal, so each test can tell whether the picker wrote
    // a date.
    g_strBirthDate = QStringLiteral("--/--/----");
  }
  void TearDown() override { g_strBirthDate.clear(); }
  static void PressKey(QWidget *w, int key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
  }
  ScopedVirtualClock clock;
};

TEST_F(BirthPicker, OkTakesTheDateAndTheNextOpeningShowsIt) {
  CDOB_CALENDAR dlg;
  QString told;
  dlg.SetOnDateChosen([&](const QString &t) { told = t; });
  ASSERT_TRUE(dlg.Open());
  // With the placeholder stored, the picker opens on today's date.
  EXPECT_EQ(dlg.Calendar(kCalendar)->selectedDate(), QDate::currentDate());
  dlg.Calendar(kCalendar)->setSelectedDate(QDate(1975, 7, 4));
  SaveWindowShot(dlg, QStringLiteral("birth.png"));
  EXPECT_EQ(ClippedCaptions(dlg).join(QLatin1Char('\n')).toStdString(), "");
  dlg.Button(kOk)->click();
  EXPECT_FALSE(dlg.IsOpen());
  // The date is stored day first: 4 July becomes "04/07/1975".
  EXPECT_EQ(g_strBirthDate, QStringLiteral("04/07/1975"));
  EXPECT_EQ(told, g_strBirthDate);

  // Reopening the same dialog shows the date chosen last.
  ASSERT_TRUE(dlg.Open());
  EXPECT_EQ(dlg.Calendar(kCalendar)->selectedDate(), QDate(1975, 7, 4));
  dlg.DestroyWindow();
}

// Enter and Escape close the picker without taking the date, wherever the focus is.
TEST_F(BirthPicker, EnterAndEscapeLeaveTheDate) {
  for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
    CDOB_CALENDAR dlg;
    ASSERT_TRUE(dlg.Open());
    dlg.Calendar(kCalendar)->setSelectedDate(QDate(2001, 2, 3));
    // The key goes to the calendar widget, not the dialog, so the key closes the picker even when
    // the calendar holds the focus.
    PressKey(dlg.Calendar(kCalendar), key);
    EXPECT_FALSE(dlg.IsOpen());
    // Return ends the dialog with IDOK, yet the check below shows the date is still not taken.
    EXPECT_EQ(dlg.EndCode(), key == Qt::Key_Escape ? IDCANCEL : IDOK);
    EXPECT_EQ(g_strBirthDate, QStringLiteral("--/--/----"));
  }
}

}  // namespace
