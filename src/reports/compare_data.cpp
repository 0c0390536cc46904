/*
 * Reads a stored result file into a LoadedResultSet, derives the comparison form's value and curve
 * tables from a result set and a compare set, and paints the form as a screen picture or as a
 * printed page. LoadResultFile checks the file and parses it as a profile. A matching analysis tag
 * sends it to LoadAnalysis; otherwise its decoded lines go to LoadFormMeasurement. Both drawings
 * first compute the two tables from the same CompareFormData, then paint fixed layouts. A ChartMap
 * turns the logical chart system into device pixels, and the chosen octave (clamped) picks which
 * twelve bands per ear the cells show.
 */
#include "reports/compare_data.h"

#include <QPainter>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>
#include <optional>
#include <vector>

#include "platform/profile.h"
#include "reports/chart_labels.h"
#include "reports/page_fit.h"
#include "reports/print_job.h"
#include "results/analysis_file.h"
#include "results/band_tables.h"
#include "results/class_drawing.h"
#include "results/measurement_file.h"

namespace {

// Frequencies of the seven measurement columns and the columns that carry a measured value.
constexpr std::array<int, kFormTxtColumns> kTxtColumnHz = {250, 500, 1000, 2000, 4000, 6000, 8000};
// Measured frequency f (0..5) is stored in column kMeasuredColumns[f]: f = 5 goes to column 6
// (8000 Hz). Column 5 is skipped because it is never read from a file.
constexpr std::array<int, 6> kMeasuredColumns = {0, 1, 2, 3, 4, 6};
// This column holds the mean of columns 4 (4000 Hz) and 6 (8000 Hz), computed after loading.
constexpr int kSixKhzColumn = 5;

}  // namespace

// ---- Reading a stored result ----
// The form has reading rules of its own, which differ from the 6-band window's: a right-ear
// block is taken by its count of rows (6000 Hz among them), and the left block need not be
// complete. Each load starts from an empty set, so nothing of an earlier file shows as part
// of this one.

