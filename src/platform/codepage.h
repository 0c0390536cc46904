// Conversion between the program's strings and the Korean code page 949, in which the result
// and setting files are stored so that files of the older Windows program load unchanged.
#pragma once

#include <QByteArray>
#include <QString>

// Bytes that are not valid CP949 decode to U+FFFD, one per bad byte.
QString FromCp949(const QByteArray &bytes);

// Characters that CP949 cannot hold are written as '?', as the Windows conversion does with
// its default character. `lossy`, when given, is set to whether that happened.
QByteArray ToCp949(const QString &text, bool *lossy = nullptr);
