/*
 * Turns a stored audiogram file into thresholds for both ears, and one ear's thresholds into band
 * gains. ReadEqAudiogram checks the file's bytes and parses them as INI text. The analysis tag
 * then decides whether ReadAnalysis or the line reader ReadMeasurementText fills a local
 * EqAudiogram, which reaches the caller only on success and only after Interpolate6kHz has set
 * index 5. CalcPrescription makes seven targets from one ear's thresholds, and
 * ApplyPrescriptionForEar turns the first six into the plotted curve and the capped gains.
 */
#include "fitting/prescription.h"

#include "fitting/eq_math.h"
#include "platform/profile.h"
#include "results/analysis_file.h"
#include "results/measurement_file.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace {

// A threshold outside the level codes, or text where a number belongs, is damage: the gains
// would be made from a value the file never held. `why` names it.
bool ReadAnalysis(const IniProfile &ini, EqAudiogram *a, QString *why) {
  // 250 Hz is the first semitone of row 1; the others the twelfth of rows 1..5 (8 kHz row 5).
  struct Key { int index, row, semitone; };
  // Index 5 (6000 Hz) has no key here; Interpolate6kHz fills it after the read.
  static constexpr Key kKeys[] = {{0, 1, 0}, {1, 1, 11}, {2, 2, 11}, {3, 3, 11}, {4, 4, 11}, {6, 5, 11}};
  for (const Key &k : kKeys) {
    const QString key = AnalysisKeyName(k.row, k.semitone, AnalysisKeyGroup::Level);
    for (const QString *section : {&kLeftSection, &kRightSection}) {
      // An absent key reads as "5", the level code of 0 dB HL, so only a present but malformed
      // value refuses the file.
      const QString text = ini.GetString(*section, key, QStringLiteral("5"));
      int level = 0;
      // The first bad value ends the read, with left checked before right at each frequency; the
      // caller then drops the partly filled audiogram.
      if (!ParseWholeProfileInt(text, &level) || level < kLevelCodeMin || level > kLevelCodeMax) {
        *why = AnalysisValueProblem(*section, key, text, kLevelCodeMin, kLevelCodeMax);
        return false;
      }
      (section == &kLeftSection ? a->left : a->right)[static_cast<size_t>(k.index)] = level;
    }
  }
  return true;
}

bool ReadMeasurementText(const QStringList &lines, EqAudiogram *a, QString *why) {
  // State 0 is before the first "Left Ear" line, 1 reads left-ear rows and 2 reads right-ear rows;
  // a later "Left Ear" line sends state 2 back to 1.
  int state = 0;
  int rightRows = 0;  // an int: a long file must not wrap back to six
  HeldLevels held;
  for (const QString &line : lines) {
    const QString marker = state == 1 ? QStringLiteral("Right Ear") : QStringLiteral("Left Ear");
    const qsizetype tab = line.indexOf(QLatin1Char('\t'));
    // Any line with a tab counts as a row once a marker has been seen. The marker test comes
    // afterwards, so a marker line that holds a tab is read as a row of the ear before it.
    if (state != 0 && tab >= 0) {
      const int ear = state == 1 ? kEarLeft : kEarRight;
      const double freq = ParseCDouble(line.left(tab));
      // A frequency that is not finite, or whose magnitude is 1e9 or more, never reaches trunc or
      // LayoutColumn and takes the foreign-row branch. 250.7 truncates to 250.
      const int column = std::isfinite(freq) && std::fabs(freq) < 1e9 ? HeldLevels::LayoutColumn(std::trunc(freq)) : -1;
      if (column >= 0) {
        // The level is read through its first five characters ("05.000000" reads "05.00").
        const QString text = line.mid(tab + 1, 5);
        const std::optional<double> level = ParseEqNumber(text);
        if (!level || *level < kLevelCodeMin || *level > kLevelCodeMax) {
          *why = MeasurementLevelProblem(ear, kSemiFreqHz[static_cast<size_t>(column)], text);
          return false;
        }
        held.Hold(ear, column, text, level);
      } else {
        // Named by its number where the text is a plain one, else as written.
        const std::optional<double> named = ParseEqNumber(line.left(tab));
        held.Foreign(ear, named ? std::optional<double>(std::trunc(*named)) : std::nullopt, line.left(tab), false);
      }
      // Every tabbed right-ear line counts, used or foreign. Six right rows at other frequencies
      // therefore pass the count but leave every band of that ear missing.
      if (state == 2) ++rightRows;
    }
    // A client whose ID or name holds "Left Ear" or "Right Ear" must not move the reading
    // into the levels from the header.
    if (line.contains(marker) && !(state == 0 && IsMeasurementHeaderLine(line))) state = state == 1 ? 2 : 1;
  }
  // The row-count refusal below carries no reason line.
  why->clear();
  if (rightRows != 6) return false;
  // The threshold arrays run 250 .. 8000 Hz with 6000 Hz at 5; a frequency the file does not
  // hold stays 0 and keeps its ear from being prescribed.
  static constexpr size_t kColumnIndex[kSemiBands] = {0, 1, 2, 3, 4, 6};
  for (int ear = 0; ear < 2; ++ear) {
    EqThresholds &t = ear == kEarLeft ? a->left : a->right;
    for (int f = 0; f < kSemiBands; ++f)
      if (const std::optional<double> v = held.Value(ear, f)) t[kColumnIndex[f]] = *v;
  }
  a->leftMissing = held.MissingHz(kEarLeft);
  a->rightMissing = held.MissingHz(kEarRight);
  a->unusedRows = held.Notes();
  return true;
}

}  // namespace

