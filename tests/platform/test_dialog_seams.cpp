// Message boxes and file dialogs: what the windows ask for, what the operator answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/dialog.h"
#include "platform/missing_values.h"
#include "platform/profile.h"
#include "support/window_shot.h"
#include "support/when_shown.h"

// Every request is recorded; answers come from the pushed queue first, and once the queue is empty
// each box answers with its first button.
TEST(MessageBoxSeam, RecordsAndAnswersFromTheQueueThenTheFirstButton) {
  ScriptedMessageBoxes boxes;
  boxes.Push(IDNO);
  // The text keeps its \r\n break here because the scripted seam records it unchanged; only the
  // real box turns it into \n.
  const QString text = "수정 된 데이터를 저장하고 종료 하시겠습니까?\r\nDo you want to save the modified data and exit?";
  EXPECT_EQ(PlatformMessageBox(nullptr, text, "EXIT", MbButtons::YesNoCancel, MbIcon::Warning), IDNO);
  ASSERT_EQ(boxes.Count(), 1);
  EXPECT_EQ(boxes.Last().text, text);
  EXPECT_EQ(boxes.Last().caption, "EXIT");
  EXPECT_EQ(boxes.Last().buttons, MbButtons::YesNoCancel);
  EXPECT_EQ(boxes.Last().icon, MbIcon::Warning);

  // Each pair is a button set and the answer expected from an empty queue: the leftmost button, so
  // YesNoCancel gives IDYES rather than IDCANCEL.
  const std::pair<MbButtons, int> firsts[] = {{MbButtons::Ok, IDOK},
                                              {MbButtons::OkCancel, IDOK},
                                              {MbButtons::YesNo, IDYES},
                                              {MbButtons::YesNoCancel, IDYES},
                                              {MbButtons::RetryCancel, IDRETRY}};
  // The single IDNO pushed above was spent on the first call, so every call in this loop falls
  // through to the first-button default.
  for (auto [buttons, answer] : firsts) EXPECT_EQ(PlatformMessageBox(nullptr, "x", "c", buttons), answer);

  // Called with text only; a box left without a caption is recorded with the application's name,
  // so the caption is never empty.
  PlatformMessageBox(nullptr, "no caption");
  EXPECT_EQ(boxes.Last().caption, QCoreApplication::applicationName()) << "empty caption shows the program's name";
  EXPECT_FALSE(boxes.Last().caption.isEmpty());
}

TEST(MessageBoxSeam, RealBoxBreaksLinesAndMapsTheButton) {
  QString shownText, shownTitle;
  // WhenShown runs the callback when a QMessageBox appears, so the test can read it and press a
  // button while PlatformMessageBox is blocked in the modal call.
  WhenShown<QMessageBox>([&](QMessageBox *box) {
    shownText = box->text();
    shownTitle = box->windowTitle();
    // Clicking Qt's Retry button must come back as the old-style IDRETRY, which checks the mapping
    // from Qt buttons to the returned ids.
    box->button(QMessageBox::Retry)->click();
  });
  EXPECT_EQ(PlatformMessageBox(nullptr, "Invalid connection!\r\nPlease check.", "Error Occurred",
                               MbButtons::RetryCancel, MbIcon::Error),
            IDRETRY);
  EXPECT_EQ(shownText, "Invalid connection!\nPlease check.");
  EXPECT_EQ(shownTitle, "Error Occurred");
}

