#include "platform/dialog.h"

#include "platform/fonts.h"
#include "platform/single_line.h"
#include "platform/window_focus.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegion>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QStyle>
#include <qdrawutil.h>

#include <algorithm>

// ---- free helpers ----

QString PlatformText(const QString &text) {
  QString t = text;
  t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  return t;
}

QFont PlatformFont(const QString &face, int cellHeightPx, int avgWidthPx, bool bold) {
  QFont f = FaceFont(face);
  f.setBold(bold);
  int px = std::max(cellHeightPx, 1);
  f.setPixelSize(px);
  // The windows give fonts by cell height; Qt sizes by em, so shrink until the cell fits
  // and the controls' texts fit the rectangles laid out for them.
  while (px > 1 && QFontMetrics(f).height() > cellHeightPx) f.setPixelSize(--px);
  if (avgWidthPx > 0) {
    const qreal natural = QFontMetricsF(f).averageCharWidth();
    if (natural > 0) f.setStretch(std::clamp(qRound(100.0 * avgWidthPx / natural), 1, 4000));
  }
  return f;
}

namespace {

Qt::Alignment TextAlignment(uint32_t style) {
  if (style & kCenter) return Qt::AlignHCenter;
  if (style & kRight) return Qt::AlignRight;
  return Qt::AlignLeft;
}

bool TakesFocus(ControlKind k) {
  switch (k) {
    case ControlKind::GroupBox:
    case ControlKind::StaticText:
    case ControlKind::Picture:
      return false;
    default:
      return true;
  }
}

// A group box as the templates lay it out: the title sits on the top edge of the box's
// rectangle and the frame's top line runs through the middle of the title, so the controls
// placed just below the title stay clear of the line. The style's group box puts its line
// under the title, where those controls are, so the frame is drawn here, etched.
class TemplateGroupBox : public QGroupBox {
 public:
  using QGroupBox::QGroupBox;

 protected:
  void paintEvent(QPaintEvent *) override {
    QPainter p(this);
    const QFontMetrics fm = fontMetrics();
    const QString text = title();
    QRect frame = rect();
    if (text.isEmpty()) {
      qDrawShadeRect(&p, frame, palette(), true, 1, 0);
      return;
    }
    frame.setTop(fm.height() / 2);
    // The line stops short of the title, with a little room on either side; nothing else is
    // painted, so whatever lies behind the box (a chart) shows through.
    const int pad = 2;
    const int left = fm.averageCharWidth();
    const int textWidth = std::min(fm.horizontalAdvance(text), std::max(width() - 2 * (left + pad), 0));
    const QRect area(left, 0, textWidth + 2 * pad, fm.height());
    p.setClipRegion(QRegion(rect()).subtracted(QRegion(area)));
    qDrawShadeRect(&p, frame, palette(), true, 1, 0);
    p.setClipping(false);
    style()->drawItemText(&p, area.adjusted(pad, 0, -pad, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextShowMnemonic,
                          palette(), isEnabled(), text, QPalette::WindowText);
  }
};

bool SortsBefore(const QString &a, const QString &b) {
  return QString::compare(a, b, Qt::CaseInsensitive) < 0;
}

// The template's initial entries, in the order the box shows them.
QStringList InitialItems(const ControlTemplate &t) {
  QStringList items = t.items;
  if (t.style & kSort) std::stable_sort(items.begin(), items.end(), SortsBefore);
  return items;
}

int SortedInsertIndex(const QStringList &items, const QString &text) {
  for (int i = 0; i < items.size(); ++i)
    if (SortsBefore(text, items[i])) return i;
  return static_cast<int>(items.size());
}

QStringList ComboItems(const QComboBox *c) {
  QStringList l;
  for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
  return l;
}

void SetWidgetText(QWidget *w, const QString &text) {
  if (auto *b = qobject_cast<QAbstractButton *>(w)) {
    b->setText(PlatformText(text));
  } else if (auto *g = qobject_cast<QGroupBox *>(w)) {
    g->setTitle(PlatformText(text));
  } else if (auto *l = qobject_cast<QLabel *>(w)) {
    l->setText(PlatformText(text));
  } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
    e->setText(text);
  } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
    m->setPlainText(PlatformText(text));
  } else if (auto *c = qobject_cast<QComboBox *>(w)) {
    if (c->isEditable())
      c->setEditText(text);
    else
      c->setCurrentIndex(c->findText(text));
  }
}

