/*
 * Writes and reads the six-frequency measurement text and the analysis file saved beside it, and
 * records which levels a more tolerant reader can use. MeasurementFileLines builds the header, a
 * "Left Ear" block, a "Right Ear" block and trailing blank lines. WriteMeasurementResult checks
 * both targets before writing them together. ReadMeasurementFile checks the bytes and then hands
 * the decoded lines to ParseMeasurementLines, which walks a Header, Left, Right state machine.
 * HeldLevels collects rows per ear and column, and its Notes name the rows it cannot use.
 */
#include "results/measurement_file.h"

#include <QFileInfo>

#include <cmath>

namespace {

enum class ReadState { Header, Left, Right };

// The integer part of a decimal number at the start of `text` (blanks, sign, digits, an
// optional fraction), which is the number converted and truncated toward zero. False when
// the text starts with no digit at all.
bool ParseTruncated(const QString &text, long long *value) {
  qsizetype i = 0;
  const qsizetype n = text.size();
  while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
  bool negative = false;
  if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) negative = text[i++] == QLatin1Char('-');
  bool digits = false;
  long long v = 0;
  for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i) {
    digits = true;
    // Digits stop accumulating once v reaches 1e9, so a long run cannot overflow: "12345678901"
    // yields 1234567890.
    if (v < 1000000000LL) v = v * 10 + (text[i].unicode() - '0');
  }
  // A fraction counts as a number only when a digit follows the point: ".5" gives 0 and true,
  // while "." or "-" alone gives false.
  if (i < n && text[i] == QLatin1Char('.')) {
    ++i;
    if (i < n && text[i].unicode() >= '0' && text[i].unicode() <= '9') digits = true;
  }
  *value = negative ? -v : v;
  return digits;
}

// The value of a header line: after the colon, without the one blank that follows it, up
// to the tab that ends it.
QString HeaderValue(const QString &line, qsizetype colon) {
  QString v = line.mid(colon + 1);
  // Only one blank is dropped, so "Name :  x" keeps the value " x".
  if (v.startsWith(QLatin1Char(' '))) v.remove(0, 1);
  // A value with no tab runs to the end of the line.
  const qsizetype tab = v.indexOf(QLatin1Char('\t'));
  return tab < 0 ? v : v.left(tab);
}

// The refusal in its usual words, and the reason, where there is one, on a line of its own.
MeasurementReadResult NotSupported(const QString &why = QString()) {
  return {MeasurementReadStatus::NotSupported, RefusalWithReason(kNotSupportedMessage, why)};
}

// An identity value as its header line holds it: on that one line, and whole up to the tab
// that ends it, so line breaks and tabs become blanks.
QString HeaderText(QString value) {
  // Each CR, LF or tab becomes one blank, so "a\tb" is written as "a b" and the value still ends
  // at the line's own tab.
  for (const char c : {'\r', '\n', '\t'}) value.replace(QLatin1Char(c), QLatin1Char(' '));
  return value;
}

bool StripSuffix(QString *path, const QString &ext) {
  const QString dotted = QLatin1Char('.') + ext;
  if (!path->endsWith(dotted, Qt::CaseInsensitive)) return false;
  const QString stem = path->left(path->size() - dotted.size());
  // A path that is only the suffix, such as ".txt" or "dir/.txt", keeps it, since the stem would
  // be an empty file name.
  if (stem.isEmpty() || stem.endsWith(QLatin1Char('/'))) return false;
  *path = stem;
  return true;
}

}  // namespace

MeasurementData CurrentMeasurementData(const SixBandLevels &levels, int elapsedSeconds) {
  MeasurementData d;
  d.id = g_strClientId;
  d.name = g_strClientName;
  d.age = g_strClientAge;
  d.birth = g_strBirthDate;
  d.gender = g_strClientSex;
  d.date = g_strTestDateTime;
  d.type = g_strTransducerTag;
  d.elapsedSeconds = elapsedSeconds;
  d.levels = levels;
  return d;
}

