/*
 * Parses INI text into lines that keep their text as read next to a parsed kind, name and value,
 * so a save writes every untouched line back as it was. Lookups walk that list: FindSection finds
 * a header, SectionEnd bounds the section and FindKey searches inside it, while the getters pass
 * over a key on the cut last line. SetString replaces or inserts a parsed line, and Serialize
 * joins the stored texts for Save.
 */
#include "platform/profile.h"

#include <QStringList>

#include <climits>

namespace {

bool IsBlank(QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); }

QString TrimBlanks(const QString &s) {
  qsizetype b = 0;
  qsizetype e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.mid(b, e - b);
}

// Takes off one pair only, and only when the first and last characters are the same quote; a lone
// quote character (size 1) is kept.
QString Unquote(const QString &v) {
  if (v.size() >= 2) {
    const QChar q = v.front();
    if ((q == QLatin1Char('"') || q == QLatin1Char('\'')) && v.back() == q) return v.mid(1, v.size() - 2);
  }
  return v;
}

// A line break inside a value would split it into lines that read back as other keys.
QString OneLine(QString s) {
  s.replace(QLatin1Char('\r'), QLatin1Char(' '));
  s.replace(QLatin1Char('\n'), QLatin1Char(' '));
  return s;
}

// A value that reading would change (blanks at its ends, or wholly in quotes) is written
// inside one more pair of double quotes, which reading takes off again: a client's name
// comes back as it was typed.
QString StoredValue(const QString &value) {
  const QString v = OneLine(value);
  // " Kim" trims to "Kim", which differs, so it is stored with one more pair of double quotes and
  // reads back with its blank; 'x' unquotes to x, so it gets double quotes too.
  return Unquote(TrimBlanks(v)) == v ? v : QLatin1Char('"') + v + QLatin1Char('"');
}

}  // namespace

int ParseProfileInt(const QString &text) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && IsBlank(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) {
    negative = text[i] == QLatin1Char('-');
    ++i;
  }
  long long value = 0;
  for (; i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
    value = value * 10 + (text[i].unicode() - '0');
    // Clamping at INT_MAX + 1 while digits come keeps a long digit run from overflowing long long,
    // and that bound still lets -2147483648 come out exact after negation; "99999999999" reads as
    // INT_MAX.
    if (value > static_cast<long long>(INT_MAX) + 1) value = static_cast<long long>(INT_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT_MAX) return INT_MAX;
  if (value < INT_MIN) return INT_MIN;
  return static_cast<int>(value);
}

bool ParseWholeProfileInt(const QString &text, int *value) {
  const QString t = TrimBlanks(text);
  // An empty text or a bare sign leaves i at the end and is refused, so at least one digit is
  // needed.
  qsizetype i = t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')) ? 1 : 0;
  if (i == t.size()) return false;
  long long v = 0;
  for (; i < t.size(); ++i) {
    const char16_t c = t[i].unicode();
    if (c < u'0' || c > u'9') return false;
    v = v * 10 + (c - u'0');
    // Refuses a digit run as soon as it passes INT_MAX + 1, so "-2147483648" still reaches the
    // range test while longer runs never overflow.
    if (v > static_cast<long long>(INT_MAX) + 1) return false;
  }
  if (t.startsWith(QLatin1Char('-'))) v = -v;
  if (v > INT_MAX || v < INT_MIN) return false;
  *value = static_cast<int>(v);
  return true;
}

IniProfile::Line IniProfile::ParseLine(const QString &text) {
  Line line;
  line.text = text;
  const QString t = TrimBlanks(text);
  if (t.startsWith(QLatin1Char('['))) {
    line.kind = Kind::Section;
    qsizetype close = t.indexOf(QLatin1Char(']'));
    // A header without ']' takes the rest of the line as its name; any text after ']' is ignored.
    line.name = TrimBlanks(t.mid(1, close < 0 ? -1 : close - 1));
    return line;
  }
  if (t.startsWith(QLatin1Char(';'))) return line;
  // Splits at the first '=', so a value may itself hold '='.
  const qsizetype eq = t.indexOf(QLatin1Char('='));
  if (eq < 0) return line;
  line.kind = Kind::Key;
  line.name = TrimBlanks(t.left(eq));
  line.value = Unquote(TrimBlanks(t.mid(eq + 1)));
  return line;
}

