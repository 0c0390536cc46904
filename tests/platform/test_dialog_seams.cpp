// Message boxes and file dialogs: what the windows ask for, what the operator answers.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "platform/dialog.h"

namespace {

// Runs `fn` on the first top-level widget of type T once the box's own loop is running.
template <typename T>
void WhenShown(std::function<void(T *)> fn) {
  auto *poll = new QTimer;
  poll->setInterval(1);
  QObject::connect(poll, &QTimer::timeout, [poll, fn] {
    for (QWidget *w : QApplication::topLevelWidgets()) {
      if (auto *box = qobject_cast<T *>(w); box && box->isVisible()) {
        poll->stop();
        poll->deleteLater();
        fn(box);
        return;
      }
    }
  });
  poll->start();
}

}  // namespace

TEST(MessageBoxSeam, RecordsAndAnswersFromTheQueueThenTheFirstButton) {
  ScriptedMessageBoxes boxes;
  boxes.Push(IDNO);
  const QString text = "수정 된 데이터를 저장하고 종료 하시겠습니까?\r\nDo you want to save the modified data and exit?";
  EXPECT_EQ(PlatformMessageBox(nullptr, text, "EXIT", MbButtons::YesNoCancel, MbIcon::Warning), IDNO);
  ASSERT_EQ(boxes.Count(), 1);
  EXPECT_EQ(boxes.Last().text, text);
  EXPECT_EQ(boxes.Last().caption, "EXIT");
  EXPECT_EQ(boxes.Last().buttons, MbButtons::YesNoCancel);
  EXPECT_EQ(boxes.Last().icon, MbIcon::Warning);

  const std::pair<MbButtons, int> firsts[] = {{MbButtons::Ok, IDOK},
                                              {MbButtons::OkCancel, IDOK},
                                              {MbButtons::YesNo, IDYES},
                                              {MbButtons::YesNoCancel, IDYES},
                                              {MbButtons::RetryCancel, IDRETRY}};
  for (auto [buttons, answer] : firsts) EXPECT_EQ(PlatformMessageBox(nullptr, "x", "c", buttons), answer);

  PlatformMessageBox(nullptr, "no caption");
  EXPECT_EQ(boxes.Last().caption, QCoreApplication::applicationName()) << "empty caption shows the program's name";
  EXPECT_FALSE(boxes.Last().caption.isEmpty());
}

TEST(MessageBoxSeam, RealBoxBreaksLinesAndMapsTheButton) {
  QString shownText, shownTitle;
  WhenShown<QMessageBox>([&](QMessageBox *box) {
    shownText = box->text();
    shownTitle = box->windowTitle();
    box->button(QMessageBox::Retry)->click();
  });
  EXPECT_EQ(PlatformMessageBox(nullptr, "Invalid connection!\r\nPlease check.", "Error Occurred",
                               MbButtons::RetryCancel, MbIcon::Error),
            IDRETRY);
  EXPECT_EQ(shownText, "Invalid connection!\nPlease check.");
  EXPECT_EQ(shownTitle, "Error Occurred");
}

TEST(FileDialogSeam, ConvertsOldStyleFilters) {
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
  EXPECT_EQ(PlatformGetOpenFileName(nullptr, "Load", "/data", filter, "dgs"), "") << "empty queue cancels";
  ASSERT_EQ(files.Count(), 3);
  const FileDialogRequest &save = files.Records()[0];
  EXPECT_TRUE(save.save);
  EXPECT_EQ(save.title, "Save");
  EXPECT_EQ(save.initialDir, "/data");
  EXPECT_EQ(save.initialName, "KIM");
  EXPECT_EQ(save.filter, filter);
  EXPECT_EQ(save.defaultExt, "dgs");
  EXPECT_TRUE(save.overwritePrompt);
  EXPECT_FALSE(files.Records()[1].overwritePrompt);
  EXPECT_FALSE(files.Last().save);
  EXPECT_EQ(ApplyDefaultExtension("/a.b/name", "txt"), "/a.b/name.txt") << "a dot in the folder does not count";
}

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