QString WidgetText(const QWidget *w) {
  if (auto *b = qobject_cast<const QAbstractButton *>(w)) return b->text();
  if (auto *g = qobject_cast<const QGroupBox *>(w)) return g->title();
  if (auto *l = qobject_cast<const QLabel *>(w)) return l->text();
  if (auto *e = qobject_cast<const QLineEdit *>(w)) return e->text();
  if (auto *m = qobject_cast<const QPlainTextEdit *>(w)) return m->toPlainText();
  if (auto *c = qobject_cast<const QComboBox *>(w)) return c->currentText();
  return QString();
}

}  // namespace

// ---- CDialogBase ----

CDialogBase::CDialogBase(const DialogTemplate &tpl, QWidget *parent)
    : QDialog(parent), m_tpl(tpl), m_pConstructParent(parent) {
  Qt::WindowFlags f = (m_tpl.style & kDsAppWindow) ? Qt::Window : Qt::Dialog;
  if (m_tpl.style & kDsNoCaption) {
    f |= Qt::FramelessWindowHint;
  } else {
    f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint;
    if (!(m_tpl.style & kDsNoCloseBox)) f |= Qt::WindowCloseButtonHint;
    if (m_tpl.style & kDsMinimizeBox) f |= Qt::WindowMinimizeButtonHint;
  }
  setWindowFlags(f);
  setWindowTitle(m_tpl.title);
  QFont font = QApplication::font();
  SetFontFace(font, m_tpl.font.face);
  font.setPointSize(m_tpl.font.pointSize);
  setFont(font);
  setFixedSize(MapDialogSize(m_tpl.cx, m_tpl.cy, m_tpl.font));
}

CDialogBase::~CDialogBase() {
  for (auto &t : m_timers) t.second->Stop();
  if (m_bOpen) qApp->removeEventFilter(this);
  CKeyDoor::Instance().WindowClosed(this);
}

// ---- opening and closing ----

int CDialogBase::DoModal() {
  if (!OpenInternal(true)) return -1;
  if (m_bOpen && !m_bEndPending) {
    QEventLoop loop;
    m_pLoop = &loop;
    loop.exec(QEventLoop::DialogExec);
    m_pLoop = nullptr;
  }
  // The loop has unwound, so no control is inside one of its own signals: delete now.
  if (m_bOpen) Teardown(true);
  return m_nEndCode;
}

bool CDialogBase::Open() { return OpenInternal(true); }

bool CDialogBase::Create() { return OpenInternal(false); }