QStringList MeasurementFileLines(const MeasurementData &data) {
  QStringList lines;
  // Every header line ends in a tab, which HeaderValue uses to find where the value stops.
  const auto field = [](const char *key, const QString &value) {
    return QLatin1String(key) + HeaderText(value) + QLatin1Char('\t');
  };
  lines << field("ID : ", data.id) << field("Name : ", data.name) << field("Birth : ", data.birth)
        << field("Gender : ", data.gender) << field("Date : ", data.date) << field("Type : ", data.type)
        // asprintf formats %d without grouping or locale, so the file never changes with it.
        << QString::asprintf("ElapsedTime : %03d\t", data.elapsedSeconds) << QString();
  const char *const earNames[2] = {"Left Ear", "Right Ear"};
  for (int ear = 0; ear < 2; ++ear) {
    lines << QLatin1String(earNames[ear]);
    // A level of 5 is written as "05.000000"; the reader truncates the fraction back to 5.
    for (int f = 0; f < kSemiBands; ++f)
      lines << QString::asprintf("%d\t%02d.000000", kSemiFreqHz[static_cast<size_t>(f)],
                                 static_cast<int>(data.levels[static_cast<size_t>(SemiLevelIndex(ear, f))]));
    lines << QString();
  }
  // 8 header lines, then 8 lines per ear (heading, six rows, blank), then these 3 blanks make the
  // 27 lines.
  lines << QString() << QString() << QString();
  return lines;
}

FileStatus WriteMeasurementFile(const QString &path, const MeasurementData &data) {
  return WriteTextLines(path, MeasurementFileLines(data));
}

bool IsMeasurementHeaderLine(const QString &line) {
  static const QStringList kHeaderKeys = {QStringLiteral("ID "),    QStringLiteral("Name "), QStringLiteral("Age "),
                                          QStringLiteral("Birth "), QStringLiteral("Gender "),
                                          QStringLiteral("Date "),  QStringLiteral("Type "),
                                          QStringLiteral("ElapsedTime ")};
  // The key is everything before the first colon, blank included, so "ID : x" matches while "ID:
  // x" does not.
  const qsizetype colon = line.indexOf(QLatin1Char(':'));
  return colon >= 0 && kHeaderKeys.contains(line.left(colon));
}

MeasurementReadResult ParseMeasurementLines(const QStringList &lines, MeasurementData *data) {
  MeasurementData d;
  // The levels start at 0 rather than untested, but an accepted file has set all twelve, because
  // every slot must be seen.
  d.levels.fill(0);
  bool seen[2][kSemiBands] = {};
  // Right rows are counted with repeats, so the right block must hold exactly six rows; left
  // repeats are allowed and the later one wins.
  int rightRows = 0;
  ReadState state = ReadState::Header;

  for (const QString &line : lines) {
    // A header value that happens to hold "Left Ear" (a name, say) must not start the
    // levels: the file would then be refused on reading back.
    bool headerField = false;
    if (state == ReadState::Header) {
      const qsizetype colon = line.indexOf(QLatin1Char(':'));
      const QString key = colon < 0 ? QString() : line.left(colon);
      QString *field = nullptr;
      if (key == QLatin1String("ID ")) field = &d.id;
      else if (key == QLatin1String("Name ")) field = &d.name;
      else if (key == QLatin1String("Age ")) field = &d.age;
      else if (key == QLatin1String("Birth ")) field = &d.birth;
      else if (key == QLatin1String("Gender ")) field = &d.gender;
      else if (key == QLatin1String("Date ")) field = &d.date;
      else if (key == QLatin1String("Type ")) field = &d.type;
      // A repeated header key keeps the later line's value.
      if (field) *field = HeaderValue(line, colon);
      long long elapsed = 0;
      // "ElapsedTime : 075" gives 75; a value that is not a number leaves 0.
      if (key == QLatin1String("ElapsedTime ") && ParseTruncated(HeaderValue(line, colon), &elapsed))
        d.elapsedSeconds = static_cast<int>(elapsed);
      headerField = IsMeasurementHeaderLine(line);
    } else {
      // Lines with no tab, such as blank lines and ear headings, are skipped inside the ear
      // blocks.
      const qsizetype tab = line.indexOf(QLatin1Char('\t'));
      if (tab >= 0) {
        long long hz = 0;
        // The result is ignored: a frequency that is not a number leaves hz at 0, and that 0 is
        // then looked up like any other frequency.
        ParseTruncated(line.left(tab), &hz);
        const int freq = HeldLevels::LayoutColumn(static_cast<double>(hz));
        if (freq < 0) break;  // an unknown frequency ends the reading
        const int ear = state == ReadState::Left ? kEarLeft : kEarRight;
        long long level = 0;
        // The second test refuses a number beyond int's range, whose cast could otherwise wrap
        // into the valid codes.
        if (!ParseTruncated(line.mid(tab + 1), &level) || !IsValidLevelCode(static_cast<int>(level)) ||
            level != static_cast<int>(level))
          return NotSupported(MeasurementLevelProblem(ear, kSemiFreqHz[static_cast<size_t>(freq)], line.mid(tab + 1)));
        d.levels[static_cast<size_t>(SemiLevelIndex(ear, freq))] = static_cast<LevelCode>(level);
        seen[ear][freq] = true;
        if (ear == kEarRight) ++rightRows;
      }
    }
    // The heading is tested after the line has been parsed. Outside the left block, any non-header
    // line containing "Left Ear" starts the left block again, even after the right block.
    if (state == ReadState::Left) {
      if (line.contains(QLatin1String("Right Ear"))) state = ReadState::Right;
    } else if (!headerField && line.contains(QLatin1String("Left Ear"))) {
      state = ReadState::Left;
    }
  }

  // Seven right rows fail here. Six rows with one frequency repeated pass here, but the seen check
  // then fails on the missing frequency.
  if (rightRows != kSemiBands) return NotSupported();
  for (const auto &ear : seen)
    for (bool s : ear)
      if (!s) return NotSupported();
  *data = d;
  return {MeasurementReadStatus::Ok, QString()};
}

