// Acting on a box or dialog that runs its own modal loop: the test arranges what to do before
// the call that opens it.
#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <functional>

// Runs `fn` on the first visible top-level widget of type T once its own loop is running.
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