bool CDialogBase::OpenInternal(bool modal) {
  if (m_bOpen) return false;
  if (!OnCreate()) return false;

  // An ownerless modal dialog belongs to the active window, so it stays above it.
  if (modal && !m_pConstructParent) {
    QWidget *owner = QApplication::activeModalWidget();
    if (!owner) owner = QApplication::activeWindow();
    if (owner) owner = owner->window();
    if (owner && owner != this) {
      setParent(owner, windowFlags());
      m_bReparented = true;
    }
  }
  // Window-modal rather than application-modal: the modeless comparison form, a window
  // without a parent, must stay usable while test windows run on top of the main window.
  setWindowModality(modal && parentWidget() ? Qt::WindowModal : Qt::NonModal);

  m_bOpen = true;
  m_bOpenedModal = modal;
  m_bEndPending = false;
  m_bTearingDown = false;
  m_nEndCode = IDCANCEL;
  setWindowTitle(m_tpl.title);
  BuildControls();
  CKeyDoor::Instance().WindowOpened(this);
  qApp->installEventFilter(this);

  bool focusFirst = true;
  Dispatch([&] { focusFirst = OnInitDialog(); });
  if (!m_bOpen) return true;  // ended inside OnInitDialog

  WatchWindowFocus();
  show();
  activateWindow();
  if (focusFirst) {
    for (auto &c : m_controls) {
      QWidget *w = c.widget;
      if (w && (w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(this)) {
        w->setFocus(Qt::TabFocusReason);
        break;
      }
    }
  }
  return true;
}

void CDialogBase::EndDialog(int code) {
  if (!m_bOpen || m_bTearingDown) return;
  m_nEndCode = code;
  m_bEndPending = true;
  if (m_pLoop) {
    // The window goes from the screen now, even when another window's modal run above it
    // keeps its own loop (and so DoModal) from returning until that run ends.
    HideEnded();
    m_pLoop->exit(code);
    return;
  }
  if (m_nDispatchDepth == 0) Teardown(false);
}

void CDialogBase::HideEnded() {
  if (!isVisible()) return;
  hide();
  // No longer blocks its owner: a window-modal window only blocks while shown, but make it
  // explicit so the owner's input returns at once.
  setWindowModality(Qt::NonModal);
}

void CDialogBase::DestroyWindow() {
  if (!m_bOpen || m_bTearingDown) return;
  m_nEndCode = IDCANCEL;
  m_bEndPending = true;
  if (m_pLoop)
    m_pLoop->exit(IDCANCEL);
  else
    Teardown(false);
}

void CDialogBase::SendClose() {
  if (m_bOpen && !m_bTearingDown) Dispatch([this] { OnClose(); });
}

void CDialogBase::closeEvent(QCloseEvent *event) {
  event->ignore();
  SendClose();
}

void CDialogBase::Dispatch(const std::function<void()> &fn) {
  ++m_nDispatchDepth;
  fn();
  --m_nDispatchDepth;
  if (m_nDispatchDepth == 0 && m_bEndPending && m_bOpen && !m_pLoop && !m_bTearingDown)
    Teardown(false);
}

void CDialogBase::Teardown(bool deleteNow) {
  m_bTearingDown = true;
  ++m_nDispatchDepth;
  OnDestroy();
  --m_nDispatchDepth;
  for (auto &t : m_timers) t.second->Stop();
  CKeyDoor::Instance().WindowClosed(this);
  qApp->removeEventFilter(this);
  hide();
  for (auto &c : m_controls) {
    QWidget *w = c.widget;
    if (!w) continue;
    w->hide();
    QObject::disconnect(w, nullptr, this, nullptr);
    // A control may be inside its own signal (a click that ended the window).
    if (deleteNow)
      delete w;
    else
      w->deleteLater();
  }
  m_controls.clear();
  setWindowModality(Qt::NonModal);
  if (m_bReparented) {
    setParent(m_pConstructParent, windowFlags());
    m_bReparented = false;
  }
  m_bOpen = false;
  m_bEndPending = false;
  m_bTearingDown = false;
}

// ---- building the controls ----

QWidget *CDialogBase::CreateControl(const ControlTemplate &t) {
  const QString text = PlatformText(t.text);
  switch (t.kind) {
    case ControlKind::PushButton:
    case ControlKind::DefPushButton:
    case ControlKind::Custom: {
      auto *b = new QPushButton(text, this);
      b->setAutoDefault(false);
      b->setDefault(t.kind == ControlKind::DefPushButton);
      return b;
    }
    case ControlKind::CheckBox:
      return new QCheckBox(text, this);
    case ControlKind::RadioButton: {
      auto *r = new QRadioButton(text, this);
      r->setAutoExclusive(false);  // groups follow the template, not the parent
      return r;
    }
    case ControlKind::GroupBox: {
      auto *g = new TemplateGroupBox(text, this);
      g->setAttribute(Qt::WA_TransparentForMouseEvents);
      return g;
    }
    case ControlKind::StaticText:
    case ControlKind::Picture: {
      auto *l = new QLabel(this);
      l->setTextFormat(Qt::PlainText);
      l->setAlignment(TextAlignment(t.style) | Qt::AlignTop);
      l->setWordWrap(t.kind == ControlKind::StaticText);
      l->setText(text);
      if (t.style & kBorder) l->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      return l;
    }
    case ControlKind::Edit: {
      if (t.style & kMultiline) {
        auto *m = new QPlainTextEdit(this);
        m->setPlainText(text);
        return m;
      }
      auto *e = new QLineEdit(text, this);
      e->setAlignment(TextAlignment(t.style) | Qt::AlignVCenter);
      const QValidator *digits =
          (t.style & kNumber) ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), e)
                              : nullptr;
      e->setValidator(new CSingleLineValidator(e, digits));
      return e;
    }
    case ControlKind::ComboDropList:
    case ControlKind::ComboDropDown: {
      auto *c = new QComboBox(this);
      if (t.kind == ControlKind::ComboDropDown) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setValidator(new CSingleLineValidator(c));
      }
      c->addItems(InitialItems(t));
      c->setCurrentIndex(-1);  // a box starts without a choice
      return c;
    }
    case ControlKind::Slider:
      return new QSlider(this);
    case ControlKind::MonthCalendar: {
      auto *cal = new QCalendarWidget(this);
      cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
      return cal;
    }
    case ControlKind::Link: {
      auto *l = new QLabel(this);
      l->setTextFormat(Qt::RichText);
      l->setOpenExternalLinks(false);
      l->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
      l->setText(t.text);
      return l;
    }
  }
  return nullptr;
}

