// File helpers shared by the tests of the result files: test data paths, raw reads and
// writes, and a golden-file comparison that names the first differing line.
#pragma once

#include <QByteArray>
#include <QString>

QString DataPath(const char *name);
QByteArray ReadAll(const QString &path);
// Writes bytes as they stand; fails the running test when the file cannot be written.
void WriteRaw(const QString &path, const QByteArray &bytes);
// Compares a written file with its golden copy in the test data; on a difference, reports
// the first differing line and the whole written file.
void ExpectSameAsGolden(const QString &written, const char *golden);
