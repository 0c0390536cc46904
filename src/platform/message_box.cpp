#include "platform/message_box.h"

#include "platform/codepage.h"

#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <vector>

#include "platform/dialog.h"
#include "platform/key_door.h"
#include "platform/window_focus.h"

namespace {

// While a box waits modeless, the windows it will block take no click and no key: the click
// that brings the operator back must not press a button behind an unread message. A window
// shown after the hold began stands in front of the box, not behind it: another message raised
// meanwhile (waiting too, or exec'd inside this box's wait once the operator is back). It takes
// its input, and so do its pop-ups, or the operator could answer neither box.
class HoldInputBehind : public QObject {
 public:
  explicit HoldInputBehind(QWidget *box) : m_pBox(box) { qApp->installEventFilter(this); }
  ~HoldInputBehind() override { qApp->removeEventFilter(this); }

 protected:
  bool eventFilter(QObject *watched, QEvent *event) override {
    switch (event->type()) {
      case QEvent::Show:
        // Shown by the program; a window the window system restores was there before.
        if (watched->isWidgetType() && !event->spontaneous()) NoteShown(static_cast<QWidget *>(watched));
        return false;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
        break;
      default:
        return false;
    }
    if (!m_pBox) return false;
    // Real input reaches a window before its widgets (and the key door there).
    if (watched->isWindowType()) return !InFront(WidgetOfWindow(static_cast<QWindow *>(watched)));
    if (!watched->isWidgetType()) return false;
    return !InFront(static_cast<QWidget *>(watched)->window());
  }

 private:
  // A window one answers; a pop-up or tool tip belongs to the window that opened it.
  static bool StandsAlone(const QWidget *w) {
    const Qt::WindowType type = w->windowType();
    return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
  }

  void NoteShown(QWidget *w) {
    if (!w->isWindow() || !StandsAlone(w) || w == m_pBox) return;
    std::erase_if(m_shownSince, [](const QPointer<QWidget> &p) { return !p; });
    if (std::find(m_shownSince.begin(), m_shownSince.end(), w) == m_shownSince.end()) m_shownSince.emplace_back(w);
  }

  // The box, a window shown since the hold began, or a pop-up of one of them.
  bool InFront(const QWidget *top) const {
    for (int guard = 0; top && guard < 64; ++guard) {
      if (top == m_pBox || std::find(m_shownSince.begin(), m_shownSince.end(), top) != m_shownSince.end())
        return true;
      if (StandsAlone(top) || !top->parentWidget()) return false;
      top = top->parentWidget()->window();
    }
    return false;
  }

  QPointer<QWidget> m_pBox;
  std::vector<QPointer<QWidget>> m_shownSince;  // in front of the box
};

class QtMessageBoxPresenter : public IMessageBoxPresenter {
 public:
  int Show(const MessageBoxRequest &r) override {
    QWidget *owner = r.parent ? r.parent->window() : QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    QMessageBox box(owner);
    box.setTextFormat(Qt::PlainText);
    box.setText(PlatformText(r.text));
    box.setWindowTitle(r.caption);
    switch (r.icon) {
      case MbIcon::None: box.setIcon(QMessageBox::NoIcon); break;
      case MbIcon::Information: box.setIcon(QMessageBox::Information); break;
      case MbIcon::Warning: box.setIcon(QMessageBox::Warning); break;
      case MbIcon::Error: box.setIcon(QMessageBox::Critical); break;
      case MbIcon::Question: box.setIcon(QMessageBox::Question); break;
    }
    switch (r.buttons) {
      case MbButtons::Ok:
        box.setStandardButtons(QMessageBox::Ok);
        box.setEscapeButton(QMessageBox::Ok);
        break;
      case MbButtons::OkCancel:
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
      case MbButtons::YesNo:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        break;
      case MbButtons::YesNoCancel:
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
      case MbButtons::RetryCancel:
        box.setStandardButtons(QMessageBox::Retry | QMessageBox::Cancel);
        box.setEscapeButton(QMessageBox::Cancel);
        break;
    }
    // Its keys pass the program's key door like every window's: a box that opens while a key is
    // held is not answered by that key's repeats. One the program raised by itself hears no key
    // at first, so the client's presses aimed at a test cannot close it unread.
    CKeyDoor &door = CKeyDoor::Instance();
    if (r.alert) door.MakeDeaf(&box, kAlertKeyDeafMs);
    WatchWindowFocus();
    // Raised by the program while another program has the keyboard: it waits on the screen
    // without taking the keys until the operator turns to the program, and then takes them
    // (and is deaf again for the client's presses).
    if (r.alert && owner && !ProgramHasKeyboard()) {
      if (WaitInBackground(box)) return Answer(box, r.buttons);
      door.MakeDeaf(&box, kAlertKeyDeafMs);
    }
    // Window-modal: blocks the owner's window only, never the modeless comparison form.
    box.setWindowModality(owner ? Qt::WindowModal : Qt::NonModal);
    box.exec();
    return Answer(box, r.buttons);
  }

