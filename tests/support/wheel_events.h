// Turns of the mouse wheel delivered as the window system delivers them: to the window under
// the pointer, which hands the turn to the control there (giving the focus to a control that
// takes it by wheel) and, while unhandled, on to its parents.
#pragma once

#include "support/input_events.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QPoint>
#include <QSpontaneKeyEvent>
#include <QStringList>
#include <QWheelEvent>
#include <QWidget>
#include <QWindow>

// `notches` turns over the middle of `over`: positive away from the operator (up), negative
// towards (down), one event per notch.
inline void WheelOver(QWidget *over, int notches) {
  QWidget *window = over->window();
  QWindow *handle = window->windowHandle();
  if (!handle) return;
  const QPointF at(over->mapTo(window, over->rect().center()));
  for (int i = 0; i < (notches < 0 ? -notches : notches); ++i) {
    QWheelEvent e(at, window->mapToGlobal(at), QPoint(), QPoint(0, notches < 0 ? -120 : 120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&e);
    QApplication::sendEvent(handle, &e);
  }
}

// Every list of `window`, its entries and its choice: what a stray wheel could change.
inline QStringList ListStates(const QWidget *window) {
  QStringList out;
  for (const QComboBox *c : window->findChildren<QComboBox *>()) {
    QStringList items;
    for (int i = 0; i < c->count(); ++i) items << c->itemText(i);
    out << QString::number(c->currentIndex()) + QLatin1Char(':') + items.join(QLatin1Char('|'));
  }
  return out;
}