QString MeasurementLevelProblem(int ear, int hz, const QString &value) {
  return QStringLiteral("The level \"%1\" at %2 Hz of the %3 ear is not a number from %4 to %5.")
      .arg(value.trimmed())
      .arg(hz)
      .arg(ear == kEarLeft ? QStringLiteral("left") : QStringLiteral("right"))
      .arg(kLevelCodeMin)
      .arg(kLevelCodeMax);
}

MeasurementReadResult ReadMeasurementFile(const QString &path, MeasurementData *data) {
  // A failed CP949 check or a failed read is CannotOpen; the content checks that follow give
  // NotSupported.
  if (FileStatus st = RequireCp949(path, false); !st) return {MeasurementReadStatus::CannotOpen, st.error};
  QByteArray bytes;
  if (FileStatus st = ReadFileBytes(path, &bytes); !st) return {MeasurementReadStatus::CannotOpen, st.error};
  // Read, but not text in the files' code page: refused like any file that is not ours.
  if (FileStatus st = CheckTextFile(path, bytes); !st) return NotSupported(st.error);
  if (FileStatus st = CheckLastLineEnded(path, bytes); !st) return NotSupported(st.error);
  return ParseMeasurementLines(DecodeTextLines(bytes), data);
}

void ApplyMeasurementToClient(const MeasurementData &data) {
  g_strClientId = data.id;
  g_strClientName = data.name;
  g_strClientAge = data.age;
  g_strClientSex = StoredClientSex(data.gender);
  g_strBirthDate = data.birth;
  // Date, elapsed time and levels are not applied here.
  g_strTransducer = TransducerNameOfTag(data.type);
  g_strContact = QStringLiteral("AIR");
}

AnalysisTables SixBandAnalysisTables(const ClientInfo &info, const SixBandLevels &levels) {
  AnalysisTables t;
  t.info = info;
  // Only the twelve SixBandBandIndex slots are set; every other slot keeps AnalysisTables'
  // default.
  for (int ear = 0; ear < 2; ++ear)
    for (int f = 0; f < kSemiBands; ++f)
      t.level[static_cast<size_t>(SixBandBandIndex(ear, f))] = levels[static_cast<size_t>(SemiLevelIndex(ear, f))];
  return t;
}

MeasurementTargets MeasurementSaveTargets(const QString &chosen) {
  QString base = chosen;
  // Only one suffix is dropped, and ".txt" is tried first: "a.dgs.txt" gives the base "a.dgs", so
  // the targets are a.dgs.txt and a.dgs.dgs.
  if (!StripSuffix(&base, kMeasureExtension)) StripSuffix(&base, kAnalysisExtension);
  return {base + QLatin1Char('.') + kMeasureExtension, base + QLatin1Char('.') + kAnalysisExtension};
}

QStringList ExistingTargets(const MeasurementTargets &targets) {
  QStringList existing;
  for (const QString &p : {targets.textPath, targets.analysisPath})
    if (QFileInfo(p).isFile()) existing << p;
  return existing;
}