// A box that opens on the client's Enter (a run's failure, say) stays up while that Enter is
// held, whether or not the repeats are marked; the next real press answers it.
TEST(MessageBoxSeam, AHeldEnterDoesNotAnswerTheBoxItOpened) {
  // Runs twice, with the repeats flagged as autorepeat and without, so the box has to hold out
  // even when the flag is absent.
  for (bool marked : {false, true}) {
    bool upThroughTheRepeats = false;
    WhenShown<QMessageBox>([&](QMessageBox *box) {
      // Each synthetic Return carries its own timestamp, so the repeats are spaced in event time
      // rather than real time; it goes to the focused button when there is one.
      auto send = [box](QEvent::Type type, quint64 at, bool repeat) {
        QWidget *to = box->focusWidget() ? box->focusWidget() : box;
        QKeyEvent ev(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
        ev.setTimestamp(at);
        QApplication::sendEvent(to, &ev);
      };
      // Release and press pairs every 40 ms from 600 to 1960, which is 35 pairs, stand in for the
      // autorepeat of an Enter held down since the box opened.
      for (quint64 at = 600; at < 2000; at += 40) {
        send(QEvent::KeyRelease, at, marked);
        send(QEvent::KeyPress, at, marked);
      }
      // Read before any fresh press: the box must still be up after all 35 repeat pairs.
      upThroughTheRepeats = box->isVisible();
      // The held key is let go at 2000; the press at 2600 and release at 2700 form a new
      // keystroke, which is expected to answer IDOK.
      send(QEvent::KeyRelease, 2000, false);
      send(QEvent::KeyPress, 2600, false);
      send(QEvent::KeyRelease, 2700, false);
      // If nothing answered, the box is rejected on the next event-loop turn so the modal call
      // returns and the test fails instead of blocking.
      if (box->isVisible()) QTimer::singleShot(0, box, [box] { box->reject(); });  // never hang
    });
    EXPECT_EQ(PlatformMessageBox(nullptr, "The level was not recorded.", "Error Occurred", MbButtons::OkCancel), IDOK)
        << "marked=" << marked;
    EXPECT_TRUE(upThroughTheRepeats) << "marked=" << marked;
  }
}

// The question before a file with missing values is used: asked only when some are missing,
// worded with the count, the total and the first missing key, and only Yes goes on. The real
// box is grabbed as the operator sees it.
TEST(MissingValuesQuestion, NamesTheCountAndTheFirstAndOnlyYesGoesOn) {
  IniProfile ini;
  // A=1 is present, C= has an empty value, and B and D are absent; the expectations show C counts
  // as present, giving 2 missing of 4.
  ini.Parse("[LEFT]\r\nA=1\r\nC=\r\n");
  MissingValues m;
  for (const char *key : {"A", "B", "C", "D"}) m.Expect(ini, QStringLiteral("LEFT"), QString::fromLatin1(key));
  EXPECT_EQ(m.missing, 2);
  EXPECT_EQ(m.expected, 4);
  // firstKey follows the order of the Expect calls, so B comes before D.
  EXPECT_EQ(m.firstKey, "B");
  // The prompt names only the file, without its folder, and keeps the % as written.
  const QString text = MissingValuesPrompt("/data/KIM_100%_M_Analysis.dgs", m);
  EXPECT_EQ(text,
            "파일에 없는 값이 있습니다. 없는 값은 기본값으로 읽습니다. 그래도 불러오시겠습니까?\r\n"
            "KIM_100%_M_Analysis.dgs: 2 of the 4 values a saved file holds are missing (the first: \"B\" in section "
            "LEFT).\r\nMissing values are read as their defaults. Do you want to load the file anyway?");

  {
    // The scripted boxes live only in this block, so the real box further down is the one that is
    // shown.
    ScriptedMessageBoxes boxes;
    MissingValues none;
    none.expected = 512;
    // With nothing missing the function returns true without showing a box, whatever the expected
    // count is.
    EXPECT_TRUE(ConfirmMissingValues(nullptr, "x.dgs", none));
    EXPECT_EQ(boxes.Count(), 0) << "nothing missing: nothing asked";
    boxes.Push(IDNO);
    EXPECT_FALSE(ConfirmMissingValues(nullptr, "x.dgs", m));
    ASSERT_EQ(boxes.Count(), 1);
    EXPECT_EQ(boxes.Last().caption, "Missing values");
    EXPECT_EQ(boxes.Last().buttons, MbButtons::YesNo);
    EXPECT_EQ(boxes.Last().icon, MbIcon::Warning);
    boxes.Push(IDYES);
    EXPECT_TRUE(ConfirmMissingValues(nullptr, "x.dgs", m));
  }

  // A file that ends without its line end was cut: the value on its last line may have lost
  // its tail, so it counts as missing and the question says which it was. Cut inside a key's
  // name, the question says only that the file was cut.
  const struct {
    // The field cutNote holds the sentence the prompt adds for that kind of cut, placed between
    // the count and the closing question.
    const char *file;
    int missing;
    const char *cutNote;
  } cuts[] = {
      {"[LEFT]\r\nA=1\r\nB=4", 3,
       "The file ends inside the value of \"B\" in section LEFT: it was cut short there, and that value counts as "
       "missing.\r\n"},
      {"[LEFT]\r\nA=1\r\nB=45\r", 3,
       "The file ends inside the value of \"B\" in section LEFT: it was cut short there, and that value counts as "
       "missing.\r\n"},
      {"[LEFT]\r\nA=1\r\nB", 3, "The file ends inside its last line: it was cut short.\r\n"},
  };
  // In all three files B counts as missing along with C and D; a trailing \r without \n is still a
  // cut, and a last line of just a key name gives no value at all.
  for (const auto &c : cuts) {
    SCOPED_TRACE(c.file);
    IniProfile cutIni;
    cutIni.Parse(c.file);
    MissingValues cm;
    for (const char *key : {"A", "B", "C", "D"}) cm.Expect(cutIni, QStringLiteral("LEFT"), QString::fromLatin1(key));
    EXPECT_EQ(cm.missing, c.missing);
    EXPECT_EQ(cm.firstKey, "B");
    EXPECT_EQ(MissingValuesPrompt("cut.dgs", cm),
              "파일의 마지막 줄이 잘렸습니다. 파일에 없는 값이 있습니다. 없는 값은 기본값으로 읽습니다. 그래도 "
              "불러오시겠습니까?\r\ncut.dgs: 3 of the 4 values a saved file holds are missing (the first: \"B\" in "
              "section LEFT).\r\n" +
                  QString::fromLatin1(c.cutNote) +
                  "Missing values are read as their defaults. Do you want to load the file anyway?");
  }

  // Filled in by hand, with the cut on the same key as the first missing one, so the real box is
  // grabbed with a long key and the cut note.
  MissingValues cut;
  cut.missing = 490;
  cut.expected = 512;
  cut.firstSection = cut.cutSection = QStringLiteral("LEFT");
  cut.firstKey = cut.cutKey = QStringLiteral("1 D  ANALYSIS");
  cut.fileCut = true;
  QImage shot;
  QString shown;
  WhenShown<QMessageBox>([&](QMessageBox *box) {
    shown = box->text();
    // The grab is taken while the box is on screen, before No closes it.
    shot = GrabShot(*box, QStringLiteral("missing_values_question.png"));
    box->button(QMessageBox::No)->click();
  });
  // Clicking No must make the function return false.
  EXPECT_FALSE(ConfirmMissingValues(nullptr, "KIM_2024-01-02_E_M_Analysis.dgs", cut));
  EXPECT_TRUE(shown.contains("\nKIM_2024-01-02_E_M_Analysis.dgs: 490 of the 512 values")) << shown.toStdString();
  ASSERT_FALSE(shot.isNull());
  // More than two distinct colours shows the grab holds drawn text and buttons, not a blank area.
  EXPECT_GT(DistinctColours(shot, shot.rect()), 2) << "the box shows its text and buttons";
}

TEST(FileDialogSeam, ConvertsOldStyleFilters) {
  // Old-style label|pattern pairs become Qt ;; filters: the trailing || is optional, *.* becomes
  // *, ;-separated patterns are joined with spaces, and a label without patterns gets them added
  // in parentheses.
  const std::pair<QString, QString> cases[] = {
      {"Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", "Text Files (*.txt);;All Files (*)"},
      {"Analysis (*.dgs)|*.dgs||", "Analysis (*.dgs)"},
      {"Results|*.txt;*.dgs||", "Results (*.txt *.dgs)"},
      {"INI File|*.ini", "INI File (*.ini)"},
      {"", ""},
  };
  for (const auto &[in, out] : cases) EXPECT_EQ(ConvertFileFilter(in), out) << in.toStdString();
}

TEST(FileDialogSeam, ScriptedAnswersGetTheDefaultExtension) {
  ScriptedFileDialogs files;
  // No extension, so the default dgs is appended; the next answer already ends in .dgs and comes
  // back unchanged.
  files.Push("/data/KIM_2024-01-02_E");
  files.Push("/data/KIM.old.dgs");
  const QString filter = "Analysis (*.dgs)|*.dgs||";
  FileDialogRequest r;
  r.save = true;
  r.title = "Save";
  r.initialDir = "/data";
  r.initialName = "KIM";
  r.filter = filter;
  r.defaultExt = "dgs";
  EXPECT_EQ(PlatformFileDialog(r), "/data/KIM_2024-01-02_E.dgs");
  r.overwritePrompt = false;
  EXPECT_EQ(PlatformFileDialog(r), "/data/KIM.old.dgs");
  // The third call finds the queue empty and returns an empty path, as a cancel would, but the
  // request is still recorded.
  EXPECT_EQ(PlatformGetOpenFileName(nullptr, "Load", "/data", filter, "dgs"), "") << "empty queue cancels";
  ASSERT_EQ(files.Count(), 3);
  const FileDialogRequest &save = files.Records()[0];
  EXPECT_TRUE(save.save);
  EXPECT_EQ(save.title, "Save");
  EXPECT_EQ(save.initialDir, "/data");
  EXPECT_EQ(save.initialName, "KIM");
  EXPECT_EQ(save.filter, filter);
  EXPECT_EQ(save.defaultExt, "dgs");
  // The overwrite prompt is on unless a request turns it off, and each record keeps its own
  // setting.
  EXPECT_TRUE(save.overwritePrompt);
  EXPECT_FALSE(files.Records()[1].overwritePrompt);
  EXPECT_FALSE(files.Last().save);
  // Only the last path component is checked for an extension.
  EXPECT_EQ(ApplyDefaultExtension("/a.b/name", "txt"), "/a.b/name.txt") << "a dot in the folder does not count";
}

// The real dialog must show the converted filters, and rejecting it returns an empty path.
TEST(FileDialogSeam, RealDialogGetsConvertedFiltersAndCancels) {
  QStringList filters;
  QString title;
  WhenShown<QFileDialog>([&](QFileDialog *dlg) {
    filters = dlg->nameFilters();
    title = dlg->windowTitle();
    dlg->reject();
  });
  EXPECT_EQ(PlatformGetOpenFileName(nullptr, "Load result", QDir::tempPath(),
                                    "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||"),
            "");
  EXPECT_EQ(filters, QStringList({"Text Files (*.txt)", "All Files (*)"}));
  EXPECT_EQ(title, "Load result");
}
