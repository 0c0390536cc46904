// What the automatic threshold runs of the 6-band and the 72-band windows tell the operator
// when a run ends early. Worded as the automatic test words its write failure, except that
// a run keeps the answers given before: only the level being climbed goes back.
#pragma once

#include <QString>

#include "audiometry/threshold_run.h"
#include "platform/message_box.h"
#include "shared/globals.h"

// A failed write latches and nothing more reaches the audiometer.
inline const QString kAhlWriteFailedText = QStringLiteral(
    "The tone could not be sent to the audiometer, so the test has stopped and the level being measured was not "
    "recorded.\r\nPlease check the connection, connect again and restart the test.");
// Damaged replies in the 6-band window: its link watch takes Enter away while they last, so
// its run ends at the watch's tick.
inline const QString kAhlLinkErrorText = QStringLiteral(
    "Answers cannot be taken while the audiometer's replies arrive damaged, so the test has stopped and the level "
    "being measured was not recorded.\r\nPlease check the connection and restart the test.");
inline const QString kAhlErrorCaption = QStringLiteral("Error Occurred");

inline const QString &AhlFailureText(RunFailure failure) {
  return failure == RunFailure::WriteFailed ? kAhlWriteFailedText : kAhlLinkErrorText;
}

// Tells the operator why a run ended early. A failed write marks the loss as told first: the
// watchdog may give the device up while the box is open, and adds no message of its own.
inline void TellRunFailure(QWidget *owner, RunFailure failure) {
  if (failure == RunFailure::WriteFailed) g_bWriteFailureTold = 1;
  PlatformAlertBox(owner, AhlFailureText(failure), kAhlErrorCaption, MbIcon::Error);
}