FileStatus WriteMeasurementResult(const MeasurementTargets &targets, const MeasurementData &data,
                                  const AnalysisTables &analysis) {
  // Both targets are checked before any bytes are built, so a bad second path leaves the first
  // untouched.
  for (const QString &path : {targets.textPath, targets.analysisPath}) {
    if (FileStatus st = CheckFileTarget(path); !st) return st;
    if (FileStatus st = RequireCp949(path, true); !st) return st;
  }
  QByteArray analysisBytes;
  // The analysis bytes are built before anything is written, so a failure here writes neither
  // file.
  if (FileStatus st = AnalysisFileBytes(targets.analysisPath, analysis, &analysisBytes); !st) return st;
  return WriteFilesTogether({{targets.textPath, EncodeTextLines(MeasurementFileLines(data))},
                             {targets.analysisPath, analysisBytes}});
}

// ---- Which levels a measurement file holds ----

int HeldLevels::LayoutColumn(double hz) {
  for (int f = 0; f < kSemiBands; ++f)
    if (kSemiFreqHz[static_cast<size_t>(f)] == hz) return f;
  return -1;
}

void HeldLevels::Hold(int ear, int column, const QString &text, std::optional<double> value) {
  Slot &s = m_slots[static_cast<size_t>(SemiLevelIndex(ear, column))];
  if (s.rows > 0) {
    // Rows agree when both levels are equal, or when neither has a level and the texts match. "05"
    // and "5.0" agree; a number and a non-number never agree. Once a slot disagrees, it stays so.
    const bool same = (s.value && value) ? *s.value == *value : (!s.value && !value && s.text == text);
    if (!same) s.disagree = true;
  }
  ++s.rows;
  s.text = text;
  s.value = value;
  s.texts << text.trimmed();
}

void HeldLevels::Foreign(int ear, std::optional<double> hz, const QString &hzText, bool stopped) {
  // A frequency far beyond any tone is named as written rather than as a long number.
  const QString where = hz && std::fabs(*hz) < 1e9 ? QStringLiteral("at %1 Hz").arg(static_cast<long long>(*hz))
                                                   : QStringLiteral("\"%1\"").arg(hzText.trimmed());
  const QString note =
      QStringLiteral("The row %1 of %2 is not used%3: the file's frequencies are 250, 500, 1000, 2000, 4000 and "
                     "8000 Hz.")
          .arg(where, EarName(ear), stopped ? QStringLiteral(", nor any row after it") : QString());
  m_notes << note;
  if (stopped) m_stoppedAt = note;
}

bool HeldLevels::Held(int ear, int column) const {
  const Slot &s = m_slots[static_cast<size_t>(SemiLevelIndex(ear, column))];
  // A slot is held when it has at least one row and none of its rows disagree.
  return s.rows > 0 && !s.disagree;
}

const QString &HeldLevels::Text(int ear, int column) const {
  return m_slots[static_cast<size_t>(SemiLevelIndex(ear, column))].text;
}

std::optional<double> HeldLevels::Value(int ear, int column) const {
  if (!Held(ear, column)) return std::nullopt;
  // This can still be nullopt for a held slot whose text was not a number.
  return m_slots[static_cast<size_t>(SemiLevelIndex(ear, column))].value;
}

bool HeldLevels::Complete(int ear) const { return MissingHz(ear).isEmpty(); }

QList<int> HeldLevels::MissingHz(int ear) const {
  QList<int> out;
  for (int f = 0; f < kSemiBands; ++f)
    if (!Held(ear, f)) out << kSemiFreqHz[static_cast<size_t>(f)];
  return out;
}

QStringList HeldLevels::Notes() const {
  QStringList out = m_notes;
  for (int ear = 0; ear < 2; ++ear)
    for (int f = 0; f < kSemiBands; ++f) {
      const Slot &s = m_slots[static_cast<size_t>(SemiLevelIndex(ear, f))];
      if (s.disagree)
        out << QStringLiteral("%1 Hz of %2 is given %3 with different levels (%4); none of them is used.")
                   .arg(kSemiFreqHz[static_cast<size_t>(f)])
                   .arg(EarName(ear))
                   .arg(s.rows == 2 ? QStringLiteral("twice") : QStringLiteral("%1 times").arg(s.rows))
                   .arg(s.texts.join(QStringLiteral(", ")));
    }
  return out;
}

QString EarName(int ear) { return ear == kEarLeft ? QStringLiteral("the left ear") : QStringLiteral("the right ear"); }

QString HzList(const QList<int> &hz) {
  QStringList parts;
  for (int h : hz) parts << QString::number(h);
  // An empty list gives " Hz" and one entry gives "250 Hz"; {250, 500, 8000} gives "250, 500 and
  // 8000 Hz".
  if (parts.size() <= 1) return parts.join(QString()) + QStringLiteral(" Hz");
  const QString last = parts.takeLast();
  return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last + QStringLiteral(" Hz");
}