namespace {

// Only "E" and "H" have a name; any other letter, the empty string and the "-" default all show as
// "-".
QString TransducerTextOf(const QString &letter) {
  if (letter == QLatin1String("E")) return QStringLiteral("EAR PHONES");
  if (letter == QLatin1String("H")) return QStringLiteral("HEAD PHONES");
  return QStringLiteral("-");
}

QString OrDash(const QString &s) { return s.isEmpty() ? QStringLiteral("-") : s; }

// The decimal number at the start of `text` (blanks, a sign, digits with an optional
// fraction and exponent), read without regard to the user's locale; `used` is how many
// characters it took. False when the text does not start with one; hexadecimal, infinities
// and NaN are no numbers here.
bool LeadingNumber(const QString &text, double *value, qsizetype *used = nullptr) {
  // Parsing works on single bytes so that std::from_chars can read them. Each character becomes
  // one byte, so a byte index is also an index into `text`.
  const QByteArray b = text.toLatin1();
  qsizetype i = 0;
  const qsizetype n = b.size();
  while (i < n && (b[i] == ' ' || b[i] == '\t')) ++i;
  bool negative = false;
  // The sign is taken here and applied after parsing, since std::from_chars does not accept a
  // leading '+'.
  if (i < n && (b[i] == '+' || b[i] == '-')) negative = b[i++] == '-';
  const qsizetype start = i;
  // Advances `i` over a run of ASCII digits and returns how many it passed.
  const auto digits = [&] {
    const qsizetype from = i;
    while (i < n && b[i] >= '0' && b[i] <= '9') ++i;
    return i - from;
  };
  // Digits on either side of the point count together, so "5." and ".5" are numbers, while ".",
  // "-" or "+." give 0 digits and are refused.
  qsizetype mantissa = digits();
  if (i < n && b[i] == '.') {
    ++i;
    mantissa += digits();
  }
  if (mantissa == 0) return false;
  if (i < n && (b[i] == 'e' || b[i] == 'E')) {
    const qsizetype mark = i++;
    if (i < n && (b[i] == '+' || b[i] == '-')) ++i;
    // The same fallback applies to "12e+" and "12E-": the exponent mark is given back to the
    // trailing text.
    if (digits() == 0) i = mark;  // "12e" is 12 followed by other text
  }
  double v = 0;
  // The parsed range runs from after the sign to the end of the scan. Every character scanned must
  // be used, and a value too large for a double (say "1e999") fails through `ec`.
  const auto [end, ec] = std::from_chars(b.constData() + start, b.constData() + i, v);
  if (ec != std::errc() || end != b.constData() + i || !std::isfinite(v)) return false;
  *value = negative ? -v : v;
  // `used` counts from the start of `text`, leading blanks and sign included, so text.mid(used) is
  // exactly what follows the number.
  if (used) *used = i;
  return true;
}

// A level text that is wholly a number within the level codes.
bool LevelTextValue(const QString &text, double *value) {
  // `value` is written only on success, so a refused text leaves the caller's level as it was.
  qsizetype used = 0;
  double v = 0;
  // Only blanks may follow the number: "45 " is accepted, "45dB" and "4 5" are not.
  if (!LeadingNumber(text, &v, &used) || !text.mid(used).trimmed().isEmpty()) return false;
  // Both ends of the level-code range are accepted.
  if (v < kLevelCodeMin || v > kLevelCodeMax) return false;
  *value = v;
  return true;
}

CompareLoadResult Refused(const QString &why = QString()) { return {CompareLoadStatus::NotSupported, why}; }

// The set is built in a local and copied to `out` only at the end, so a refusal partway leaves the
// caller's set untouched.
CompareLoadResult LoadAnalysis(const IniProfile &ini, LoadedResultSet *out) {
  LoadedResultSet s;
  s.kind = LoadedResultSet::kAnalysis;
  const QString dash = QStringLiteral("-");
  s.name = OrDash(ini.GetString(kUserInfoSection, QStringLiteral("NAME"), dash));
  s.date = OrDash(ini.GetString(kUserInfoSection, QStringLiteral("DATE"), dash));
  s.transducerText = TransducerTextOf(ini.GetString(kUserInfoSection, QStringLiteral("TRANSDUCER"), dash));
  s.contactText = QStringLiteral("AIR");
  // The first kBandRowsPerEar rows come from the left section and the rest from the right. `n` is
  // the 1-based row within its ear, so row kBandRowsPerEar + 2 reads the right section with n = 3.
  for (int row = 0; row < kBandRows; ++row) {
    const QString &section = row < kBandRowsPerEar ? kLeftSection : kRightSection;
    const int n = row % kBandRowsPerEar + 1;
    for (int k = 0; k < kBandSemitones; ++k) {
      const size_t i = static_cast<size_t>(BandIndexOfRow(row, k));
      // A value outside its range is refused rather than shown as another one.
      const QString markKey = AnalysisKeyName(n, k, AnalysisKeyGroup::Class);
      // A missing mark key reads as "0", which passes only if kCommentNone is 0 or below.
      const QString markText = ini.GetString(section, markKey, QStringLiteral("0"));
      int mark = 0;
      // A mark must be a whole number from kCommentNone up to, but not including,
      // kCommentClassCount.
      if (!ParseWholeProfileInt(markText, &mark) || mark < kCommentNone || mark >= kCommentClassCount)
        return Refused(AnalysisValueProblem(section, markKey, markText, kCommentNone, kCommentClassCount - 1));
      s.mark[i] = static_cast<uint8_t>(mark);
      const QString levelKey = AnalysisKeyName(n, k, AnalysisKeyGroup::Level);
      // A missing level key reads as "5". FormValueText shows code minus 5, so such a band shows
      // as "0 ".
      const QString levelText = ini.GetString(section, levelKey, QStringLiteral("5"));
      // On success the level is written straight into the set at band index `i`.
      if (!LevelTextValue(levelText, &s.level[i]))
        return Refused(QStringLiteral("The value \"%1\" of \"%2\" in section %3 is not a number from %4 to %5.")
                           .arg(levelText, levelKey, section)
                           .arg(kLevelCodeMin)
                           .arg(kLevelCodeMax));
    }
  }
  *out = s;
  // The third member is MissingAnalysisValues' report on this profile; the load itself still
  // succeeds.
  return {CompareLoadStatus::Loaded, QString(), MissingAnalysisValues(ini)};
}

// The header value after "Key :", without the blank after the colon and the tab that ends
// it, at most `limit` characters.
QString FormHeaderValue(const QString &line, qsizetype colon, qsizetype limit) {
  // For "Name : AB\tx" with the colon at 5, this gives " AB\tx", then "AB\tx", and finally "AB".
  QString v = line.mid(colon + 1);
  if (v.startsWith(QLatin1Char(' '))) v.remove(0, 1);
  const qsizetype tab = v.indexOf(QLatin1Char('\t'));
  if (tab >= 0) v.truncate(tab);
  return v.left(limit);
}

// The form's reading of a measurement file.
CompareLoadResult LoadFormMeasurement(const QStringList &lines, LoadedResultSet *out) {
  // States run header, then left block on a "Left Ear" line, then right block on a "Right Ear"
  // line. A "Left Ear" line inside the right block switches back to the left block, and `ear`
  // follows the state.
  enum { kHeader, kLeft, kRight } state = kHeader;
  int ear = 0;
  // Every tab line read in the right block is counted, the 6000 Hz line included. The file loads
  // only if the count is exactly kSemiBands.
  int rightRows = 0;
  QString name, date, type;
  HeldLevels held;

  for (const QString &line : lines) {
    // In the header and the right block the switch line is "Left Ear"; in the left block it is
    // "Right Ear".
    bool heading = line.contains(state == kLeft ? QLatin1String("Right Ear") : QLatin1String("Left Ear"));
    if (state == kHeader) {
      const qsizetype colon = line.indexOf(QLatin1Char(':'));
      const QString key = colon < 0 ? QString() : line.left(colon);
      // Keys keep the blank before the colon, so "Name :" matches "Name ". Values are cut to 40,
      // 20 and 5 characters.
      if (key == QLatin1String("Name ")) name = FormHeaderValue(line, colon, 40);
      else if (key == QLatin1String("Date ")) date = FormHeaderValue(line, colon, 20);
      else if (key == QLatin1String("Type ")) type = FormHeaderValue(line, colon, 5);
      // A client named "Left Ear ..." must not start the levels in the header: the file
      // the program wrote could not be read back.
      if (IsMeasurementHeaderLine(line)) heading = false;
    } else if (const qsizetype tab = line.indexOf(QLatin1Char('\t')); tab >= 0) {
      double hz = 0;
      // A first field that is not a number reads as frequency 0.
      const bool number = LeadingNumber(line.left(tab), &hz);
      // Fractions are dropped, so "1000.7" is looked up as 1000 Hz.
      hz = number ? std::trunc(hz) : 0;
      const int column = HeldLevels::LayoutColumn(hz);
      if (column < 0 && hz != 6000) {  // any other frequency ends the reading
        held.Foreign(ear, number ? std::optional<double>(hz) : std::nullopt, line.left(tab), true);
        break;
      }
      if (column < 0) {
        // 6000 Hz is counted as the form always did, but it is not a frequency the tests
        // measure, and the table shows the mean of 4000 and 8000 Hz there.
        held.Foreign(ear, hz, line.left(tab), false);
      } else {
        // The level text is at most five characters, starting right after the tab.
        const QString text = line.mid(tab + 1, 5);
        double level = 0;
        // A text that is not a valid level is still held, with no value. It refuses the file below
        // only if it is stored for a measured column.
        held.Hold(ear, column, text, LevelTextValue(text, &level) ? std::optional<double>(level) : std::nullopt);
      }
      // Counted after a 6000 Hz line as well as after a measured one. A line that ends the reading
      // breaks out before this count.
      if (state == kRight) ++rightRows;
    }
    // The switch takes effect after the heading line itself was read, so a tab on that line is
    // read as a row of the block it ends.
    if (heading) {
      state = state == kLeft ? kRight : kLeft;
      ear = state == kRight ? 1 : 0;
    }
  }
  // A file whose right block is short, long or missing is refused with the point where its reading
  // stopped.
  if (rightRows != kSemiBands) return Refused(held.StoppedAt());

  LoadedResultSet s;
  s.kind = LoadedResultSet::kMeasurement;
  // Left-ear cells are 0..6 and right-ear cells 7..13, one per form column. Every cell starts as
  // "-".
  std::array<QString, 2 * kFormTxtColumns> texts;
  texts.fill(QStringLiteral("-"));  // not measured
  for (int e = 0; e < 2; ++e) {
    const size_t base = static_cast<size_t>(e * kFormTxtColumns);
    for (int f = 0; f < kSemiBands; ++f) {
      // For the right ear (e = 1) and f = 5, i = 7 + 6 = 13, the right ear's 8000 Hz cell.
      const size_t i = base + static_cast<size_t>(kMeasuredColumns[static_cast<size_t>(f)]);
      if (!held.Held(e, f)) continue;
      texts[i] = held.Text(e, f);
      // Any held text that is not a level in range refuses the whole file, naming the ear and
      // frequency.
      if (!LevelTextValue(texts[i], &s.txtLevel[i]))
        return Refused(MeasurementLevelProblem(e, kSemiFreqHz[static_cast<size_t>(f)], texts[i]));
      s.txtHeld[i] = true;
    }
    // 6 kHz shows the mean of 4 and 8 kHz, as a text of two decimals, where both are measured.
    const size_t six = base + kSixKhzColumn;
    // Indices base + 4 and base + 6 are the 4000 and 8000 Hz cells. Levels 30 and 45 give "37.50".
    if (s.txtHeld[base + 4] && s.txtHeld[base + 6]) {
      texts[six] = QString::asprintf("%.2f", (s.txtLevel[base + 4] + s.txtLevel[base + 6]) / 2.0);
      // The number is read back from its two-decimal text, so the stored level matches the shown
      // text exactly rather than the unrounded mean.
      LeadingNumber(texts[six], &s.txtLevel[six]);
      s.txtHeld[six] = true;
    }
  }
  s.txtText = texts;
  s.name = OrDash(name);
  s.date = OrDash(date);
  s.transducerText = TransducerTextOf(type);
  s.contactText = QStringLiteral("AIR");
  *out = s;
  // Rows the reading held but did not use go back as notes alongside a successful load.
  CompareLoadResult loaded(CompareLoadStatus::Loaded);
  loaded.unusedRows = held.Notes();
  return loaded;
}

}  // namespace

