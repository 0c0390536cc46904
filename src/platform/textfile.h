// Whole-file text input and output in the Korean code page 949 with CR LF line ends, the
// form of the program's result files. Writes are atomic: a file is either replaced whole or
// left as it was, and every failure comes back as a plain-words error text. A new file gets
// 0666 less the umask, as any new file does; a replaced file keeps its mode (and, where the
// system allows, its owner and group), so that every account that could read a result
// still can.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <utility>
#include <vector>

// Outcome of a file operation: ok, or the reason it failed in words for the operator.
struct FileStatus {
  bool ok = true;
  QString error;

  explicit operator bool() const { return ok; }
  static FileStatus Success() { return {}; }
  static FileStatus Failure(const QString &why) { return {false, why}; }
};

// A reader's refusal in the program's usual words, followed, where the reader had one, by
// the reason on a line of its own ("\r\n" between them, as the message boxes take it).
QString RefusalWithReason(const QString &refusal, const QString &why);

// The largest file any reader takes. Result and setting files are a few kilobytes (an
// analysis file about 15 KB); anything near this is no file of ours, and reading it whole
// could exhaust memory.
constexpr qint64 kMaxResultFileBytes = 1024 * 1024;

// Reads the raw bytes of a regular file. Refuses, with the reason, anything else (a folder,
// a named pipe, a device), before it is opened, so that nothing can block the caller; and a
// file larger than kMaxResultFileBytes.
FileStatus ReadFileBytes(const QString &path, QByteArray *bytes);
// Refuses file content that is not text in CP949: content that begins with a UTF-8
// byte-order mark (which CP949 would read as two other characters), and content holding a
// byte that CP949 cannot decode, naming its line (counted from 1). "Cannot read "<path>": ..."
FileStatus CheckCp949Text(const QString &path, const QByteArray &bytes);
// The reasons every reader gives, in the same words, for content that no writer of ours
// makes: an empty file, and lines that end in CR alone or in CR CR LF (our writers end every
// line in CR LF). "Cannot read "<path>": " goes before each.
QString EmptyFileReason();
QString LoneCrReason();
// Refuses content that no reader takes for its bytes alone, in the words every reader
// shares: content that is not CP949 text (CheckCp949Text), empty content (EmptyFileReason),
// and content holding a CR that is followed by anything but LF (LoneCrReason). A CR at the
// very end is a line end cut in half, left to CheckLastLineEnded and the INI reader's cut
// line. Trailing empty lines, and lines that end in LF alone, pass.
FileStatus CheckTextFile(const QString &path, const QByteArray &bytes);
// Refuses text whose last line has no line end (LF, or CR LF): every line of our files ends
// with one, so such a file was cut short, and the value the line ends with may have lost
// digits ("8000\t85.000000" cut to "8000\t8"). Empty content is not refused here.
// "Cannot read "<path>": it was cut short: ..."
FileStatus CheckLastLineEnded(const QString &path, const QByteArray &bytes);
// Reads the file that a save is about to replace, for the lines of it that the save keeps.
// No file there: empty bytes and success. A file that ReadFileBytes or CheckCp949Text would
// refuse, or whose lines end in CR alone (LoneCrReason: its kept lines would make the result
// unreadable), is refused in the save's words, "Cannot write "<path>": the file already there
// cannot be replaced.", with the reason on a second line; a folder, pipe or device as
// CheckFileTarget says.
FileStatus ReadFileToReplace(const QString &path, QByteArray *bytes);

// Replaces `path` with `bytes` through a temporary file in the same folder, so that a full
// disk or a refused rename never leaves a half-written file behind. A symbolic link is
// written through, not replaced.
FileStatus WriteFileAtomic(const QString &path, const QByteArray &bytes);

// Whether a save may put a regular file at `path` (a symbolic link counts as what it
// names): fails with "Cannot write ...: a folder has that name" for a folder, and in the
// words of ReadFileToReplace for a named pipe, a device or a socket, which a save never
// replaces. Nothing there, or a regular file: success.
FileStatus CheckFileTarget(const QString &path);
// Writes several files as one result: each goes to a temporary file beside its target
// first, and only when all are written are the targets replaced. Every target is checked
// with CheckFileTarget before anything is written. Any failure leaves every
// target as it was (a replaced one is put back) and says which file could not be written.
FileStatus WriteFilesTogether(const std::vector<std::pair<QString, QByteArray>> &files);
// Success when the system can convert CP949; otherwise the refusal to read or write `path`.
FileStatus RequireCp949(const QString &path, bool writing);
// Splits CP949 file content into lines. Lines end at LF; a CR before the LF is dropped, so
// files with LF alone read the same. A last line without an end is kept (CheckLastLineEnded
// tells a reader that must not take it); nothing is added after a final line end.
QStringList DecodeTextLines(const QByteArray &bytes);

// Joins `lines` with a CR LF after each one and encodes them in CP949.
QByteArray EncodeTextLines(const QStringList &lines);

// Writes `lines`, each ended with CR LF, in CP949, atomically.
FileStatus WriteTextLines(const QString &path, const QStringList &lines);