FileStatus IniProfile::Load(const QString &path) {
  path_ = path;
  lines_.clear();
  if (FileStatus st = RequireCp949(path, true); !st) return st;
  QByteArray bytes;
  if (FileStatus st = ReadFileToReplace(path, &bytes); !st) return st;
  Parse(bytes);
  return FileStatus::Success();
}

void IniProfile::Parse(const QByteArray &bytes) {
  lines_.clear();
  for (const QString &text : DecodeTextLines(bytes)) lines_.push_back(ParseLine(text));
  // A lone CR at the end is half a line end: cut too.
  if (!lines_.empty() && !bytes.endsWith('\n')) lines_.back().cut = true;
}

int IniProfile::FindSection(const QString &section) const {
  // Names in lines_ are stored trimmed: trim the one looked for once, not at every line.
  const QString name = TrimBlanks(section);
  for (size_t i = 0; i < lines_.size(); ++i)
    if (lines_[i].kind == Kind::Section && lines_[i].name.compare(name, Qt::CaseInsensitive) == 0)
      return static_cast<int>(i);
  return -1;
}

int IniProfile::SectionEnd(int header) const {
  size_t i = static_cast<size_t>(header) + 1;
  while (i < lines_.size() && lines_[i].kind != Kind::Section) ++i;
  return static_cast<int>(i);
}

int IniProfile::FindKey(int header, const QString &key) const {
  const int end = SectionEnd(header);
  const QString name = TrimBlanks(key);
  for (int i = header + 1; i < end; ++i) {
    const Line &l = lines_[static_cast<size_t>(i)];
    if (l.kind == Kind::Key && l.name.compare(name, Qt::CaseInsensitive) == 0) return i;
  }
  return -1;
}


const IniProfile::Line *IniProfile::FindKeyLine(const QString &section, const QString &key) const {
  const int header = FindSection(section);
  const int k = header < 0 ? -1 : FindKey(header, key);
  return k < 0 ? nullptr : &lines_[static_cast<size_t>(k)];
}

QString IniProfile::GetString(const QString &section, const QString &key, const QString &def) const {
  const Line *line = FindKeyLine(section, key);
  return line && !line->cut ? line->value : def;
}

bool IniProfile::HasKey(const QString &section, const QString &key) const {
  const Line *line = FindKeyLine(section, key);
  return line && !line->cut;
}

bool IniProfile::KeyCut(const QString &section, const QString &key) const {
  const Line *line = FindKeyLine(section, key);
  return line && line->cut;
}

void IniProfile::SetString(const QString &section, const QString &key, const QString &value) {
  const QString keyName = TrimBlanks(OneLine(key));
  // Builds the line as text and parses it back, so its name and value fields match what Serialize
  // writes and a later Load would read.
  const Line keyLine = ParseLine(keyName + QLatin1Char('=') + StoredValue(value));
  int header = FindSection(section);
  if (header < 0) {
    lines_.push_back(ParseLine(QLatin1Char('[') + TrimBlanks(OneLine(section)) + QLatin1Char(']')));
    lines_.push_back(keyLine);
    return;
  }
  // Only the first matching key is replaced; later duplicates stay as they are.
  const int k = FindKey(header, key);
  if (k >= 0) {
    lines_[static_cast<size_t>(k)] = keyLine;
    return;
  }
  // After the section's last non-blank line, so blank lines before the next section stay
  // between the sections.
  int at = SectionEnd(header);
  while (at - 1 > header && TrimBlanks(lines_[static_cast<size_t>(at - 1)].text).isEmpty()) --at;
  // With lines [A], x=1, a blank line, [B], SectionEnd gives 3, the loop steps back over the blank
  // line to 2, and the new key lands between x=1 and the blank line.
  lines_.insert(lines_.begin() + at, keyLine);
}

QByteArray IniProfile::Serialize() const {
  QStringList texts;
  texts.reserve(static_cast<qsizetype>(lines_.size()));
  // Only each line's stored text is written, so comments and lines holding no key come back as
  // they were read.
  for (const Line &l : lines_) texts.append(l.text);
  return EncodeTextLines(texts);
}

FileStatus IniProfile::Save() const {
  // A profile filled by Parse alone has no path until setPath is called, and is refused here.
  if (path_.isEmpty()) return FileStatus::Failure(QStringLiteral("No file name was given."));
  if (FileStatus st = RequireCp949(path_, true); !st) return st;
  return WriteFileAtomic(path_, Serialize());
}