CompareLoadResult LoadResultFile(const QString &path, LoadedResultSet *out) {
  // The first two checks fail as CannotOpen. Checks on content fail as NotSupported through
  // Refused.
  if (FileStatus st = RequireCp949(path, false); !st) return {CompareLoadStatus::CannotOpen, st.error};
  QByteArray bytes;
  if (FileStatus st = ReadFileBytes(path, &bytes); !st) return {CompareLoadStatus::CannotOpen, st.error};
  if (FileStatus st = CheckTextFile(path, bytes); !st) return Refused(st.error);
  IniProfile ini;
  ini.Parse(bytes);
  // A tag match decides the format before the last-line check, so only measurement files must end
  // with a line end.
  if (ini.GetString(kAnalysisTagSection, kAnalysisTagKey) == kAnalysisTagValue) return LoadAnalysis(ini, out);
  if (FileStatus st = CheckLastLineEnded(path, bytes); !st) return Refused(st.error);
  return LoadFormMeasurement(DecodeTextLines(bytes), out);
}

// ---- Tables ----

QString FormValueText(double levelCode) {
  // %.0f of the largest double has 309 digits, so with sign, blank and terminator the buffer holds
  // any finite code.
  char buf[400];
  // Shows the code minus 5, rounded to a whole number, with a trailing blank: code 40 gives "35 ".
  std::snprintf(buf, sizeof buf, "%.0f ", levelCode - 5);
  return QString::fromLatin1(buf);
}

namespace {
// An octave outside 0..kFormOctaves-1 is pulled to the nearest end: -1 becomes 0.
int Octave(const CompareFormData &d) { return std::clamp(d.octave, 0, kFormOctaves - 1); }

// A measurement column's cell: "-" where the file measured nothing.
QString TxtValueText(const LoadedResultSet &s, int ear, int column) {
  // Cells are laid out ear by ear: the right ear's column k is at kFormTxtColumns + k.
  const size_t i = static_cast<size_t>(ear * kFormTxtColumns + column);
  return s.txtHeld[i] ? FormValueText(s.txtLevel[i]) : QStringLiteral("-");
}
}  // namespace

// Every cell starts as "-", and nothing more is filled unless d.loaded. Left-ear bands start at
// base; right-ear bands are the same ones plus 84.
FormValueTable ComputeValueTable(const CompareFormData &d) {
  FormValueTable t;
  const QString dash = QStringLiteral("-");
  for (auto *row : {&t.head, &t.leftValue, &t.leftMark, &t.rightValue, &t.rightMark, &t.compareLeft, &t.compareRight})
    row->fill(dash);
  if (!d.loaded) return t;
  const int base = Octave(d) * kBandSemitones;
  const LoadedResultSet &r = d.result;
  if (r.kind == LoadedResultSet::kAnalysis) {
    for (int k = 0; k < 12; ++k) {
      const size_t l = static_cast<size_t>(base + k), rr = static_cast<size_t>(84 + base + k);
      t.head[k] = g_strFreqLabels[l];
      t.leftValue[k] = FormValueText(r.level[l]);
      t.rightValue[k] = FormValueText(r.level[rr]);
      t.leftMark[k] = ShownClassLetter(r.mark[l], d.deviceEdition);
      t.rightMark[k] = ShownClassLetter(r.mark[rr], d.deviceEdition);
    }
  } else if (r.kind == LoadedResultSet::kMeasurement) {
    // Measurement sets fill seven heads and values but leave the mark rows as "-".
    static const char *const heads[] = {"250Hz", "500Hz", "1KHz", "2KHz", "4KHz", "6KHz", "8KHz"};
    for (int k = 0; k < kFormTxtColumns; ++k) {
      t.head[k] = QString::fromLatin1(heads[k]);
      t.leftValue[k] = TxtValueText(r, 0, k);
      t.rightValue[k] = TxtValueText(r, 1, k);
    }
  }
  // The compare set fills only the compare rows, and its marks are never shown.
  const LoadedResultSet &c = d.compare;
  if (c.kind == LoadedResultSet::kAnalysis) {
    for (int k = 0; k < 12; ++k) {
      t.compareLeft[k] = FormValueText(c.level[static_cast<size_t>(base + k)]);
      t.compareRight[k] = FormValueText(c.level[static_cast<size_t>(84 + base + k)]);
    }
  } else if (c.kind == LoadedResultSet::kMeasurement) {
    for (int k = 0; k < kFormTxtColumns; ++k) {
      t.compareLeft[k] = TxtValueText(c, 0, k);
      t.compareRight[k] = TxtValueText(c, 1, k);
    }
  }
  return t;
}