 private:
  // Shows `box` above its owner without activating it: a modal window is activated as it is
  // shown (Qt's xcb asks the window manager), so it is modeless meanwhile, which costs nothing
  // while no key reaches the program; the desktop is asked to draw the operator's attention.
  // True when the box was answered (or closed) before the program had the keyboard again;
  // otherwise it is hidden again, to be shown modal.
  static bool WaitInBackground(QMessageBox &box) {
    box.setWindowModality(Qt::NonModal);
    box.setAttribute(Qt::WA_ShowWithoutActivating);
    QEventLoop loop;
    bool answered = false;
    QObject::connect(&box, &QDialog::finished, &loop, [&] {
      answered = true;
      loop.quit();
    });
    QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &loop, [&](Qt::ApplicationState state) {
      if (state == Qt::ApplicationActive) loop.quit();
    });
    box.show();
    // Hidden by something else (its owner closing) ends the wait as a close does.
    if (QWindow *window = box.windowHandle())
      QObject::connect(window, &QWindow::visibleChanged, &loop, [&](bool visible) {
        if (!visible) loop.quit();
      });
    QApplication::alert(&box);
    if (!ProgramHasKeyboard()) {
      HoldInputBehind hold(&box);
      loop.exec(QEventLoop::DialogExec);
    }
    const bool closed = answered || !box.isVisible();
    if (!closed) box.hide();
    box.setAttribute(Qt::WA_ShowWithoutActivating, false);
    return closed;
  }

  static int Answer(const QMessageBox &box, MbButtons buttons) {
    auto *clicked = box.clickedButton();
    switch (clicked ? box.standardButton(clicked) : QMessageBox::NoButton) {
      case QMessageBox::Ok: return IDOK;
      case QMessageBox::Cancel: return IDCANCEL;
      case QMessageBox::Yes: return IDYES;
      case QMessageBox::No: return IDNO;
      case QMessageBox::Retry: return IDRETRY;
      default: break;
    }
    // Closed without a button: the answer that means "no decision" for each set.
    switch (buttons) {
      case MbButtons::Ok: return IDOK;
      case MbButtons::YesNo: return IDNO;
      default: return IDCANCEL;
    }
  }
};

IMessageBoxPresenter *g_pPresenter = nullptr;

IMessageBoxPresenter &Presenter() {
  static QtMessageBoxPresenter real;
  return g_pPresenter ? *g_pPresenter : real;
}

}  // namespace

int FirstButtonAnswer(MbButtons buttons) {
  switch (buttons) {
    case MbButtons::Ok:
    case MbButtons::OkCancel: return IDOK;
    case MbButtons::YesNo:
    case MbButtons::YesNoCancel: return IDYES;
    case MbButtons::RetryCancel: return IDRETRY;
  }
  return IDOK;
}

namespace {
MessageBoxRequest Request(QWidget *parent, const QString &text, const QString &caption, MbButtons buttons,
                          MbIcon icon) {
  MessageBoxRequest r;
  r.parent = parent;
  r.text = text;
  r.caption = caption;
  if (r.caption.isEmpty()) {
    r.caption = QCoreApplication::applicationName();
    if (r.caption.isEmpty()) r.caption = QStringLiteral("RIDIRI");
  }
  r.buttons = buttons;
  r.icon = icon;
  return r;
}
}  // namespace

int PlatformMessageBox(QWidget *parent, const QString &text, const QString &caption,
                       MbButtons buttons, MbIcon icon) {
  return Presenter().Show(Request(parent, text, caption, buttons, icon));
}

int PlatformAlertBox(QWidget *parent, const QString &text, const QString &caption, MbIcon icon) {
  MessageBoxRequest r = Request(parent, text, caption, MbButtons::Ok, icon);
  r.alert = true;
  return Presenter().Show(r);
}

void SetMessageBoxPresenter(IMessageBoxPresenter *presenter) { g_pPresenter = presenter; }

ScriptedMessageBoxes::ScriptedMessageBoxes() { SetMessageBoxPresenter(this); }

ScriptedMessageBoxes::~ScriptedMessageBoxes() {
  if (g_pPresenter == this) SetMessageBoxPresenter(nullptr);
}

int ScriptedMessageBoxes::Show(const MessageBoxRequest &request) {
  m_records.push_back(request);
  if (m_answers.empty()) return FirstButtonAnswer(request.buttons);
  const int answer = m_answers.front();
  m_answers.pop_front();
  return answer;
}

bool ConfirmCp949Loss(QWidget *parent, const QList<QPair<QString, QString>> &fields) {
  const QStringList lossy = Cp949LossyFields(fields);
  if (lossy.isEmpty()) return true;
  const QString text = QStringLiteral("The file's Korean code page (CP949) cannot store some characters of: %1.\r\n"
                                      "They would be saved as '?'.\r\n\r\nSave anyway?")
                           .arg(lossy.join(QStringLiteral(", ")));
  return PlatformMessageBox(parent, text, kCp949LossCaption, MbButtons::YesNo, MbIcon::Warning) == IDYES;
}
