// Message boxes behind a seam. The windows pass their texts with "\r\n" line breaks
// as the texts are given; the real presenter shows "\r\n" as a line break and an empty caption as the
// application's name. Tests install ScriptedMessageBoxes, which records every box and
// answers from a queue.
#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <deque>
#include <vector>

#include "platform/dialog_ids.h"

class QWidget;

enum class MbButtons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel };
enum class MbIcon { None, Information, Warning, Error, Question };

struct MessageBoxRequest {
  QWidget *parent = nullptr;
  QString text;     // as the caller gave it, "\r\n" kept
  QString caption;  // as shown: the application's name when the caller gave none
  MbButtons buttons = MbButtons::Ok;
  MbIcon icon = MbIcon::None;
  // Raised by the program itself (a failed link, a lost device, a run that could not record),
  // not on the operator's own click or key: see PlatformAlertBox.
  bool alert = false;
};

// Shows a box and returns IDOK, IDCANCEL, IDYES, IDNO or IDRETRY. Runs a nested event loop
// modal to the parent's window only, so other top-level windows stay usable.
int PlatformMessageBox(QWidget *parent, const QString &text, const QString &caption = QString(),
                       MbButtons buttons = MbButtons::Ok, MbIcon icon = MbIcon::None);

// A message the program raises by itself while the client may be pressing keys at a test: a
// failed link, a lost device, a run that could not record. It takes no key in its first
// kAlertKeyDeafMs, so the client's presses aimed at the run cannot close it unread; a click
// closes it at once. One OK button.
inline constexpr int kAlertKeyDeafMs = 2000;
int PlatformAlertBox(QWidget *parent, const QString &text, const QString &caption, MbIcon icon = MbIcon::Error);

class IMessageBoxPresenter {
 public:
  virtual ~IMessageBoxPresenter() = default;
  virtual int Show(const MessageBoxRequest &request) = 0;
};

// nullptr restores the real presenter (QMessageBox). The caller keeps ownership.
void SetMessageBoxPresenter(IMessageBoxPresenter *presenter);

// Before a save: when some fields hold characters that the files' code page cannot store,
// names those fields, says they would be saved as '?', and asks whether to save anyway.
// Returns true to go on (nothing to tell, or Yes). `fields` holds (label, text) pairs.
bool ConfirmCp949Loss(QWidget *parent, const QList<QPair<QString, QString>> &fields);
inline const QString kCp949LossCaption = QStringLiteral("Characters that cannot be saved");

// The id of the first button of a set (IDOK for Ok and OkCancel, IDYES, IDRETRY).
int FirstButtonAnswer(MbButtons buttons);

// Test presenter: installs itself for its lifetime, records every request and answers
// from the queue, or with the first button of the box when the queue is empty.
class ScriptedMessageBoxes : public IMessageBoxPresenter {
 public:
  ScriptedMessageBoxes();
  ~ScriptedMessageBoxes() override;
  ScriptedMessageBoxes(const ScriptedMessageBoxes &) = delete;
  ScriptedMessageBoxes &operator=(const ScriptedMessageBoxes &) = delete;

  void Push(int answer) { m_answers.push_back(answer); }
  const std::vector<MessageBoxRequest> &Records() const { return m_records; }
  int Count() const { return static_cast<int>(m_records.size()); }
  const MessageBoxRequest &Last() const { return m_records.back(); }
  void Clear() { m_records.clear(); m_answers.clear(); }

  int Show(const MessageBoxRequest &request) override;

 private:
  std::deque<int> m_answers;
  std::vector<MessageBoxRequest> m_records;
};