// A level code becomes -(code + 15), and LogicalY multiplies it by 10. Code 40 (shown as 35 dB HL)
// gives -550, which is the chart's y = -10 * (35 + 20).
FormCurveTables ComputeCurveTables(const CompareFormData &d) {
  FormCurveTables c;
  auto fill = [](const LoadedResultSet &s, std::array<double, 84> &left, std::array<double, 84> &right,
                 std::array<double, 84> *midLeft, std::array<double, 84> *midRight) {
    if (s.kind == LoadedResultSet::kAnalysis) {
      // Only the first 72 of each ear's 84 slots are filled, and DrawCurves reads only those 72.
      for (size_t j = 0; j < 72; ++j) {
        left[j] = -(s.level[j] + 15);
        right[j] = -(s.level[84 + j] + 15);
        // Each midpoint is the mean of band j and band j + 1 on the same ear, in the same negated
        // form.
        if (midLeft && j + 1 < 84) {
          (*midLeft)[j] = -((s.level[j] + 15 + s.level[j + 1] + 15) / 2);
          (*midRight)[j] = -((s.level[84 + j] + 15 + s.level[84 + j + 1] + 15) / 2);
        }
      }
    } else if (s.kind == LoadedResultSet::kMeasurement) {
      // NaN marks a column the file did not measure; DrawCurves tests for it with std::isnan.
      constexpr double kNotMeasured = std::numeric_limits<double>::quiet_NaN();
      for (size_t k = 0; k < kFormTxtColumns; ++k) {
        left[k] = s.txtHeld[k] ? -(s.txtLevel[k] + 15) : kNotMeasured;
        right[k] = s.txtHeld[kFormTxtColumns + k] ? -(s.txtLevel[kFormTxtColumns + k] + 15) : kNotMeasured;
      }
    }
  };
  // Only the result set gets midpoints; the compare set's curve joins its band points directly.
  fill(d.result, c.resultLeft, c.resultRight, &c.resultMidLeft, &c.resultMidRight);
  fill(d.compare, c.compareLeft, c.compareRight, nullptr, nullptr);
  return c;
}

namespace {

// Keeps the red, green and blue bytes and drops the alpha byte from QRgb.
uint32_t ShownClassRgb(uint8_t code, uint8_t edition) { return ShownClassColor(code, edition).rgb() & 0xFFFFFFu; }

}  // namespace

// Cell colour for column k of an ear: black (0) unless the result set is an analysis. k is clamped
// to 0..11 before the band index is formed.
uint32_t CompareColorRgb(const CompareFormData &d, int ear, int k) {
  if (d.result.kind != LoadedResultSet::kAnalysis) return 0;
  const size_t i = static_cast<size_t>(ear * 84 + Octave(d) * kBandSemitones + std::clamp(k, 0, 11));
  return ShownClassRgb(d.result.mark[i], d.deviceEdition);
}

uint32_t ComparePenRgb(const CompareFormData &d, int row, int note) {
  // An index outside the band table gives black rather than reading past the marks.
  const int i = row * kBandSemitones + note;
  if (i < 0 || i >= kBandTableSize) return 0;
  return ShownClassRgb(d.result.mark[static_cast<size_t>(i)], d.deviceEdition);
}

// ---- Drawing ----

namespace {

// Unpacks 0xRRGGBB into an opaque colour.
QColor Rgb(uint32_t rgb) { return QColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF); }
const QColor kOrange(219, 65, 10);

// A logical point value far outside the chart still maps to coordinates the painter can
// hold: values from a file are not bounded, pixels are.
int LogicalY(double pointValue) {
  // With the clamp the result stays within ±1e7, which fits an int.
  const double y = std::trunc(10.0 * std::clamp(pointValue, -1.0e6, 1.0e6));
  return static_cast<int>(y);
}

// An anisotropic chart mapping: logical units to device pixels, done in code so that no
// full-size logical picture is ever allocated.
struct ChartMap {
  // Device pixels per logical unit are vp / win. A negative vpY makes logical y grow upwards: on
  // screen, logical y -550 maps to 90 + 550 * 200 / 700 = 247.1.
  double winX = 42290, winY = 700;
  double vpX, vpY, orgX, orgY;
  QPointF Map(double lx, double ly) const { return {orgX + lx * vpX / winX, orgY + ly * vpY / winY}; }
  // A pen width in logical units, in device pixels: at least as wide as one pixel of the
  // screen's chart is under this mapping, so the page's lines look like the screen's.
  double PenWidth(double logical, double screenPixels = 1.0) const;
  // The same scale and origin, handed to the chart label code.
  ChartLabelMap Labels() const { return {orgX, orgY, vpX / winX, vpY / winY}; }
  // A font height in logical units, in device pixels.
  int FontPixels(int tenthsOfPoint) const { return MappedFontPixels(tenthsOfPoint, vpY / winY); }
};

// The screen picture is about 700 pixels wide for 42290 logical units.
constexpr ChartMap kScreenMap{42290, 700, 700, -200, -200, 90};
// The page uses the same logical window at a larger scale and origin.
constexpr ChartMap kPageMap{42290, 700, 4750, -1200, -1480, 650};

double ChartMap::PenWidth(double logical, double screenPixels) const {
  // Passes both this map's scale and the screen map's scale across, so MappedPenWidth can compare
  // the two.
  return MappedPenWidth(logical, vpX / winX, kScreenMap.vpX / kScreenMap.winX, screenPixels);
}

QPen Pen(const QColor &c, double width) {
  // Pens wider than one unit get round caps; thin ones square caps.
  QPen p(c, width, Qt::SolidLine, width > 1 ? Qt::RoundCap : Qt::SquareCap, Qt::RoundJoin);
  return p;
}

void Line(QPainter &p, double x1, double y1, double x2, double y2) { p.drawLine(QPointF(x1, y1), QPointF(x2, y2)); }

// Rectangle filled and outlined in one colour, left/top inclusive, right/bottom exclusive.
void Band(QPainter &p, int l, int t, int r, int b, const QColor &c) { p.fillRect(QRect(l, t, r - l, b - t), c); }

void Outline(QPainter &p, int l, int t, int r, int b, const QPen &pen) {
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  // A one-unit pen outlines a QRect one unit beyond its width, so shrinking by one puts the right
  // and bottom edges at r - 1 and b - 1.
  p.drawRect(QRect(l, t, r - l - 1, b - t - 1));
}

void Text(QPainter &p, int l, int t, int r, int b, unsigned flags, const QString &s, const QColor &c = Qt::black) {
  p.setPen(c);
  DrawPageText(p, QRect(l, t, r - l, b - t), flags, s);
}

// A text read from a file (names, dates, values): all of it inside its box, wrapped and
// made smaller only where it does not fit as laid out.
void FittedText(QPainter &p, int l, int t, int r, int b, unsigned flags, const QString &s,
                const QColor &c = Qt::black) {
  p.setPen(c);
  DrawFittedPageText(p, QRect(l, t, r - l, b - t), flags, s);
}

constexpr unsigned kOneLineCentered = kDtCenter | kDtVCenter | kDtSingleLine;
constexpr unsigned kOneLineLeft = kDtLeft | kDtVCenter | kDtSingleLine;

// Texts in a chart, anchored at a logical point.
void ChartText(QPainter &p, const ChartMap &m, double lx, double ly, ChartAnchor a, const QString &s) {
  DrawChartText(p, m.Map(lx, ly), a, s);
}

QFont ChartFont(const ChartMap &m, int size, const QString &face) {
  // The face and style come from the point font. The pixel size then follows the chart's vertical
  // scale, so text scales with the chart.
  QFont f = PrintPointFont(size, face);
  f.setPixelSize(m.FontPixels(size));
  return f;
}