void CDialogBase::BuildControls() {
  m_controls.clear();
  m_controls.reserve(m_tpl.controls.size());
  int group = 0;
  for (const ControlTemplate &t : m_tpl.controls) {
    if (t.style & kGroup) ++group;
    QWidget *w = CreateControl(t);
    Control c;
    c.tpl = &t;
    c.widget = w;
    c.group = group;
    if (w) {
      if (w->parentWidget() != this) w->setParent(this);
      if (auto *s = qobject_cast<QAbstractSlider *>(w)) {
        const bool vertical = (t.style & kVertical) || t.cy > t.cx;
        s->setOrientation(vertical ? Qt::Vertical : Qt::Horizontal);
        // The level sliders have position 0 (the loudest) at the top and Up moving towards it.
        s->setInvertedAppearance(vertical);
        s->setInvertedControls(vertical);
        s->setRange(0, 100);
        s->setPageStep(20);
        s->setSingleStep(1);
      }
      QRect r = MapDialogRect(QRect(t.x, t.y, t.cx, t.cy), m_tpl.font);
      if (qobject_cast<QComboBox *>(w)) r.setHeight(w->sizeHint().height());  // cy is the list
      w->setGeometry(r);
      if (t.style & kHidden) w->setVisible(false);
      if (t.style & kDisabled) w->setEnabled(false);
      // Never Qt::WheelFocus (a list's own default): the wheel would hand the list the focus
      // and with it the wheel (see TakesWheel).
      if (!TakesFocus(t.kind))
        w->setFocusPolicy(Qt::NoFocus);
      else if (t.style & kNoTabStop)
        w->setFocusPolicy(Qt::ClickFocus);
      else
        w->setFocusPolicy(Qt::StrongFocus);
      if (t.kind == ControlKind::GroupBox) w->lower();
    }
    m_controls.push_back(c);
  }
  for (auto &c : m_controls)
    if (c.widget) WireControl(c);
}

void CDialogBase::WireControl(Control &c) {
  const int id = c.tpl->id;
  QWidget *w = c.widget;
  auto notify = [this, id](Notify n) {
    if (!m_bOpen || m_bTearingDown) return;
    Dispatch([this, id, n] { OnCommand(id, n); });
  };
  if (auto *b = qobject_cast<QAbstractButton *>(w)) {
    const bool radio = c.tpl->kind == ControlKind::RadioButton;
    connect(b, &QAbstractButton::clicked, this, [this, id, radio, notify] {
      if (radio) ApplyRadioClick(id);
      notify(Notify::Clicked);
    });
  } else if (auto *s = qobject_cast<QAbstractSlider *>(w)) {
    // actionTriggered comes only from the user (mouse, wheel, keys) and before the value
    // moves; take the new position first so handlers read it.
    connect(s, &QAbstractSlider::actionTriggered, this, [s, notify](int) {
      s->setValue(s->sliderPosition());
      notify(Notify::Scroll);
    });
  } else if (auto *cb = qobject_cast<QComboBox *>(w)) {
    connect(cb, &QComboBox::activated, this, [notify](int) { notify(Notify::SelChange); });
    if (cb->lineEdit())
      connect(cb->lineEdit(), &QLineEdit::textEdited, this, [notify](const QString &) { notify(Notify::EditChange); });
  } else if (auto *e = qobject_cast<QLineEdit *>(w)) {
    connect(e, &QLineEdit::textEdited, this, [notify](const QString &) { notify(Notify::EditChange); });
  } else if (auto *m = qobject_cast<QPlainTextEdit *>(w)) {
    connect(m, &QPlainTextEdit::textChanged, this, [this, notify] {
      if (!m_nSilent) notify(Notify::EditChange);
    });
  } else if (auto *cal = qobject_cast<QCalendarWidget *>(w)) {
    connect(cal, &QCalendarWidget::clicked, this, [notify](QDate) { notify(Notify::SelChange); });
  } else if (auto *lab = qobject_cast<QLabel *>(w)) {
    if (c.tpl->kind == ControlKind::Link)
      connect(lab, &QLabel::linkActivated, this, [notify](const QString &) { notify(Notify::LinkClick); });
  }
}

