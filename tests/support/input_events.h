// Key and mouse input delivered to a widget as the window system would deliver it.
#pragma once

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPoint>
#include <QWidget>

inline void SendKey(QWidget *to, QEvent::Type type, int key) {
  QKeyEvent e(type, key, Qt::NoModifier);
  QApplication::sendEvent(to, &e);
}
// A key event as a window system sends it: with its timestamp in ms (never 0), by which the
// windows tell a held key's repeats from fresh presses, and with the text of Enter or Space.
inline void SendKeyAt(QWidget *to, QEvent::Type type, int key, quint64 timestampMs) {
  const QString text = key == Qt::Key_Return  ? QStringLiteral("\r")
                       : key == Qt::Key_Space ? QStringLiteral(" ")
                                              : QString();
  QKeyEvent e(type, key, Qt::NoModifier, text);
  e.setTimestamp(timestampMs);
  QApplication::sendEvent(to, &e);
}
// Makes `window` the active window, so that a control given the focus holds the keyboard
// focus; true when it is active.
inline bool ActivateWindow(QWidget *window) {
  // A window opened again is activated by the focus keeper's own step after its show.
  for (int round = 0; round < 3 && !window->isActiveWindow(); ++round) {
    window->activateWindow();
    QCoreApplication::processEvents();
  }
  return window->isActiveWindow();
}
// The widget of `window` that has the keyboard focus, else the window: where a key goes.
inline QWidget *KeyTarget(QWidget *window) {
  QWidget *f = QApplication::focusWidget();
  return f && f->window() == window ? f : window;
}
// A left-button press and release at `pos` in `to`'s coordinates.
inline void MouseClick(QWidget *to, QPoint pos) {
  const QPointF local(pos), global(to->mapToGlobal(pos));
  QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(to, &press);
  QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(to, &release);
}