// The grid lines of both charts.
void ChartGrid(QPainter &p, const ChartMap &m, const QPen &gridPen) {
  p.setPen(gridPen);
  std::vector<int> verticals;
  // Nine verticals from 200 to 1000 Hz, nine from 2000 to 10000 Hz, and 16000 Hz: 19 per chart.
  for (int f = 200; f <= 1000; f += 100) verticals.push_back(f);
  for (int f = 2000; f <= 10000; f += 1000) verticals.push_back(f);
  verticals.push_back(16000);
  for (int shift : kChartShift) {
    for (int y = -100; y >= -1300; y -= 100) {
      // Thirteen horizontals from y = -100 to -1300, that is -10 to 110 dB HL in steps of 10, each
      // running from 200 to 16000 Hz.
      const QPointF a = m.Map(ChartLogX(200) + shift, y), b = m.Map(ChartLogX(16000) + shift, y);
      p.drawLine(a, b);
    }
    for (int f : verticals) p.drawLine(m.Map(ChartLogX(f) + shift, -100), m.Map(ChartLogX(f) + shift, -1300));
  }
}

// The curves of both sets. `rightCompareTxtHz` places the compare set's right-ear
// measurement points (the page puts them at slightly different frequencies).
void DrawCurves(QPainter &p, const ChartMap &m, const CompareFormData &d, const FormCurveTables &c, bool page) {
  // `page` chooses where the compare set's right-ear measurement points go.
  p.setBrush(Qt::NoBrush);
  const double w5 = m.PenWidth(5);
  const double w10 = m.PenWidth(10);
  auto pt = [&](double lx, double value) { return m.Map(lx, LogicalY(value)); };

  auto crosses = [&](const std::vector<QPointF> &pts, const QColor &c) {
    p.setPen(QPen(c, w10, Qt::SolidLine, Qt::SquareCap));
    // Half-sizes are in device pixels, taken as absolute values, so the negative vpY does not flip
    // the cross.
    const double dx = 250 * std::abs(m.vpX / m.winX), dy = 15 * std::abs(m.vpY / m.winY);
    for (const QPointF &q : pts) {
      Line(p, q.x() - dx, q.y() - dy, q.x() + dx, q.y() + dy);
      Line(p, q.x() - dx, q.y() + dy, q.x() + dx, q.y() - dy);
    }
  };
  auto ellipses = [&](const std::vector<QPointF> &pts, const QPen &outline, const QColor &fill) {
    p.setPen(outline);
    p.setBrush(fill);
    const double dx = 250 * std::abs(m.vpX / m.winX), dy = 16 * std::abs(m.vpY / m.winY);
    for (const QPointF &q : pts) p.drawEllipse(QRectF(q.x() - dx, q.y() - dy, 2 * dx, 2 * dy));
    p.setBrush(Qt::NoBrush);
  };
  auto polyline = [&](const std::vector<QPointF> &pts, const QPen &pen) {
    p.setPen(pen);
    // A run of one point draws no line; its cross or circle still marks it.
    if (pts.size() > 1) p.drawPolyline(pts.data(), static_cast<int>(pts.size()));
  };
  // The six measured points of a measurement set, none where the file measured nothing.
  auto txtPoints = [&](const std::array<double, 84> &values, int shift, const std::array<int, 6> *hzOverride) {
    std::vector<std::optional<QPointF>> pts;
    for (size_t i = 0; i < kMeasuredColumns.size(); ++i) {
      const int col = kMeasuredColumns[i];
      // An override replaces the frequencies of all six points, in the order of kMeasuredColumns.
      const int hz = hzOverride ? (*hzOverride)[i] : kTxtColumnHz[static_cast<size_t>(col)];
      const double v = values[static_cast<size_t>(col)];
      pts.push_back(std::isnan(v) ? std::nullopt : std::optional<QPointF>(pt(ChartLogX(hz) + shift, v)));
    }
    return pts;
  };
  // The line joins neighbouring measured points only: across a frequency the file does not
  // hold it would read as a level measured there.
  auto txtLine = [&](const std::vector<std::optional<QPointF>> &pts, const QPen &pen) {
    std::vector<QPointF> run;
    for (const auto &q : pts) {
      if (q) {
        run.push_back(*q);
      } else {
        // A gap ends the current run. Points at 250 and 500 Hz, nothing at 1000 Hz, then 2000,
        // 4000 and 8000 Hz draw two separate lines.
        polyline(run, pen);
        run.clear();
      }
    }
    polyline(run, pen);
  };
  auto measured = [](const std::vector<std::optional<QPointF>> &pts) {
    std::vector<QPointF> out;
    for (const auto &q : pts)
      if (q) out.push_back(*q);
    return out;
  };

  const LoadedResultSet &r = d.result;
  if (r.kind == LoadedResultSet::kAnalysis) {
    for (int ear = 0; ear < 2; ++ear) {
      // These shifts are the values in kChartShift.
      const int shift = ear == 0 ? -8000 : 13000;
      const auto &pts = ear == 0 ? c.resultLeft : c.resultRight;
      const auto &mids = ear == 0 ? c.resultMidLeft : c.resultMidRight;
      QPointF cur;
      for (int j = 0; j < 72; ++j) {
        // Rows 0..5 colour the left ear and rows 7..12 the right; the pen takes the mark colour of
        // band j.
        const int row = j / 12 + (ear == 0 ? 0 : 7), note = j % 12;
        p.setPen(Pen(Rgb(ComparePenRgb(d, row, note)), w5));
        const QPointF here = pt(ChartLogX(kBandFreqHz[static_cast<size_t>(j)]) + shift, pts[static_cast<size_t>(j)]);
        // The segment from the previous midpoint to band j uses band j's pen. Each band's colour
        // therefore covers the stretch from the midpoint before it to the midpoint after it.
        if (j > 0) p.drawLine(cur, here);
        cur = here;
        if (j < 71) {
          const int f0 = kBandFreqHz[static_cast<size_t>(j)], f1 = kBandFreqHz[static_cast<size_t>(j + 1)];
          // The midpoint is placed at the arithmetic mean of the two frequencies, in whole hertz,
          // and at the averaged level.
          const QPointF mid = pt(ChartLogX(f0 + (f1 - f0) / 2) + shift, mids[static_cast<size_t>(j)]);
          p.drawLine(cur, mid);
          cur = mid;
        }
      }
    }
  } else if (r.kind == LoadedResultSet::kMeasurement) {
    // Left ear: blue line and crosses. Right ear: red line and filled red circles.
    const auto left = txtPoints(c.resultLeft, -8000, nullptr);
    txtLine(left, Pen(QColor(0, 0, 255), w5));
    crosses(measured(left), QColor(0, 0, 240));
    const auto right = txtPoints(c.resultRight, 13000, nullptr);
    txtLine(right, Pen(QColor(255, 0, 0), w5));
    ellipses(measured(right), Pen(QColor(255, 0, 0), w5), QColor(240, 0, 0));
  }

  const LoadedResultSet &cs = d.compare;
  if (cs.kind == LoadedResultSet::kAnalysis) {
    for (int ear = 0; ear < 2; ++ear) {
      const int shift = ear == 0 ? -8000 : 13000;
      const auto &vals = ear == 0 ? c.compareLeft : c.compareRight;
      std::vector<QPointF> pts;
      for (size_t j = 0; j < 72; ++j) pts.push_back(pt(ChartLogX(kBandFreqHz[j]) + shift, vals[j]));
      polyline(pts, Pen(kOrange, w5));
    }
  } else if (cs.kind == LoadedResultSet::kMeasurement) {
    const QColor grey(102, 102, 102);
    const auto left = txtPoints(c.compareLeft, -8000, nullptr);
    txtLine(left, Pen(kOrange, w5));
    crosses(measured(left), grey);
    // On the page the compare set's right-ear points sit at slightly lower frequencies and a shift
    // of 13200, the same shift the page's right-chart frequency labels use.
    static constexpr std::array<int, 6> kPageRightHz = {240, 478, 956, 1910, 3830, 7650};
    const auto right = page ? txtPoints(c.compareRight, 13200, &kPageRightHz) : txtPoints(c.compareRight, 13000, nullptr);
    txtLine(right, Pen(kOrange, w5));
    ellipses(measured(right), Pen(kOrange, w5), grey);
  }
}