void CDialogBase::ApplyRadioClick(int id) {
  const Control *clicked = Find(id);
  if (!clicked) return;
  for (auto &c : m_controls) {
    if (c.tpl->kind != ControlKind::RadioButton || c.group != clicked->group) continue;
    if (auto *b = qobject_cast<QAbstractButton *>(c.widget)) {
      QSignalBlocker block(b);
      b->setChecked(&c == clicked);
    }
  }
}

// ---- notifications ----

void CDialogBase::OnClicked(int id, std::function<void()> handler) {
  OnNotify(id, Notify::Clicked, std::move(handler));
}

void CDialogBase::OnNotify(int id, Notify n, std::function<void()> handler) {
  m_handlers[{id, static_cast<int>(n)}] = std::move(handler);
}

void CDialogBase::OnCommand(int id, Notify n) {
  auto it = m_handlers.find({id, static_cast<int>(n)});
  if (it != m_handlers.end()) {
    auto fn = it->second;  // the handler may replace itself
    if (fn) fn();
    return;
  }
  if (n == Notify::Clicked && id == IDOK) OnOK();
  else if (n == Notify::Clicked && id == IDCANCEL) OnCancel();
}

// ---- keys ----

bool CDialogBase::eventFilter(QObject *watched, QEvent *event) {
  const QEvent::Type type = event->type();
  // Keys come through the program's key door (key_door.h), which hands them to FilterKey.
  if (type == QEvent::Wheel) {
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != this || !m_bOpen || m_bTearingDown) return false;
    // Swallowed, not ignored: an ignored wheel would climb to the window and whatever
    // else lies under the pointer.
    return !TakesWheel(w);
  }
  if (type == QEvent::FocusIn || type == QEvent::FocusOut) {
    if (!m_bOpen || m_bTearingDown) return false;
    for (const auto &c : m_controls) {
      if (c.widget == watched) {
        const int id = c.tpl->id;
        const Notify n = type == QEvent::FocusIn ? Notify::SetFocus : Notify::KillFocus;
        Dispatch([this, id, n] { OnCommand(id, n); });
        break;
      }
    }
  }
  return false;
}

// Repeats reach here only where they belong: typing in a text box, or a window that takes them.
bool CDialogBase::FilterKey(QKeyEvent *event) {
  bool handled = false;
  Dispatch([&] { handled = PreTranslateKey(event); });
  if (handled || !m_bOpen) return true;
  if (event->type() != QEvent::KeyPress) return false;

  const int key = event->key();
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (qobject_cast<QPlainTextEdit *>(focusWidget())) return false;  // a line break
    if (!m_bSwallowEnter) Dispatch([this] { HandleEnter(); });
    return true;
  }
  if (key == Qt::Key_Escape) {
    if (!m_bSwallowEscape) Dispatch([this] { OnCommand(IDCANCEL, Notify::Clicked); });
    return true;
  }
  return false;
}

// Qt turns a list or slider under the pointer with the wheel, focused or not, and reports
// it like any operator's choice: an operator scrolling over a window would change a level or
// send a setting to a device. So lists and sliders take the wheel only with the focus.
bool CDialogBase::TakesWheel(const QWidget *receiver) const {
  for (const auto &c : m_controls) {
    const QWidget *w = c.widget;
    if (!w || (w != receiver && !w->isAncestorOf(receiver))) continue;
    if (!qobject_cast<const QComboBox *>(w) && !qobject_cast<const QAbstractSlider *>(w)) return true;
    const QWidget *focus = QApplication::focusWidget();
    return focus && (focus == w || w->isAncestorOf(focus));
  }
  return true;
}

// Enter is the window's own key, never a button's: a push button that happens to hold the
// focus (after a click on it, or because the control that had the focus was disabled) must
// not take Enter from the window, or a key meant as "next tone" could open a save dialog.
// Enter runs the default push button's command when the template has one (nothing while
// that button is disabled or hidden), else the IDOK command (OnOK). Space and clicks
// still press the focused button.
void CDialogBase::HandleEnter() {
  for (const auto &c : m_controls) {
    if (!c.widget || c.tpl->kind != ControlKind::DefPushButton) continue;
    if (c.widget->isEnabled() && c.widget->isVisibleTo(this)) OnCommand(c.tpl->id, Notify::Clicked);
    return;
  }
  OnCommand(IDOK, Notify::Clicked);
}

