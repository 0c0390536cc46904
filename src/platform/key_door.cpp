#include "platform/key_door.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <QWindow>
#include <algorithm>

#include "platform/window_focus.h"

namespace {

std::unique_ptr<QKeyEvent> CopyKey(const QKeyEvent *e, QEvent::Type type, bool autoRepeat) {
  auto copy = std::make_unique<QKeyEvent>(type, e->key(), e->modifiers(), e->nativeScanCode(),
                                          e->nativeVirtualKey(), e->nativeModifiers(), e->text(),
                                          autoRepeat, e->count());
  copy->setTimestamp(e->timestamp());
  return copy;
}

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

bool IsNavigation(int key) {
  switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
      return true;
    default:
      return false;
  }
}

// The widget that really takes what is typed at `w`: a text box's completion list hands its
// keys to the text box it serves (its focus proxy).
const QWidget *TypingTarget(const QWidget *w) {
  for (int guard = 0; guard < 8 && w; ++guard) {
    const QWidget *proxy = w->focusProxy();
    if (!proxy && w->window()->windowType() == Qt::Popup) proxy = w->window()->focusProxy();
    if (!proxy || proxy == w) break;
    w = proxy;
  }
  return w;
}

bool IsLineText(const QWidget *w) {
  const auto *combo = qobject_cast<const QComboBox *>(w);
  return qobject_cast<const QLineEdit *>(w) || (combo && combo->isEditable()) ||
         qobject_cast<const QAbstractSpinBox *>(w);
}

bool IsPageText(const QWidget *w) {
  return qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w);
}

// Whether `w` takes the client's Enter for the operator: a text box, a list, or the list of a
// text box's completions.
bool KeepsEnter(const QWidget *w) {
  if (!w) return false;
  const QWidget *target = TypingTarget(w);
  for (const QWidget *x : {w, target}) {
    if (IsLineText(x) || IsPageText(x) || qobject_cast<const QAbstractItemView *>(x)) return true;
    // A list's viewport, an editable combo's line edit.
    if (const QWidget *p = x->parentWidget();
        p && (qobject_cast<const QAbstractItemView *>(p) || IsLineText(p)))
      return true;
  }
  return false;
}

bool IsTyping(const QKeyEvent *event, const QWidget *receiver) {
  const QWidget *target = TypingTarget(receiver);
  const bool lineText = IsLineText(target);
  const bool pageText = IsPageText(target);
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

QPointer<CKeyDoor> g_door;

}  // namespace

CKeyDoor::CKeyDoor() : QObject(qApp) { qApp->installEventFilter(this); }

CKeyDoor &CKeyDoor::Instance() {
  if (!g_door) g_door = new CKeyDoor;  // owned by the application, which removes its filter
  return *g_door;
}

CKeyDoor::KeyId CKeyDoor::KeyOf(const QKeyEvent *e) {
  const quint32 scan = e->nativeScanCode();
  return scan ? KeyId{scan} : (KeyId{1} << 32) | static_cast<uint32_t>(e->key());
}

uint64_t CKeyDoor::DownPress(int key) const {
  for (const auto &[id, down] : m_down)
    if (down.key == key) return down.serial;
  return 0;
}

void CKeyDoor::WindowOpened(IKeyWindow *window) {
  WindowClosed(window);
  m_windows.push_back({window->KeyWindowWidget(), window});
}

void CKeyDoor::WindowClosed(IKeyWindow *window) {
  std::erase_if(m_windows, [window](const Registered &r) { return !r.widget || r.window == window; });
}

IKeyWindow *CKeyDoor::KeyWindowOf(const QWidget *window) const {
  for (const Registered &r : m_windows)
    if (r.widget && r.widget == window) return r.window;
  return nullptr;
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
  m_lastRelease.clear();
  m_down.clear();
  m_deafUntil.clear();
}

// As Qt's widget window hands on a key that arrives at it: a keyboard grabber, else the open
// pop-up (its focus widget), else the window's focus.
QWidget *CKeyDoor::Receiver(QObject *watched) {
  if (watched->isWidgetType()) return static_cast<QWidget *>(watched);
  if (!watched->isWindowType()) return nullptr;
  if (QWidget *grabber = QWidget::keyboardGrabber()) return grabber;
  if (QWidget *popup = QApplication::activePopupWidget()) return popup->focusWidget() ? popup->focusWidget() : popup;
  auto *window = static_cast<QWindow *>(watched);
  if (auto *focus = qobject_cast<QWidget *>(window->focusObject())) return focus;
  QWidget *w = WidgetOfWindow(window);
  if (!w) return nullptr;
  return w->focusWidget() ? w->focusWidget() : w;
}

