/*
 * Runs open and save dialogs through a replaceable presenter. PlatformFileDialog asks Presenter()
 * for a path and then appends the default extension to it. Presenter() returns the installed
 * presenter, or a Qt QFileDialog when none is installed. ConvertFileFilter turns the
 * pipe-separated filter string into Qt's ";;"-separated name filters. ScriptedFileDialogs installs
 * itself as the presenter for its lifetime, recording each request and answering from a queue.
 */
#include "platform/file_dialog.h"

#include "platform/window_focus.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QRegularExpression>
#include <QWidget>

namespace {

class QtFileDialogPresenter : public IFileDialogPresenter {
 public:
  QString Show(const FileDialogRequest &r) override {
    // Owner falls back from the parent's top-level window to the active modal widget, then to the
    // active window. It may still be null, and then the dialog is non-modal.
    QWidget *owner = r.parent ? r.parent->window() : QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    QFileDialog dlg(owner);
    dlg.setOption(QFileDialog::DontUseNativeDialog, true);
    dlg.setWindowTitle(!r.title.isEmpty() ? r.title
                                          : (r.save ? QStringLiteral("Save As") : QStringLiteral("Open")));
    dlg.setAcceptMode(r.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(r.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // QFileDialog asks before overwriting by default, so only turning the prompt off needs
    // setting.
    if (r.save && !r.overwritePrompt) dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    const QString filters = ConvertFileFilter(r.filter);
    if (!filters.isEmpty()) dlg.setNameFilters(filters.split(QStringLiteral(";;")));
    if (!r.defaultExt.isEmpty()) dlg.setDefaultSuffix(r.defaultExt);
    dlg.setDirectory(r.initialDir.isEmpty() ? QDir::currentPath() : r.initialDir);
    if (!r.initialName.isEmpty()) dlg.selectFile(r.initialName);
    // Window-modal, like every other box of the program.
    dlg.setWindowModality(owner ? Qt::WindowModal : Qt::NonModal);
    WatchWindowFocus();
    // Cancel, closing the window or any other non-Accepted result gives an empty path.
    if (dlg.exec() != QDialog::Accepted) return QString();
    const QStringList files = dlg.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
  }
};

// Null means the real Qt presenter. It is set only through SetFileDialogPresenter.
IFileDialogPresenter *g_pPresenter = nullptr;

IFileDialogPresenter &Presenter() {
  static QtFileDialogPresenter real;
  return g_pPresenter ? *g_pPresenter : real;
}

}  // namespace

// Example: "Text (*.txt)|*.txt|All (*.*)|*.*||" splits into six parts. The pairs (0,1) and (2,3)
// give "Text (*.txt)" and "All (*)". The pair (4,5) is empty and ends the loop. A trailing
// description without a pattern part is skipped by the i + 1 bound.
QString ConvertFileFilter(const QString &oldStyleFilter) {
  const QStringList parts = oldStyleFilter.split(QLatin1Char('|'));
  QStringList out;
  static const QRegularExpression trailingParens(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QString description = parts[i].trimmed();
    const QString patternText = parts[i + 1].trimmed();
    // Anything after the first empty pair is ignored.
    if (description.isEmpty() && patternText.isEmpty()) break;  // the closing "||"
    QStringList patterns;
    for (QString p : patternText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
      p = p.trimmed();
      if (p == QLatin1String("*.*")) p = QStringLiteral("*");
      if (!p.isEmpty()) patterns << p;
    }
    if (patterns.isEmpty()) patterns << QStringLiteral("*");
    // Qt takes the patterns from the last parentheses, so those must be the real ones.
    description.remove(trailingParens);
    // A pair like "|*.a;*.b" gives "*.a *.b (*.a *.b)".
    if (description.isEmpty()) description = patterns.join(QLatin1Char(' '));
    out << QStringLiteral("%1 (%2)").arg(description, patterns.join(QLatin1Char(' ')));
  }
  return out.join(QStringLiteral(";;"));
}

QString ApplyDefaultExtension(const QString &path, const QString &defaultExt) {
  if (path.isEmpty() || defaultExt.isEmpty()) return path;
  const QString name = QFileInfo(path).fileName();
  // Names with any dot, such as "x.tar" or ".profile", are kept as they are. A path ending in a
  // separator has an empty file name and is also returned unchanged.
  if (name.isEmpty() || name.contains(QLatin1Char('.'))) return path;
  QString ext = defaultExt;
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  return path + QLatin1Char('.') + ext;
}

QString PlatformFileDialog(const FileDialogRequest &request) {
  // The extension is applied after Show, so scripted answers get it too.
  return ApplyDefaultExtension(Presenter().Show(request), request.defaultExt);
}

QString PlatformGetOpenFileName(QWidget *parent, const QString &title, const QString &initialDir,
                                const QString &filter, const QString &defaultExt) {
  FileDialogRequest r;
  r.parent = parent;
  r.save = false;
  r.title = title;
  r.initialDir = initialDir;
  r.filter = filter;
  r.defaultExt = defaultExt;
  r.overwritePrompt = false;
  return PlatformFileDialog(r);
}

void SetFileDialogPresenter(IFileDialogPresenter *presenter) { g_pPresenter = presenter; }

ScriptedFileDialogs::ScriptedFileDialogs() { SetFileDialogPresenter(this); }

ScriptedFileDialogs::~ScriptedFileDialogs() {
  // Uninstalls only if still installed, so a presenter installed later stays.
  if (g_pPresenter == this) SetFileDialogPresenter(nullptr);
}

QString ScriptedFileDialogs::Show(const FileDialogRequest &request) {
  m_records.push_back(request);
  // An empty queue answers as a cancel, but the request is still recorded.
  if (m_answers.empty()) return QString();
  QString answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}