// ---- timers ----

bool CDialogBase::SetTimer(int id, int ms) {
  if (!m_bOpen || m_bTearingDown) return false;
  auto &timer = m_timers[id];
  if (!timer) timer = std::make_unique<CPlatformTimer>();
  timer->Start(ms, [this, id] {
    if (m_bOpen && !m_bTearingDown) Dispatch([this, id] { OnTimer(id); });
  });
  return true;
}

void CDialogBase::KillTimer(int id) {
  auto it = m_timers.find(id);
  if (it != m_timers.end()) it->second->Stop();  // never erased: it may be running its handler
}

bool CDialogBase::IsTimerRunning(int id) const {
  auto it = m_timers.find(id);
  return it != m_timers.end() && it->second->IsActive();
}

// ---- control access ----

CDialogBase::Control *CDialogBase::Find(int id) {
  for (auto &c : m_controls)
    if (c.tpl->id == id && c.widget) return &c;
  return nullptr;
}

const CDialogBase::Control *CDialogBase::Find(int id) const {
  for (const auto &c : m_controls)
    if (c.tpl->id == id && c.widget) return &c;
  return nullptr;
}

QWidget *CDialogBase::GetDlgItem(int id) const {
  const Control *c = Find(id);
  return c ? c->widget.data() : nullptr;
}

QAbstractButton *CDialogBase::Button(int id) const { return qobject_cast<QAbstractButton *>(GetDlgItem(id)); }
QPushButton *CDialogBase::PushButton(int id) const { return qobject_cast<QPushButton *>(GetDlgItem(id)); }
QLineEdit *CDialogBase::Edit(int id) const { return qobject_cast<QLineEdit *>(GetDlgItem(id)); }
QPlainTextEdit *CDialogBase::MultiEdit(int id) const { return qobject_cast<QPlainTextEdit *>(GetDlgItem(id)); }
QComboBox *CDialogBase::Combo(int id) const { return qobject_cast<QComboBox *>(GetDlgItem(id)); }
QAbstractSlider *CDialogBase::Slider(int id) const { return qobject_cast<QAbstractSlider *>(GetDlgItem(id)); }
QLabel *CDialogBase::Label(int id) const { return qobject_cast<QLabel *>(GetDlgItem(id)); }
QCalendarWidget *CDialogBase::Calendar(int id) const { return qobject_cast<QCalendarWidget *>(GetDlgItem(id)); }

void CDialogBase::SetDlgItemText(int id, const QString &text) {
  if (QWidget *w = GetDlgItem(id)) {
    ++m_nSilent;
    SetWidgetText(w, text);
    --m_nSilent;
  }
}

QString CDialogBase::GetDlgItemText(int id) const {
  const QWidget *w = GetDlgItem(id);
  return w ? WidgetText(w) : QString();
}

void CDialogBase::SetDlgItemInt(int id, int value) { SetDlgItemText(id, QString::number(value)); }

int CDialogBase::GetDlgItemInt(int id, bool *ok) const {
  bool parsed = false;
  const int v = GetDlgItemText(id).trimmed().toInt(&parsed);
  if (ok) *ok = parsed;
  return parsed ? v : 0;
}

void CDialogBase::SetWindowText(const QString &title) { setWindowTitle(title); }

QString CDialogBase::GetWindowText() const { return windowTitle(); }

void CDialogBase::CheckDlgButton(int id, bool checked) {
  if (auto *b = Button(id)) {
    ++m_nSilent;
    b->setCheckable(true);
    b->setChecked(checked);
    --m_nSilent;
  }
}

bool CDialogBase::IsDlgButtonChecked(int id) const {
  const auto *b = Button(id);
  return b && b->isChecked();
}

void CDialogBase::CheckRadioButton(int firstId, int lastId, int checkId) {
  for (auto &c : m_controls) {
    const int id = c.tpl->id;
    if (id < firstId || id > lastId) continue;
    CheckDlgButton(id, id == checkId);
  }
}

void CDialogBase::ShowItem(int id, bool show) {
  if (QWidget *w = GetDlgItem(id)) w->setVisible(show);
}

void CDialogBase::EnableItem(int id, bool enable) {
  if (QWidget *w = GetDlgItem(id)) w->setEnabled(enable);
}

