// Single-line boxes (edits and the edit of a drop-down box) take no line break: of a text
// with breaks that is pasted, dropped or set, only what comes before the first break goes
// in, wherever the cursor stands; a box for digits then applies its own rule.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>

#include "platform/dialog.h"
#include "platform/single_line.h"

namespace {

// Control ids; each matches one entry of BoxesTemplate and is the `id` that LineOf, Put and the
// cases pass.
constexpr int kText = 1001, kDigits = 1002, kCombo = 1003, kMulti = 1004;

// Four boxes: a plain edit, an edit with kNumber, a drop-down box listing two items, and an edit
// with kMultiline, the one box expected to keep its breaks.
DialogTemplate BoxesTemplate() {
  return DialogTemplate{
      901,
      "Boxes",
      {9, "MS Shell Dlg"},
      200,
      80,
      kDsNone,
      {
          {kText, ControlKind::Edit, "", 7, 7, 80, 14},
          {kDigits, ControlKind::Edit, "", 7, 25, 80, 14, kNumber},
          {kCombo, ControlKind::ComboDropDown, "", 7, 43, 80, 40, kNoStyle, {"MALE", "FEMALE"}},
          {kMulti, ControlKind::Edit, "", 100, 7, 80, 50, kMultiline},
      }};
}

class Boxes : public CDialogBase {
 public:
  Boxes() : CDialogBase(BoxesTemplate()) {}
};

// A drop-down box's typed text lives in the QLineEdit it holds, so kCombo is reached through the
// box; every other id is an edit itself.
QLineEdit *LineOf(Boxes &dlg, int id) {
  if (id == kCombo) return dlg.Combo(kCombo)->lineEdit();
  return dlg.Edit(id);
}

enum class How { Paste, Drop, Set };

// Paste goes through the clipboard and a Ctrl+V keystroke, Drop through enter, move and drop
// events in that order, and Set through SetDlgItemText.
void Put(Boxes &dlg, int id, How how, const QString &text) {
  QLineEdit *line = LineOf(dlg, id);
  switch (how) {
    case How::Paste:
      QGuiApplication::clipboard()->setText(text);
      QTest::keyClick(line, Qt::Key_V, Qt::ControlModifier);
      break;
    case How::Drop: {
      QMimeData data;
      data.setText(text);
      // Aimed inside the box, 4 pixels in from its right edge and half-way down, so the events
      // land on the box itself.
      const QPoint at(line->width() - 4, line->height() / 2);
      QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(line, &enter);
      QDragMoveEvent move(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(line, &move);
      QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
      QApplication::sendEvent(line, &drop);
      break;
    }
    case How::Set:
      dlg.SetDlgItemText(id, text);
      break;
  }
}

// In each row the box holds `before` with the cursor at `cursor`, then `put` goes in by `how`. For
// example, "KimLee" with the cursor at 3 and "Park\r\nChoi\r\n" pasted keeps only "Park", giving
// "KimParkLee" with the cursor at 3 + 4 = 7. In the digits row "1a" is cut at the break first and
// then refused, so "5" stays.
TEST(SingleLineBoxes, TakeTheTextUpToTheFirstLineBreak) {
  struct Case {
    const char *what;
    int id;
    How how;
    QString before;  // the box's text, the cursor at `cursor`
    int cursor;
    QString put;
    QString after;
    int cursorAfter;  // -1: not checked
  } cases[] = {
      {"name copied with its line end", kText, How::Paste, "", 0, "Hong Gildong\r\n", "Hong Gildong", 12},
      {"two lines, CR LF", kText, How::Paste, "", 0, "Hong\r\nGildong", "Hong", 4},
      {"two lines, LF", kText, How::Paste, "", 0, "Hong\nGildong", "Hong", 4},
      {"lone CR", kText, How::Paste, "", 0, "Hong\rGildong", "Hong", 4},
      {"Unicode paragraph separator", kText, How::Paste, "", 0, QStringLiteral("Hong\u2029Gildong"), "Hong", 4},
      {"break first: nothing goes in", kText, How::Paste, "Kim", 3, "\r\nLee", "Kim", 3},
      {"into the middle, the rest kept", kText, How::Paste, "KimLee", 3, "Park\r\nChoi\r\n", "KimParkLee", 7},
      {"dropped", kText, How::Drop, "", 0, "Hong\r\nGildong", "Hong", 4},
      {"set by the program", kText, How::Set, "Kim", 3, "Hong\nGildong", "Hong", -1},
      {"digits, then the digits rule", kDigits, How::Paste, "", 0, "12\r\n34", "12", 2},
      {"letters before the break still refused", kDigits, How::Paste, "5", 1, "1a\r\n2", "5", 1},
      {"drop-down box's edit", kCombo, How::Paste, "", 0, "MALE\r\n", "MALE", 4},
      {"drop-down box's edit, set", kCombo, How::Set, "", 0, "FE\nMALE", "FE", -1},
  };
  // A new dialog for each row, so no text or cursor carries over; SCOPED_TRACE names the row in
  // any failure.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Boxes dlg;
    ASSERT_TRUE(dlg.Open());
    QLineEdit *line = LineOf(dlg, c.id);
    ASSERT_NE(line, nullptr);
    line->setFocus();
    // The starting text is set before the cursor is placed, since setting the text may move the
    // cursor.
    dlg.SetDlgItemText(c.id, c.before);
    line->setCursorPosition(c.cursor);
    Put(dlg, c.id, c.how, c.put);
    // Compared as std::string so a failure prints both texts.
    EXPECT_EQ(dlg.GetDlgItemText(c.id).toStdString(), c.after.toStdString());
    if (c.cursorAfter >= 0) {
      EXPECT_EQ(line->cursorPosition(), c.cursorAfter);
    }
    dlg.EndDialog(IDOK);
  }
}

// A box of several lines keeps its breaks.
TEST(SingleLineBoxes, MultiLineEditKeepsItsBreaks) {
  Boxes dlg;
  ASSERT_TRUE(dlg.Open());
  // CR LF set into the several-line box reads back as a lone LF, with both lines kept.
  dlg.SetDlgItemText(kMulti, "one\r\ntwo");
  EXPECT_EQ(dlg.GetDlgItemText(kMulti), QStringLiteral("one\ntwo"));
  dlg.EndDialog(IDOK);
}

}  // namespace