bool CKeyDoor::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Show || type == QEvent::Hide) {
    if (auto *w = qobject_cast<QWidget *>(watched); w && IsKeyWindow(w)) ++m_nWindowEpoch;
    return false;
  }
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease) return false;
  // A key being handed on: its climb to the parents, or the door's own delivery.
  if (std::find(m_delivering.begin(), m_delivering.end(), event) != m_delivering.end()) return false;
  QWidget *receiver = Receiver(watched);
  if (!receiver) return false;
  auto *key = static_cast<QKeyEvent *>(event);
  const QPointer<QObject> target(watched);
  if (Keeps(key, target, receiver)) return true;
  if (Swallows(key, receiver)) return true;
  if (target) Deliver(watched, key, true);
  return true;
}

bool CKeyDoor::Deliver(QObject *to, QKeyEvent *event, bool arrival) {
  const bool toWidget = to->isWidgetType();
  m_delivering.push_back(event);
  // An arrival goes on as it came (its spontaneity decides Qt's shortcut handling); a key of
  // the door's own is sent like any other. Its handlers may delete `to`.
  const bool result = arrival ? qApp->notify(to, event) : QApplication::sendEvent(to, event);
  m_delivering.pop_back();
  // Taken here whoever took it: Qt must not hand it on to the parents of a widget as a new key.
  if (arrival && toWidget) event->accept();
  return result;
}

bool CKeyDoor::Keeps(QKeyEvent *event, const QPointer<QObject> &target, QWidget *receiver) {
  const quint64 at = event->timestamp();
  const KeyId id = KeyOf(event);
  const bool press = event->type() == QEvent::KeyPress;
  if (m_pHeldRelease && press && at != 0 && id == KeyOf(m_pHeldRelease.get()) && m_pHeldRelease->timestamp() == at) {
    // The waiting release and this press are the key still held.
    m_heldReleaseTimer.Stop();
    m_pHeldRelease.reset();
    return TakeRepeat(event, receiver);
  }
  // Anything else comes after the waiting release. Its handlers may open or close a window, or
  // delete what this key was aimed at: then this key was meant for a screen that is gone, and a
  // press must not reach its window after a box it never saw.
  const QPointer<QWidget> guard(receiver);
  const uint64_t epoch = m_nWindowEpoch;
  DeliverHeldRelease();
  if (!guard || !target || epoch != m_nWindowEpoch) {
    if (!press && !event->isAutoRepeat()) NoteRelease(event);
    return true;
  }
  if (!press) {
    const bool typing = IsTyping(event, receiver);
    if (event->isAutoRepeat()) return !typing && TakeRepeat(event, receiver);
    if (typing || at == 0) {
      // Typing and synthesised keys are never paired.
      NoteRelease(event);
      return false;
    }
    m_pHeldRelease = CopyKey(event, QEvent::KeyRelease, false);
    m_pHeldReceiver = receiver;
    m_heldReleaseTimer.Start(kHeldKeyPairMs, [this] { DeliverHeldRelease(); });
    return true;
  }
  auto down = m_down.find(id);
  const bool stillDown =
      down != m_down.end() && PlatformTickMs() - down->second.lastEventMs <= kHeldKeySilenceMs;
  if (IsTyping(event, receiver)) {
    // A held character repeats as in any text box; a fast typist's doubled letters stay two.
    NotePress(event, !stillDown);
    return false;
  }
  // A pair's press that came after its release had to be let through: the key is still the
  // one held.
  if (auto last = m_lastRelease.find(id); at != 0 && last != m_lastRelease.end() && last->second.at == at) {
    Down &held = m_down[id];
    held = last->second.down;
    held.lastEventMs = PlatformTickMs();
    return TakeRepeat(event, receiver);
  }
  if (event->isAutoRepeat() || stillDown) return TakeRepeat(event, receiver);
  // A new press, also of a key whose release went elsewhere a while ago.
  NotePress(event, true);
  return false;
}

// A held key's repeat: dropped, or passed on marked as a repeat where repeats are taken.
bool CKeyDoor::TakeRepeat(QKeyEvent *event, QWidget *receiver) {
  if (auto down = m_down.find(KeyOf(event)); down != m_down.end()) down->second.lastEventMs = PlatformTickMs();
  if (event->type() != QEvent::KeyPress || !RepeatAllowed(event, receiver)) return true;
  if (event->isAutoRepeat()) return false;
  const std::unique_ptr<QKeyEvent> marked = CopyKey(event, QEvent::KeyPress, true);
  Replay(receiver, marked.get());
  return true;
}

