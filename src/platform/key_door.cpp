#include "platform/key_door.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>

#include "platform/dialog.h"
#include "platform/window_focus.h"

namespace {

std::pair<int, quint32> KeyOf(const QKeyEvent *e) { return {e->key(), e->nativeScanCode()}; }

std::unique_ptr<QKeyEvent> CopyKey(const QKeyEvent *e, QEvent::Type type, bool autoRepeat) {
  auto copy = std::make_unique<QKeyEvent>(type, e->key(), e->modifiers(), e->nativeScanCode(),
                                          e->nativeVirtualKey(), e->nativeModifiers(), e->text(),
                                          autoRepeat, e->count());
  copy->setTimestamp(e->timestamp());
  return copy;
}

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

QPointer<CKeyDoor> g_door;

}  // namespace

CKeyDoor::CKeyDoor() : QObject(qApp) { qApp->installEventFilter(this); }

CKeyDoor &CKeyDoor::Instance() {
  if (!g_door) g_door = new CKeyDoor;  // owned by the application, which removes its filter
  return *g_door;
}

uint64_t CKeyDoor::DownPress(int key) const {
  for (const auto &[id, down] : m_down)
    if (id.first == key) return down.serial;
  return 0;
}

void CKeyDoor::WindowOpened(CDialogBase *window) {
  WindowClosed(window);
  m_windows.emplace_back(window);
}

void CKeyDoor::WindowClosed(CDialogBase *window) {
  std::erase_if(m_windows, [window](const QPointer<CDialogBase> &w) { return !w || w == window; });
}

void CKeyDoor::MakeDeaf(QWidget *window, int ms) {
  std::erase_if(m_deafUntil, [](const auto &d) { return !d.first; });
  m_deafUntil.emplace_back(window, PlatformTickMs() + ms);
}

bool CKeyDoor::Deaf(const QWidget *window) const {
  const int64_t now = PlatformTickMs();
  return std::any_of(m_deafUntil.begin(), m_deafUntil.end(),
                     [&](const auto &d) { return d.first == window && now < d.second; });
}

void CKeyDoor::Reset() {
  m_heldReleaseTimer.Stop();
  m_pHeldRelease.reset();
  m_pHeldReceiver = nullptr;
  m_lastReleaseAt.clear();
  m_down.clear();
  m_deafUntil.clear();
  m_pLastKey = nullptr;
}

bool CKeyDoor::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Show || type == QEvent::Hide) {
    if (auto *w = qobject_cast<QWidget *>(watched); w && IsKeyWindow(w)) ++m_nWindowEpoch;
    return false;
  }
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  auto *w = qobject_cast<QWidget *>(watched);
  if (!w || !FirstDelivery(event, w)) return false;
  auto *key = static_cast<QKeyEvent *>(event);
  if (event != m_pReplay && Take(key, w)) return true;
  return Admit(key, w);
}

// An unaccepted key climbs to the parents of its receiver, each step passing the filter again:
// only its first delivery is ours.
bool CKeyDoor::FirstDelivery(const QEvent *event, QWidget *receiver) {
  const int type = event->type();
  if (event == m_pLastKey && type == m_nLastKeyType && m_pLastKeyReceiver && receiver != m_pLastKeyReceiver &&
      receiver->isAncestorOf(m_pLastKeyReceiver))
    return false;
  m_pLastKey = event;
  m_nLastKeyType = type;
  m_pLastKeyReceiver = receiver;
  return true;
}

// true: the key is the door's (held back for its pair, dropped as a repeat, or dropped because
// the screen changed under it).
bool CKeyDoor::Take(QKeyEvent *event, QWidget *receiver) {
  const quint64 at = event->timestamp();
  const KeyId id = KeyOf(event);
  const bool press = event->type() == QEvent::KeyPress;
  if (m_pHeldRelease && press && at != 0 && id == KeyOf(m_pHeldRelease.get()) && m_pHeldRelease->timestamp() == at) {
    // The waiting release and this press are the key still held.
    m_heldReleaseTimer.Stop();
    m_pHeldRelease.reset();
    m_lastReleaseAt[id] = at;
    return TakeRepeat(event, receiver);
  }
  // Anything else comes after the waiting release. Its handlers may open or close a window:
  // then this key was meant for a screen that is gone, and a press must not reach its window
  // after a box it never saw.
  const QPointer<QWidget> guard(receiver);
  const uint64_t epoch = m_nWindowEpoch;
  DeliverHeldRelease();
  if (!guard || epoch != m_nWindowEpoch) {
    if (!press) NoteRelease(event);
    return true;
  }
  if (IsTyping(event, receiver)) {
    // A held character repeats as in any text box; a fast typist's doubled letters stay two.
    if (press)
      NotePress(event);
    else if (!event->isAutoRepeat())
      NoteRelease(event);
    return false;
  }
  if (event->isAutoRepeat()) return TakeRepeat(event, receiver);
  if (at == 0) {
    // Synthesised: never paired. A second press without a release still belongs to the first.
    if (press)
      NotePress(event);
    else
      NoteRelease(event);
    return false;
  }
  if (!press) {
    m_pHeldRelease = CopyKey(event, QEvent::KeyRelease, false);
    m_pHeldReceiver = receiver;
    m_heldReleaseTimer.Start(kHeldKeyPairMs, [this] { DeliverHeldRelease(); });
    return true;
  }
  // A pair's press that came after its release had to be let through, or a press of a key that
  // is still down (a window system that repeats with presses alone).
  auto last = m_lastReleaseAt.find(id);
  if (last != m_lastReleaseAt.end() && last->second == at) return TakeRepeat(event, receiver);
  auto down = m_down.find(id);
  if (down != m_down.end() && PlatformTickMs() - down->second.lastEventMs <= kHeldKeySilenceMs)
    return TakeRepeat(event, receiver);
  NotePress(event);
  return false;
}

