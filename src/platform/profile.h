// INI profile files with the rules of the Windows private-profile functions that the stored
// result and setting files were written under:
// - section and key names match regardless of case and of blanks around them (blanks inside
//   a name count); the first of duplicate sections or keys is the one read and written;
// - a value is the text after the first '=', blanks around it trimmed; a value wholly
//   enclosed in a matching pair of double or single quotes loses them;
// - lines whose first non-blank character is ';' are comments; lines that are neither a
//   section header nor hold '=' are kept but hold no key;
// - writing a key updates its line in place (as "key=value") and keeps every other line;
//   a new key goes after the last non-blank line of its section, a new section at the end;
// - text is CP949 without a byte-order mark and lines end in CR LF.
// Our writers end every line, the last one too. A last line without its end (LF, with or
// without the CR before it) is therefore a file cut short: the value on it may have lost its
// tail ("OCTAVE=43" cut to "OCTAVE=4"), so reading takes its key as missing. Writing still
// finds it, so a save over such a file updates that line in place.
// A file is parsed once by Load() and written once by Save(), atomically.
#pragma once

#include <QString>
#include <vector>

#include "platform/textfile.h"

class IniProfile {
 public:
  IniProfile() = default;

  // Reads and parses the file at `path` that Save() is to replace, keeping its lines. A file
  // that does not exist gives an empty profile and success; one that cannot be taken (see
  // ReadFileToReplace) gives an empty profile and the save's refusal.
  FileStatus Load(const QString &path);
  // Parses CP949 file content (for tests and in-memory use); the path is left unchanged.
  void Parse(const QByteArray &bytes);

  const QString &path() const { return path_; }
  void setPath(const QString &path) { path_ = path; }

  // The value, or `def` when the section or key is missing or stands on a cut last line.
  QString GetString(const QString &section, const QString &key, const QString &def = QString()) const;
  // Whether the file holds the key (an empty value counts as held; one on a cut last line
  // does not).
  bool HasKey(const QString &section, const QString &key) const;
  // Whether the file's last line lacks its line end.
  bool LastLineCut() const { return !lines_.empty() && lines_.back().cut; }
  // Whether `key` of `section` is what the cut last line holds: the key reading takes as
  // missing for that reason.
  bool KeyCut(const QString &section, const QString &key) const;

  void SetString(const QString &section, const QString &key, const QString &value);

  // Writes the whole file to path() (CP949, CR LF, atomically).
  FileStatus Save() const;
  // The bytes Save() would write.
  QByteArray Serialize() const;

 private:
  enum class Kind { Other, Section, Key };
  struct Line {
    Kind kind = Kind::Other;
    QString text;     // the line as it stands in the file, without its end
    QString name;     // section name or key name, trimmed
    QString value;    // key value, trimmed and unquoted
    bool cut = false; // the file's last line, without its line end
  };
  // Index of the first header line of `section`, or -1.
  int FindSection(const QString &section) const;
  // Index one past the last line of the section whose header is at `header`.
  int SectionEnd(int header) const;
  // Index of the first line of key `key` in the section at `header`, or -1.
  int FindKey(int header, const QString &key) const;
  // The line of `key` in `section` (the first), or null; reading skips it when it is cut.
  const Line *FindKeyLine(const QString &section, const QString &key) const;
  static Line ParseLine(const QString &text);

  QString path_;
  std::vector<Line> lines_;
};

// Reads a number as GetPrivateProfileInt does: blanks skipped, an optional sign, the digits
// up to the first other character; 0 without digits; beyond the int range it saturates.
int ParseProfileInt(const QString &text);
// Whether `text` is wholly a decimal integer within the int range: blanks around it, an
// optional sign and at least one digit, nothing else. A value our writers wrote always is;
// anything else would read as a number the file never held.
bool ParseWholeProfileInt(const QString &text, int *value);
