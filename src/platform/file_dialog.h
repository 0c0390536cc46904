// Open and save file dialogs behind a seam. Filters are written in one string,
// "Text Files (*.txt)|*.txt|All Files (*.*)|*.*||", and are converted for Qt here.
// Tests install ScriptedFileDialogs, which records every request and answers from a queue.
#pragma once

#include <QString>
#include <deque>
#include <vector>

class QWidget;

struct FileDialogRequest {
  QWidget *parent = nullptr;
  bool save = false;          // save dialog, else open dialog
  QString title;              // empty: "Open" / "Save As"
  QString initialDir;         // empty: the current directory
  QString initialName;        // file name proposed in the name field
  QString filter;             // "A (*.a)|*.a||" form (see ConvertFileFilter), may be empty
  QString defaultExt;         // without the dot; appended to a name typed without one
  bool overwritePrompt = true;  // save only: ask before replacing an existing file
};

// Runs the dialog; returns the chosen path (the default extension added when the name had
// none) or an empty string when cancelled.
QString PlatformFileDialog(const FileDialogRequest &request);

// Shorthand for the usual open dialog.
QString PlatformGetOpenFileName(QWidget *parent, const QString &title, const QString &initialDir,
                                const QString &filter, const QString &defaultExt = QString());

// "A (*.a)|*.a|B (*.b;*.c)|*.b;*.c||" -> "A (*.a);;B (*.b *.c)". "*.*" becomes "*": the
// operator means every file, with or without a dot.
QString ConvertFileFilter(const QString &oldStyleFilter);
// Adds "." + defaultExt when the file name part of `path` has no dot; empty path stays empty.
QString ApplyDefaultExtension(const QString &path, const QString &defaultExt);

class IFileDialogPresenter {
 public:
  virtual ~IFileDialogPresenter() = default;
  // Returns the path as the user chose it, empty on cancel.
  virtual QString Show(const FileDialogRequest &request) = 0;
};

// nullptr restores the real presenter (QFileDialog, Qt's own widget dialog).
void SetFileDialogPresenter(IFileDialogPresenter *presenter);

// Test presenter: installs itself for its lifetime; answers from the queue, or cancels
// (empty answer) when the queue is empty.
class ScriptedFileDialogs : public IFileDialogPresenter {
 public:
  ScriptedFileDialogs();
  ~ScriptedFileDialogs() override;
  ScriptedFileDialogs(const ScriptedFileDialogs &) = delete;
  ScriptedFileDialogs &operator=(const ScriptedFileDialogs &) = delete;

  void Push(const QString &answer) { m_answers.push_back(answer); }
  const std::vector<FileDialogRequest> &Records() const { return m_records; }
  int Count() const { return static_cast<int>(m_records.size()); }
  const FileDialogRequest &Last() const { return m_records.back(); }

  QString Show(const FileDialogRequest &request) override;

 private:
  std::deque<QString> m_answers;
  std::vector<FileDialogRequest> m_records;
};
