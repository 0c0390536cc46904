// File helpers shared by the tests of the result files: test data paths, raw reads and
// writes, and a golden-file comparison that names the first differing line.
#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

QString DataPath(const char *name);
QByteArray ReadAll(const QString &path);
// Writes bytes as they stand; fails the running test when the file cannot be written.
void WriteRaw(const QString &path, const QByteArray &bytes);
// A file cut short as a full disk or a broken copy leaves it: the first `percent` % of its
// bytes, taken back to the end of the last whole line, so that no value is cut in half.
QByteArray CutToPercent(const QByteArray &bytes, int percent);
// The first `lines` lines of `bytes`, each with its line end.
QByteArray FirstLines(const QByteArray &bytes, int lines);
// `bytes` up to and including the first `cut` that follows `after`: a file that ends inside a
// line, as a copy broken off in the middle of a value leaves it.
QByteArray CutAfter(const QByteArray &bytes, const QByteArray &after, const QByteArray &cut);
// Compares a written file with its golden copy in the test data; on a difference, reports
// the first differing line and the whole written file.
void ExpectSameAsGolden(const QString &written, const char *golden);

// Runs `body` on the calling thread with the file-system identity of the account "nobody"
// (uid and gid 65534, no other groups), then takes root's back; returns what `body`
// returned, or "<could not give up root>".
// Root reads a file whatever its mode says; this is how a test meets "Permission denied".
QString AsNobody(const std::function<QString()> &body);

// Frees a reader that waits on the named pipe `path`, after a deadline that a loaded machine
// meets: a writer comes and goes, the reader sees an empty file, and the test fails when this
// ends instead of hanging. A reader that never opens the pipe is never disturbed.
class PipeDeadline {
 public:
  explicit PipeDeadline(const QString &path, int seconds = 60);
  ~PipeDeadline();
  PipeDeadline(const PipeDeadline &) = delete;
  PipeDeadline &operator=(const PipeDeadline &) = delete;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// A file that every reader must refuse for its bytes alone, and words its reason must hold.
struct ForeignFile {
  QString what;  // for the trace
  QString path;
  QString reason;
  std::shared_ptr<PipeDeadline> deadline;  // of the named pipe: keep it while reading
};
// Made in `dir` from `sample`, the bytes of one of our files (CP949, CR LF) whose first
// Korean text stands on line `koreanLine`: the sample converted to UTF-8, as an editor
// would save it; the sample behind a UTF-8 byte-order mark; the sample with a byte CP949
// cannot decode at the end of its line 4; a named pipe (which must not block the reader)
// under a name of that kind (`ext`, "dgs", "txt", "ini").
std::vector<ForeignFile> MakeForeignFiles(const QString &dir, const QByteArray &sample, int koreanLine,
                                          const QString &ext);

// Files whose bytes are those of a file of ours with other line ends, made in `dir` from
// `sample` (one of our files, CP949, CR LF, which the reader under test takes): its lines
// ended in CR alone and in CR CR LF, and an empty file, which every reader refuses with the
// same reason line (`refusal`: "Cannot read "<path>": " and the shared reason); and as
// controls, which every reader takes (`refusal` empty), the sample itself, the sample with
// empty lines after its last and the sample with LF line ends.
struct LineEndFile {
  QString what;  // for the trace
  QString path;
  QString refusal;
};
std::vector<LineEndFile> MakeLineEndFiles(const QString &dir, const QByteArray &sample, const QString &ext);