// The "\r\n" splits the title over two lines.
const QString kTitle = QStringLiteral("RoduZiza\r\nAudiometric Report");

struct IdentityRects {
  QRect name, transducer, date, contact;
};

void IdentityLines(QPainter &p, const LoadedResultSet &s, const IdentityRects &r) {
  auto at = [&](const QRect &rect, const QString &text) {
    // QRect's right and bottom are inclusive, so adding 1 gives back the exclusive edges that Text
    // and FittedText take.
    FittedText(p, rect.left(), rect.top(), rect.right() + 1, rect.bottom() + 1, kOneLineLeft, text);
  };
  at(r.name, QStringLiteral("NAME: ") + s.name);
  at(r.transducer, QStringLiteral("TRANSDUCER TYPE: ") + s.transducerText);
  at(r.date, QStringLiteral("DATE OF EVALUATION: ") + s.date);
  at(r.contact, QStringLiteral("CONTACT TYPE: ") + s.contactText);
}

// Takes exclusive right and bottom edges: R(250, 26, 450, 41) is 200 wide and 15 high.
QRect R(int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); }

}  // namespace

// Paints the on-screen form in fixed pixel positions. Bands come before the grid, and curves are
// drawn last so they lie over the grid. Painter state is saved and restored around the whole
// drawing.
void DrawComparePicture(QPainter &p, const CompareFormData &d) {
  const FormValueTable t = ComputeValueTable(d);
  const FormCurveTables curves = ComputeCurveTables(d);
  p.save();
  // Only the screen picture turns antialiasing off; the page keeps the painter's setting.
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setBackgroundMode(Qt::TransparentMode);
  // 1. Background.
  p.fillRect(QRect(0, 0, kComparePictureWidth, kComparePictureHeight), Qt::white);
  // 2. Table frame.
  Outline(p, 20, 500, 720, 650, QPen(Qt::black, 1));
  // 3. Chart bands.
  const struct { int top, bottom, grey; } bands[] = {
      {120, 205, 255}, {205, 261, 245}, {261, 348, 235}, {348, 405, 225}, {405, 462, 210}};
  for (const auto &b : bands) {
    Band(p, 48, b.top, 364, b.bottom, QColor(b.grey, b.grey, b.grey));
    Band(p, 397, b.top, 711, b.bottom, QColor(b.grey, b.grey, b.grey));
  }
  // 4. Table grid.
  p.setPen(QPen(Qt::black, 1));
  Line(p, 20, 530, 720, 530);
  Line(p, 73, 560, 720, 560);
  Line(p, 20, 590, 720, 590);
  Line(p, 73, 620, 720, 620);
  // Thirteen edges bound the twelve cell columns. The last edge, 719, falls on the outline's right
  // side, so only the first twelve are drawn.
  static constexpr std::array<int, 13> kCellX = {73, 127, 181, 235, 289, 342, 396, 450, 504, 558, 611, 665, 719};
  for (int i = 0; i < 12; ++i) Line(p, kCellX[static_cast<size_t>(i)], 500, kCellX[static_cast<size_t>(i)], 650);
  // 5. Header lines.
  p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::FlatCap));
  Line(p, 5, 25, 725, 25);
  Line(p, 5, 95, 725, 95);
  p.setPen(QPen(Qt::black, 2, Qt::SolidLine, Qt::FlatCap));
  Line(p, 205, 60, 725, 60);
  // 6. Title, two lines centred from the top of the rectangle.
  p.setFont(PrintPointFont(150, QStringLiteral("HELVETICA")));
  Text(p, 10, 35, 200, 85, kDtCenter, kTitle);
  // 7. Identity lines.
  p.setFont(PrintPointFont(80, QStringLiteral("Arial")));
  IdentityLines(p, d.result, {R(250, 26, 450, 41), R(500, 26, 720, 41), R(250, 43, 490, 58), R(500, 43, 720, 58)});
  IdentityLines(p, d.compare, {R(250, 62, 450, 77), R(500, 62, 720, 77), R(250, 79, 490, 94), R(500, 79, 720, 94)});
  // 8. Row labels.
  Text(p, 20, 500, 73, 530, kOneLineCentered, QStringLiteral("CH"));
  Text(p, 20, 530, 73, 590, kOneLineCentered, QStringLiteral("LEFT"));
  Text(p, 20, 590, 73, 650, kOneLineCentered, QStringLiteral("RIGHT"));
  // 10. Cells.
  p.setFont(PrintPointFont(90, QStringLiteral("Arial")));
  for (int k = 0; k < 12; ++k) {
    const int l = kCellX[static_cast<size_t>(k)], r = kCellX[static_cast<size_t>(k + 1)];
    Text(p, l, 500, r, 530, kOneLineCentered, t.head[k]);
    // For a measurement result CompareColorRgb gives 0, so its cells are black.
    const QColor lc = Rgb(CompareColorRgb(d, 0, k)), rc = Rgb(CompareColorRgb(d, 1, k));
    FittedText(p, l, 530, r, 560, kOneLineCentered, t.leftValue[k], lc);
    Text(p, l, 560, r, 590, kOneLineCentered, t.leftMark[k], lc);
    FittedText(p, l, 590, r, 620, kOneLineCentered, t.rightValue[k], rc);
    Text(p, l, 620, r, 650, kOneLineCentered, t.rightMark[k], rc);
  }
  // 11. Legend.
  PaintClassLegend(p, {R(20, 655, 130, 685), R(130, 655, 315, 685), R(315, 655, 490, 685), R(490, 655, 720, 685)},
                   PrintPointFont(130, QStringLiteral("Arial")), Qt::AlignLeft | Qt::AlignVCenter, d.deviceEdition);
  // 13. Chart texts.
  const ChartMap &m = kScreenMap;
  p.setFont(ChartFont(m, 400, QStringLiteral("Arial")));
  p.setPen(Qt::black);
  // Logical y -30 lies above the top grid line at -100, because logical y grows upwards.
  ChartText(p, m, ChartLogX(800) - 8000, -30, ChartAnchor::TopLeft, QStringLiteral("Analysis of left ear"));
  ChartText(p, m, ChartLogX(800) + 13000, -30, ChartAnchor::TopLeft, QStringLiteral("Analysis of right ear"));
  const struct { const char *text; int leftHz, rightHz; } freqLabels[] = {
      {"300", 300, 300}, {"500", 500, 500}, {"1K", 1000, 1000}, {"2K", 2000, 2000},
      {"4K", 4000, 4000}, {"6K", 6000, 6000}, {"10K", 9800, 10000}, {"16K", 15000, 15000}};
  std::vector<ChartFrequencyLabel> row;
  for (const auto &f : freqLabels) {
    // Each screen label starts 500 logical units left of its frequency and is anchored at its top
    // left. Both charts' labels share one row.
    row.push_back({QString::fromLatin1(f.text), ChartLogX(f.leftHz) - 8500.0});
    row.push_back({QString::fromLatin1(f.text), ChartLogX(f.rightHz) + 12500.0});
  }
  // With no floor given, the frequency row always fits below the lowest level label.
  DrawChartLabels(p, m.Labels(), ChartAnchor::TopLeft, row);
  // 14. Grid.
  ChartGrid(p, m, QPen(QColor(192, 192, 192), m.PenWidth(71), Qt::SolidLine, Qt::FlatCap));
  // 15. Curves.
  if (d.loaded) DrawCurves(p, m, d, curves, false);
  p.restore();
}