// Enter and Space are one press everywhere: a held one must not answer, step or click twice.
// Our windows take repeats only where they say so (a test window's every key changes what
// the audiometer plays); elsewhere a held arrow or page key runs down a list, as on any desktop.
bool CKeyDoor::RepeatAllowed(const QKeyEvent *event, const QWidget *receiver) const {
  const int key = event->key();
  if (IsEnter(key) || key == Qt::Key_Space) return false;
  if (IKeyWindow *window = KeyWindowOf(receiver->window())) return window->AllowsKeyRepeat();
  return IsNavigation(key);
}

void CKeyDoor::NotePress(const QKeyEvent *event, bool fresh) {
  Down &d = m_down[KeyOf(event)];
  if (fresh || d.serial == 0) d.serial = ++m_nPressSerial;
  d.key = event->key();
  d.lastEventMs = PlatformTickMs();
}

void CKeyDoor::NoteRelease(const QKeyEvent *event) {
  const KeyId id = KeyOf(event);
  auto down = m_down.find(id);
  if (event->timestamp() != 0 && down != m_down.end())
    m_lastRelease[id] = {event->timestamp(), down->second};
  if (down != m_down.end()) m_down.erase(down);
}

void CKeyDoor::DeliverHeldRelease() {
  m_heldReleaseTimer.Stop();
  if (!m_pHeldRelease) return;
  const std::unique_ptr<QKeyEvent> release = std::move(m_pHeldRelease);
  NoteRelease(release.get());
  if (m_pHeldReceiver) Replay(m_pHeldReceiver, release.get());
}

void CKeyDoor::Replay(QWidget *to, QKeyEvent *event) {
  const QPointer<QWidget> guard(to);
  if (Swallows(event, to) || !guard) return;
  Deliver(to, event, false);
}

// A key past the pairing: a deaf box drops it, Enter goes to a test taking the client's
// answers, and a window of ours applies its own key rules.
bool CKeyDoor::Swallows(QKeyEvent *event, QWidget *receiver) {
  QWidget *window = receiver->window();
  if (Deaf(window)) return true;
  if (IsEnter(event->key())) {
    const Registered *run = RunUnderWay();
    if (run && run->widget != window && EnterAnswers(*run, receiver)) {
      QWidget *testWidget = run->widget;
      // Behind a box of its own the test is the operator's to answer: the key goes nowhere.
      if (IsBlockedByModal(testWidget)) return true;
      QWidget *focus = testWidget->focusWidget();
      Replay(focus && focus->window() == testWidget ? focus : testWidget, event);
      return true;
    }
  }
  IKeyWindow *own = KeyWindowOf(window);
  if (!own || !own->TakesWindowKeys()) return false;
  return own->FilterKey(event);
}

const CKeyDoor::Registered *CKeyDoor::RegisteredOf(const QWidget *window) const {
  for (const Registered &r : m_windows)
    if (r.widget && r.widget == window) return &r;
  return nullptr;
}

const CKeyDoor::Registered *CKeyDoor::RunUnderWay() const {
  for (const Registered &r : m_windows)
    if (r.widget && r.window->TakesWindowKeys() && r.window->ClientAnswersUnderWay()) return &r;
  return nullptr;
}

// Its own window's key rules take Enter as the answer. Elsewhere only one of our windows that is
// no box (the main window, the comparison form), on the window itself or a control where Enter
// does nothing for the operator; the run's own boxes and dialogs, text boxes, lists, pop-ups
// and every window not ours keep their Enter.
bool CKeyDoor::EnterAnswers(const Registered &run, const QWidget *receiver) const {
  if (!run.widget || !run.window->TakesWindowKeys()) return false;
  const QWidget *typedIn = receiver->window();
  if (typedIn == run.widget) return true;
  if (IsOwnedBy(typedIn, run.widget)) return false;
  IKeyWindow *typedWindow = KeyWindowOf(typedIn);
  if (!typedWindow || !typedWindow->TakesWindowKeys() || typedWindow->IsModalBox()) return false;
  return !KeepsEnter(receiver);
}

bool CKeyDoor::EnterReaches(const QWidget *runWindow) const {
  const Registered *run = RegisteredOf(runWindow);
  if (!run || !ProgramHasKeyboard()) return false;
  QWindow *focusWindow = QGuiApplication::focusWindow();
  QWidget *receiver = focusWindow ? Receiver(focusWindow) : nullptr;
  if (!receiver) return false;
  // Qt drops the keys of a blocked window; a deaf box drops them itself.
  const QWidget *typedIn = receiver->window();
  if (!IsOnScreen(typedIn) || IsBlockedByModal(typedIn) || Deaf(typedIn)) return false;
  if (typedIn != run->widget && IsBlockedByModal(run->widget)) return false;
  return EnterAnswers(*run, receiver);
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
