// File helpers shared by the tests of the result files: test data paths, raw reads and
// writes, and a golden-file comparison that names the first differing line.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

QString DataPath(const char *name);
QByteArray ReadAll(const QString &path);
// Writes bytes as they stand; fails the running test when the file cannot be written.
void WriteRaw(const QString &path, const QByteArray &bytes);
// A file cut short as a full disk or a broken copy leaves it: the first `percent` % of its
// bytes, taken back to the end of the last whole line, so that no value is cut in half.
QByteArray CutToPercent(const QByteArray &bytes, int percent);
// The first `lines` lines of `bytes`, each with its line end.
QByteArray FirstLines(const QByteArray &bytes, int lines);
// Compares a written file with its golden copy in the test data; on a difference, reports
// the first differing line and the whole written file.
void ExpectSameAsGolden(const QString &written, const char *golden);

// Runs `body` in a child process that has given up root for the account "nobody" (uid and
// gid 65534, no other groups) and returns what it returned, or "<could not give up root>".
// Root reads a file whatever its mode says; this is how a test meets "Permission denied".
QString AsNobody(const std::function<QString()> &body);
