// What the test windows say after their run or test stopped because no key of the client could
// reach it (the window minimised or hidden by the window manager, or another program holding
// the keyboard): it stopped as its STOP stops it. Raised by the program itself, once the
// program has the keys again and the window is back.
#pragma once

#include <QString>

#include "platform/message_box.h"

// The 6-band and 72-band threshold runs keep the answers given before, as STOP keeps them.
inline const QString kRunUnheardText = QStringLiteral(
    "The test window was minimised or hidden, or another program had the keyboard, during the automatic run, so "
    "the client's answers could not reach it: the run has stopped, as STOP stops it.\r\nThe answers given before "
    "are kept; the level being measured was not recorded. Please start the run again.");
// The automatic test, like its STOP, records nothing.
inline const QString kAutoTestUnheardText = QStringLiteral(
    "The test window was minimised or hidden, or another program had the keyboard, during the test, so the "
    "client's answers could not reach it: the test has stopped, as STOP stops it, and no result was "
    "recorded.\r\nPlease start the test again.");
inline const QString kUnheardCaption = QStringLiteral("Test stopped");

inline void TellUnheardStop(QWidget *owner, const QString &text) {
  PlatformAlertBox(owner, text, kUnheardCaption, MbIcon::Warning);
}
