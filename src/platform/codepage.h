// Conversion between the program's strings and the Korean code page 949, in which the result
// and setting files are stored: files written on other clinic machines must load unchanged.
#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

// Bytes that are not valid CP949 decode to U+FFFD, one per bad byte.
QString FromCp949(const QByteArray &bytes);

// The offset of the first byte that CP949 cannot decode (a byte that starts no character, a
// lead byte whose trail byte is not one, a lead byte at the end), or -1 when every byte
// decodes (also when the system has no CP949 converter).
qsizetype FirstUndecodableCp949Byte(const QByteArray &bytes);

// Characters that CP949 cannot hold are written as '?', as the Windows conversion does with
// its default character. `lossy`, when given, is set to whether that happened.
QByteArray ToCp949(const QString &text, bool *lossy = nullptr);

// Whether this system can convert to and from CP949 (glibc iconv's gconv modules). Without
// it no result or setting file is read or written: reading the bytes as another code page
// or writing them as UTF-8 would change a client's data without a word.
bool Cp949Available();
// The message for a file operation refused for that reason.
QString Cp949MissingText();
// Test seam: the code page name asked of iconv; empty restores "CP949".
void SetCp949NameForTests(const QByteArray &name);

// The labels of the fields whose text CP949 cannot hold; those characters would be written
// as '?'. `fields` holds (label, text) pairs.
QStringList Cp949LossyFields(const QList<QPair<QString, QString>> &fields);
