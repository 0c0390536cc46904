// What the test windows say after their run or test stopped because the client's Enter could
// not reach it (client_keys_watch.h): it stopped as its STOP stops it. Raised by the program
// itself, once the client's Enter would reach the test again and the window is back.
#pragma once

#include <QString>

#include "audiometry/client_keys_watch.h"
#include "platform/message_box.h"

// Words true for every cause: a box, a list, a menu or a text field of the program, another
// program or the desktop (a window being moved), the window off the screen.
// The 6-band and 72-band threshold runs keep the answers given before, as STOP keeps them.
inline const QString kRunUnheardText = QStringLiteral(
    "The client's Enter could not reach the automatic run for more than half a second: the keyboard was in a box, "
    "a list, a menu or a text field, or with another program or the desktop, or the test window was off the "
    "screen. The run has stopped, as STOP stops it.\r\nThe answers given before are kept; the level being measured "
    "was not recorded. Please start the run again.");
// The automatic test, like its STOP, records nothing.
inline const QString kAutoTestUnheardText = QStringLiteral(
    "The client's Enter could not reach the test for more than half a second: the keyboard was in a box, a list, a "
    "menu or a text field, or with another program or the desktop, or the test window was off the screen. The test "
    "has stopped, as STOP stops it, and no result was recorded.\r\nPlease start the test again.");
inline const QString kUnheardCaption = QStringLiteral("Test stopped");

inline void TellUnheardStop(QWidget *owner, const QString &text) {
  PlatformAlertBox(owner, text, kUnheardCaption, MbIcon::Warning);
}