// The checks run in order: CP949 text, readable bytes, then text-file form. The first failure is
// returned with the plain refusal and its reason, and out keeps what it held.
FileStatus ReadEqAudiogram(const QString &path, EqAudiogram *out, MissingValues *missing) {
  const auto refuse = [](const QString &why) {
    return FileStatus::Failure(RefusalWithReason(kNotSupportedMessage, why));
  };
  if (FileStatus st = RequireCp949(path, false); !st) return refuse(st.error);
  QByteArray bytes;
  if (FileStatus st = ReadFileBytes(path, &bytes); !st) return refuse(st.error);
  if (FileStatus st = CheckTextFile(path, bytes); !st) return refuse(st.error);
  IniProfile ini;
  ini.Parse(bytes);
  EqAudiogram a;
  QString why;
  // Even a measurement text is first parsed as INI to look for the tag; any file without the tag
  // value goes to the line reader.
  const bool analysis = ini.GetString(kAnalysisTagSection, kAnalysisTagKey) == kAnalysisTagValue;
  // The check runs for both kinds but refuses only a text file; an analysis file may end without a
  // line end.
  if (FileStatus st = CheckLastLineEnded(path, bytes); !analysis && !st) return refuse(st.error);
  const bool read = analysis ? ReadAnalysis(ini, &a, &why) : ReadMeasurementText(DecodeTextLines(bytes), &a, &why);
  if (!read) return refuse(why);
  // A text file never fills index 5, so the mean of indices 4 and 6 is its only value. A missing 4
  // or 8 kHz threshold enters that mean as 0.
  Interpolate6kHz(&a);
  *out = a;
  if (missing) *missing = analysis ? MissingAnalysisValues(ini) : MissingValues{};
  return FileStatus::Success();
}

QString EarNotHeldMessage(int ear, const QList<int> &missingHz) {
  const QString earName = EarName(ear);
  // With kSemiBands or more frequencies missing, the ear is named alone. For missing {500, 4000}
  // the message gives the ear's name, then " at ", then HzList of the two.
  const QString where = missingHz.size() >= kSemiBands ? earName : earName + QStringLiteral(" at ") + HzList(missingHz);
  return QStringLiteral("The file holds no levels for %1, so no prescription is made for it. The bands keep the values "
                        "they hold.")
      .arg(where);
}

void Interpolate6kHz(EqAudiogram *a) {
  // For example, 40 at 4 kHz and 60 at 8 kHz give 50.
  a->right[5] = (a->right[4] + a->right[6]) * 0.5;
  a->left[5] = (a->left[4] + a->left[6]) * 0.5;
}