bool CDialogBase::IsItemVisible(int id) const {
  const QWidget *w = GetDlgItem(id);
  return w && w->isVisibleTo(this);
}

bool CDialogBase::IsItemEnabled(int id) const {
  const QWidget *w = GetDlgItem(id);
  return w && w->isEnabled();
}

void CDialogBase::MoveItem(int id, int x, int y, int cx, int cy) {
  if (QWidget *w = GetDlgItem(id)) w->setGeometry(x, y, cx, cy);
}

QRect CDialogBase::ItemRect(int id) const {
  const QWidget *w = GetDlgItem(id);
  return w ? w->geometry() : QRect();
}

void CDialogBase::SetFocusItem(int id) {
  if (QWidget *w = GetDlgItem(id)) {
    // The windows give the focus to any control, labels included (to take it off a button).
    if (w->focusPolicy() == Qt::NoFocus) w->setFocusPolicy(Qt::ClickFocus);
    w->setFocus(Qt::OtherFocusReason);
  }
}

void CDialogBase::SetItemFont(int id, const QFont &font) {
  if (QWidget *w = GetDlgItem(id)) w->setFont(font);
}

void CDialogBase::SetItemPixmap(int id, const QPixmap &pixmap, bool resizeToPixmap) {
  QWidget *w = GetDlgItem(id);
  if (auto *l = qobject_cast<QLabel *>(w)) {
    l->setPixmap(pixmap);
  } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
    b->setIcon(QIcon(pixmap));
    b->setIconSize(pixmap.size());
  }
  if (w && resizeToPixmap) w->resize(pixmap.size());
}

void CDialogBase::SetItemIcon(int id, const QPixmap &pixmap, int cx, int cy) {
  if (auto *b = Button(id)) {
    b->setIcon(QIcon(pixmap));
    b->setIconSize(QSize(cx, cy));
  }
}

void CDialogBase::AddToolTip(int id, const QString &text, int showMs) {
  if (QWidget *w = GetDlgItem(id)) {
    w->setToolTip(PlatformText(text));
    w->setToolTipDuration(showMs);
  }
}

// ---- combo boxes ----

int CDialogBase::ComboAddString(int id, const QString &text) {
  auto *c = Combo(id);
  const Control *ctl = Find(id);
  if (!c || !ctl) return -1;
  ++m_nSilent;
  int index = c->count();
  if (ctl->tpl->style & kSort) index = SortedInsertIndex(ComboItems(c), text);
  const int current = c->currentIndex();
  c->insertItem(index, text);
  // Qt selects the first entry added to an empty box; a box must start without a choice,
  // so that nothing looks chosen that the operator did not choose.
  if (current < 0 && c->currentIndex() >= 0 && !c->isEditable()) c->setCurrentIndex(-1);
  --m_nSilent;
  return index;
}

void CDialogBase::ComboResetContent(int id) {
  if (auto *c = Combo(id)) {
    ++m_nSilent;
    c->clear();
    --m_nSilent;
  }
}

void CDialogBase::ComboSetCurSel(int id, int index) {
  if (auto *c = Combo(id)) {
    ++m_nSilent;
    c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
    --m_nSilent;
  }
}

int CDialogBase::ComboGetCurSel(int id) const {
  const auto *c = Combo(id);
  return c ? c->currentIndex() : -1;
}

int CDialogBase::ComboGetCount(int id) const {
  const auto *c = Combo(id);
  return c ? c->count() : -1;
}

QString CDialogBase::ComboGetText(int id, int index) const {
  const auto *c = Combo(id);
  return c && index >= 0 && index < c->count() ? c->itemText(index) : QString();
}

// ---- sliders ----

void CDialogBase::SliderSetRange(int id, int min, int max) {
  if (auto *s = Slider(id)) {
    ++m_nSilent;
    s->setRange(min, max);
    --m_nSilent;
  }
}

void CDialogBase::SliderSetPos(int id, int pos) {
  if (auto *s = Slider(id)) {
    ++m_nSilent;
    s->setValue(pos);
    --m_nSilent;
  }
}

int CDialogBase::SliderGetPos(int id) const {
  const auto *s = Slider(id);
  return s ? s->value() : 0;
}

void CDialogBase::SliderSetPageSize(int id, int page) {
  if (auto *s = Slider(id)) s->setPageStep(page);
}