// Paints the printed page in page units. In compare mode the mark rows are left empty, and a
// compare row is filled only when both sets are of the same kind.
void DrawComparePage(QPainter &p, const CompareFormData &d) {
  const FormValueTable t = ComputeValueTable(d);
  const FormCurveTables curves = ComputeCurveTables(d);
  p.save();
  p.setBackgroundMode(Qt::TransparentMode);
  // 1. Chart bands.
  const struct { int top, bottom, grey; } bands[] = {
      {823, 1335, 255}, {1337, 1678, 245}, {1680, 2192, 235}, {2194, 2535, 225}, {2537, 2878, 210}};
  for (const auto &b : bands) {
    Band(p, 208, b.top, 2343, b.bottom, QColor(b.grey, b.grey, b.grey));
    Band(p, 2566, b.top, 4702, b.bottom, QColor(b.grey, b.grey, b.grey));
  }
  // 2. Rules.
  p.setPen(QPen(Qt::black, 20, Qt::SolidLine, Qt::FlatCap));
  // Full-width rules at the top, under the header and at the foot.
  for (int y : {100, 700, 6850}) Line(p, 50, y, 4700, y);
  p.setPen(QPen(Qt::black, 10, Qt::SolidLine, Qt::FlatCap));
  Line(p, 1500, 400, 4700, 400);
  // 3. Title.
  p.setFont(PrintPointFont(1000, QStringLiteral("HELVETICA")));
  Text(p, 100, 250, 1400, 600, kDtCenter, kTitle);
  // 4. Identity lines.
  p.setFont(PrintPointFont(550, QStringLiteral("Aria MS")));
  IdentityLines(p, d.result, {R(1600, 150, 3200, 250), R(3200, 150, 4500, 250), R(1600, 275, 3200, 375), R(3200, 275, 4500, 375)});
  IdentityLines(p, d.compare, {R(1600, 425, 3200, 525), R(3200, 425, 4500, 525), R(1600, 550, 3200, 650), R(3200, 550, 4500, 650)});
  // 5. Table grid.
  p.setPen(QPen(Qt::black, 1));
  // Eight main columns from 300 to 4400. The first two hold the row labels and the rest hold
  // values.
  static constexpr std::array<int, 9> kMainX = {300, 809, 1322, 1835, 2348, 2861, 3374, 3887, 4400};
  for (int y : {3300, 3500, 4100}) Line(p, 300, y, 4400, y);
  Line(p, 809, 3800, 4400, 3800);
  for (int x : kMainX) Line(p, x, 3300, x, 4100);
  for (int y : {4400, 5000}) Line(p, 300, y, 4400, y);
  Line(p, 809, 4700, 4400, 4700);
  for (int x : kMainX) Line(p, x, 4400, x, 5000);
  // 6. Table labels.
  const QString trebuchet = QStringLiteral("TREBUCHET MS");
  p.setFont(PrintPointFont(800, trebuchet));
  Text(p, 300, 3100, 2500, 3300, kOneLineLeft, QStringLiteral("- HEARING LEVEL IN DECIBELS -"));
  Text(p, 300, 3500, 809, 4100, kOneLineCentered, QStringLiteral("LEFT"), QColor(0, 0, 255));
  Text(p, 300, 4400, 809, 5000, kOneLineCentered, QStringLiteral("RIGHT"), QColor(255, 0, 0));
  Text(p, 300, 3300, 809, 3500, kOneLineCentered, QStringLiteral("CH"));
  Text(p, 809, 3300, 1322, 3500, kOneLineCentered, QStringLiteral("SYMBOL"));
  // 7. Result rows.
  static constexpr std::array<int, 13> k12X = {1322, 1578, 1835, 2091, 2348, 2604, 2861,
                                               3117, 3374, 3630, 3887, 4143, 4400};
  static constexpr std::array<int, 7> k6X = {1322, 1835, 2348, 2861, 3374, 3887, 4400};
  // The six measured columns, skipping column 5 (6 kHz).
  static constexpr std::array<int, 6> k6Columns = {0, 1, 2, 3, 4, 6};
  // Anything that is not an analysis, including a set not loaded, takes the six-column layout.
  const bool analysisResult = d.result.kind == LoadedResultSet::kAnalysis;
  if (analysisResult) {
    p.setPen(QPen(Qt::black, 1));
    // These lines halve each value column, giving twelve cells per row for an analysis.
    for (int x : {1578, 2091, 2604, 3117, 3630, 4143}) {
      Line(p, x, 3300, x, 4100);
      Line(p, x, 4400, x, 5000);
    }
    p.setFont(PrintPointFont(800, trebuchet));
    // The octave is shown counting from 1.
    Text(p, 3900, 3100, 4400, 3300, kOneLineLeft, QStringLiteral("%1 OCTAVE").arg(Octave(d) + 1));
    if (!d.compareMode) {
      Text(p, 809, 3800, 1322, 4100, kOneLineCentered, QStringLiteral("RESULT"));
      Text(p, 809, 4700, 1322, 5000, kOneLineCentered, QStringLiteral("RESULT"));
    }
    for (int k = 0; k < 12; ++k) {
      const int l = k12X[static_cast<size_t>(k)], r = k12X[static_cast<size_t>(k + 1)];
      const QColor lc = Rgb(CompareColorRgb(d, 0, k)), rc = Rgb(CompareColorRgb(d, 1, k));
      FittedText(p, l, 3500, r, 3800, kOneLineCentered, t.leftValue[k], lc);
      if (!d.compareMode) Text(p, l, 3800, r, 4100, kOneLineCentered, t.leftMark[k], lc);
      FittedText(p, l, 4400, r, 4700, kOneLineCentered, t.rightValue[k], rc);
      if (!d.compareMode) Text(p, l, 4700, r, 5000, kOneLineCentered, t.rightMark[k], rc);
    }
    p.setFont(PrintPointFont(400, QStringLiteral("Arial")));
    for (int k = 0; k < 12; ++k)
      Text(p, k12X[static_cast<size_t>(k)], 3300, k12X[static_cast<size_t>(k + 1)], 3500, kOneLineCentered, t.head[k]);
  } else {
    p.setFont(PrintPointFont(800, QStringLiteral("Arial")));
    for (int i = 0; i < 6; ++i) {
      const int l = k6X[static_cast<size_t>(i)], r = k6X[static_cast<size_t>(i + 1)];
      const int col = k6Columns[static_cast<size_t>(i)];
      // Each of the six cells shows the form column `col`, so the 6 kHz mean column is not printed
      // on the page.
      Text(p, l, 3300, r, 3500, kOneLineCentered, t.head[col]);
      FittedText(p, l, 3500, r, 3800, kOneLineCentered, t.leftValue[col]);
      FittedText(p, l, 4400, r, 4700, kOneLineCentered, t.rightValue[col]);
    }
  }
  // 8. Compare rows.
  if (d.compare.kind == LoadedResultSet::kAnalysis && analysisResult) {
    // Compare rows for two analysis sets. The label and values are fitted to their cells.
    p.setFont(PrintPointFont(800, trebuchet));
    // Wider than its cell in this font: made smaller to fit, as the values are.
    FittedText(p, 809, 3800, 1322, 4100, kOneLineCentered, QStringLiteral("COMPARE"));
    FittedText(p, 809, 4700, 1322, 5000, kOneLineCentered, QStringLiteral("COMPARE"));
    for (int k = 0; k < 12; ++k) {
      const int l = k12X[static_cast<size_t>(k)], r = k12X[static_cast<size_t>(k + 1)];
      FittedText(p, l, 3800, r, 4100, kOneLineCentered, t.compareLeft[k]);
      FittedText(p, l, 4700, r, 5000, kOneLineCentered, t.compareRight[k]);
    }
  } else if (d.compare.kind == LoadedResultSet::kMeasurement && !analysisResult) {
    // Compare rows for two measurement sets, in the same six columns as the result rows.
    p.setFont(PrintPointFont(700, QStringLiteral("Arial")));
    Text(p, 809, 3800, 1322, 4100, kOneLineCentered, QStringLiteral("COMPARE"));
    Text(p, 809, 4700, 1322, 5000, kOneLineCentered, QStringLiteral("COMPARE"));
    for (int i = 0; i < 6; ++i) {
      const int l = k6X[static_cast<size_t>(i)], r = k6X[static_cast<size_t>(i + 1)];
      const int col = k6Columns[static_cast<size_t>(i)];
      FittedText(p, l, 3800, r, 4100, kOneLineCentered, t.compareLeft[col]);
      FittedText(p, l, 4700, r, 5000, kOneLineCentered, t.compareRight[col]);
    }
  }
  // 9. Empty frame.
  Outline(p, 200, 5200, 4600, 6600, QPen(Qt::black, 1));
  // 10. Symbols.
  p.setPen(QPen(QColor(0, 0, 255), 15, Qt::SolidLine, Qt::RoundCap));
  // The symbol key: a blue cross in the left-ear symbol cell and a filled red circle in the
  // right-ear one, matching DrawCurves.
  Line(p, 1013, 3600, 1113, 3700);
  Line(p, 1013, 3700, 1113, 3600);
  p.setPen(QPen(QColor(255, 0, 0), 15));
  p.setBrush(QColor(240, 0, 0));
  p.drawEllipse(QRect(1013, 4500, 100, 100));
  p.setBrush(Qt::NoBrush);
  // 11. Charts: labels and grid.
  const ChartMap &m = kPageMap;
  // The chart font is sized from the page map, just as the screen picture's is from the screen
  // map.
  p.setFont(ChartFont(m, 400, QStringLiteral("HELVETICA")));
  p.setPen(Qt::black);
  const struct { const char *text; int leftHz, rightHz; } freqLabels[] = {
      {"300", 300, 285}, {"500", 500, 480}, {"1K", 1000, 970}, {"2K", 2000, 1900},
      {"4K", 4000, 3800}, {"6K", 6000, 5700}, {"10K", 9800, 9700}, {"16K", 15000, 14500}};
  std::vector<ChartFrequencyLabel> row;
  for (const auto &f : freqLabels) {
    row.push_back({QString::fromLatin1(f.text), ChartLogX(f.leftHz) - 8000.0});
    // Right-chart labels use lowered frequencies and a shift of 13200, lining them up with the
    // page's right-ear compare points.
    row.push_back({QString::fromLatin1(f.text), ChartLogX(f.rightHz) + 13200.0});
  }
  // Page labels are centred on their x, unlike the screen's, which start at it.
  DrawChartLabels(p, m.Labels(), ChartAnchor::TopCenter, row);
  // The grid pen is passed kPrintedGridScreenPixels as its on-screen width for MappedPenWidth to
  // match.
  ChartGrid(p, m, QPen(QColor(102, 102, 102), m.PenWidth(4, kPrintedGridScreenPixels), Qt::SolidLine, Qt::FlatCap));
  // 12. Curves.
  if (d.loaded) DrawCurves(p, m, d, curves, true);
  p.restore();
}