EqThresholds CalcPrescription(const EqThresholds &t) {
  static constexpr double kOffset[7] = {17.0, 7.5, 7.0, 7.0, 2.5, 16.5, 21.0};
  static constexpr double kSubtrahend[7] = {4.800000000000001, 2.4000000000000004, 0.0, 2.0, 6.0, 6.4, 3.6};
  EqThresholds s = t;
  // The sort works on a descending copy; t stays in frequency order for the per-band step.
  std::sort(s.begin(), s.end(), [](double x, double y) { return x > y; });
  const double hi = (s[0] + s[1]) * 0.5;
  const double lo = (s[5] + s[6]) * 0.5;
  // r is the midpoint between the mean of the two highest thresholds and the mean of the two
  // lowest. For t = {10,20,30,40,50,55,60}: hi = 57.5, lo = 15, r = 36.25.
  const double r = (hi - lo) * 0.5 + lo;
  EqThresholds raw{};
  for (size_t i = 0; i < 7; ++i) raw[i] = ((t[i] + kOffset[i]) - r) * 0.4 - kSubtrahend[i];
  // Every target is lowered by 0.4 of the 1 kHz raw value. Continuing the example: raw[2] =
  // (30+7-36.25)*0.4 = 0.3, c = 0.12, so target[2] = 0.18.
  const double c = raw[2] * 0.4;
  EqThresholds target{};
  for (size_t i = 0; i < 7; ++i) target[i] = std::min(raw[i] - c, 6.0);
  return target;
}

EqEarFit ApplyPrescriptionForEar(const EqThresholds &targets) {
  EqEarFit fit;
  std::array<double, 6> a{};
  // Only 250..6000 Hz are used; the 8000 Hz target is ignored.
  std::copy_n(targets.begin(), 6, a.begin());
  double m = *std::max_element(a.begin(), a.end());
  // When the 250 Hz target is the largest (ties included), m drops by 3 before its magnitude is
  // taken. All-zero targets give |m| = 3, lift0 = 3 and a plot of 3 at every band.
  if (a[0] == m) m -= 3.0;
  m = std::fabs(m);
  const double lift0 = m < 6.0 ? 6.0 - m : 0.0;
  for (size_t i = 0; i < 6; ++i) fit.plot[i] = a[i] + lift0;

  auto sign = [](double v) { return v >= 0.0 ? 1.0 : -1.0; };
  // Each pair sees a[i] as the previous pair left it, so the left-to-right order matters. Each
  // band moves against its neighbour's sign: the one of smaller magnitude (the left on a tie) by
  // t, the other by h. For {6, 3}: t = 1 and h = 0.5, giving {5.5, 2}.
  for (size_t i = 0; i + 1 < 6; ++i) {
    const double x = std::fabs(a[i]), y = std::fabs(a[i + 1]);
    const double si = sign(a[i]), sj = sign(a[i + 1]);
    const double m2 = x - y > 0 ? y : x;
    const double t = std::min(3.0, m2 / 3.0);
    const double h = t * 0.5;
    if (x - y > 0) {
      a[i + 1] -= si * t;
      a[i] -= sj * h;
    } else {
      a[i] -= sj * t;
      a[i + 1] -= si * h;
    }
  }
  const double q = std::fabs(a[4] - a[5]) / 3.0;
  // a[5] moves by a third of its distance to a[4], in a direction set only by a[4]'s sign. For
  // a[4] = 2 and a[5] = 5: q = 1, so a[5] becomes 4.
  a[5] = a[4] >= 0.0 ? a[5] - q : a[5] + q;
  if (a[0] > 4.0) a[0] -= 3.0;
  const double n = *std::max_element(a.begin(), a.end());
  // When the top band is under 6, gains rise by half the gap; otherwise they rise by the fixed
  // 1.414. All-zero targets give n = 0, lift = 3 and every gain 3. Each gain is then capped at 8.
  const double lift = n < 6.0 ? (6.0 - n) * 0.5 : 1.414;
  for (size_t i = 0; i < 6; ++i) fit.gain[i] = std::min(8.0, a[i] + lift);
  return fit;
}

QString FormatEqGain(double gain) { return QString::asprintf("%.1f", gain); }