// A held key's repeat: dropped, or passed on marked as a repeat to a window that takes them.
bool CKeyDoor::TakeRepeat(QKeyEvent *event, QWidget *receiver) {
  auto down = m_down.find(KeyOf(event));
  if (down != m_down.end()) down->second.lastEventMs = PlatformTickMs();
  auto *dlg = qobject_cast<CDialogBase *>(receiver->window());
  const bool allow = dlg && dlg->m_bAllowKeyRepeat && event->type() == QEvent::KeyPress;
  if (!allow) return true;
  if (event->isAutoRepeat()) return false;
  const std::unique_ptr<QKeyEvent> marked = CopyKey(event, QEvent::KeyPress, true);
  Replay(receiver, marked.get());
  return true;
}

void CKeyDoor::NotePress(const QKeyEvent *event) {
  Down &d = m_down[KeyOf(event)];
  if (d.serial == 0) d.serial = ++m_nPressSerial;
  d.lastEventMs = PlatformTickMs();
}

void CKeyDoor::NoteRelease(const QKeyEvent *event) { m_down.erase(KeyOf(event)); }

void CKeyDoor::DeliverHeldRelease() {
  m_heldReleaseTimer.Stop();
  if (!m_pHeldRelease) return;
  const std::unique_ptr<QKeyEvent> release = std::move(m_pHeldRelease);
  m_lastReleaseAt[KeyOf(release.get())] = release->timestamp();
  NoteRelease(release.get());
  if (m_pHeldReceiver) Replay(m_pHeldReceiver, release.get());
}

void CKeyDoor::Replay(QWidget *to, QKeyEvent *event) {
  // The key being filtered, if any, goes on climbing after this one: keep its first delivery.
  const QEvent *lastKey = m_pLastKey;
  const int lastType = m_nLastKeyType;
  const QPointer<QWidget> lastReceiver = m_pLastKeyReceiver;
  const QEvent *outer = m_pReplay;
  m_pReplay = event;
  QApplication::sendEvent(to, event);
  m_pReplay = outer;
  m_pLastKey = lastKey;
  m_nLastKeyType = lastType;
  m_pLastKeyReceiver = lastReceiver;
}

// A key past the pairing: a deaf box drops it, Enter goes to a test taking the client's
// answers, and a window of ours applies its own key rules.
bool CKeyDoor::Admit(QKeyEvent *event, QWidget *receiver) {
  QWidget *window = receiver->window();
  if (Deaf(window)) return true;
  if (IsEnter(event->key())) {
    if (CDialogBase *test = AnswerWindow(window); test && test != window) {
      // Behind a box of its own the test is the operator's to answer: the key goes nowhere.
      if (IsBlockedByModal(test)) return true;
      QWidget *focus = test->focusWidget();
      Replay(focus && focus->window() == test ? focus : test, event);
      return true;
    }
  }
  auto *dlg = qobject_cast<CDialogBase *>(window);
  if (!dlg || !dlg->m_bOpen || dlg->m_bTearingDown) return false;
  return dlg->FilterKey(event);
}

// The window whose test takes the client's answers now, unless Enter was typed in that window
// or in one in front of it (its boxes and dialogs keep their keys).
CDialogBase *CKeyDoor::AnswerWindow(const QWidget *typedIn) const {
  for (const QPointer<CDialogBase> &w : m_windows) {
    if (!w || !w->m_bOpen || w->m_bTearingDown || !w->ClientAnswersUnderWay()) continue;
    if (typedIn == w || IsOwnedBy(typedIn, w)) return nullptr;
    return w;
  }
  return nullptr;
}

bool CKeyDoor::IsTyping(const QKeyEvent *event, const QWidget *receiver) {
  const auto *combo = qobject_cast<const QComboBox *>(receiver);
  const bool lineText = qobject_cast<const QLineEdit *>(receiver) || (combo && combo->isEditable()) ||
                        qobject_cast<const QAbstractSpinBox *>(receiver);
  const bool pageText = qobject_cast<const QPlainTextEdit *>(receiver) || qobject_cast<const QTextEdit *>(receiver);
  if (!lineText && !pageText) return false;
  switch (event->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
      return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
      return pageText;  // in a list or a spin box they change the value
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return false;
    default:
      break;
  }
  if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = event->text();
  return !text.isEmpty() && text.at(0).isPrint();
}

void CPressLatch::Set() {
  const CKeyDoor &door = CKeyDoor::Instance();
  m_return = door.DownPress(Qt::Key_Return);
  m_enter = door.DownPress(Qt::Key_Enter);
}

bool CPressLatch::Held() const {
  const CKeyDoor &door = CKeyDoor::Instance();
  return (m_return && m_return == door.DownPress(Qt::Key_Return)) || (m_enter && m_enter == door.DownPress(Qt::Key_Enter));
}
