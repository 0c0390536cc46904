/*
 * Writes and reads the analysis file, an INI profile with a tag, the client's identity and, for
 * each of the 14 band rows, three groups of twelve keys. Saving runs AnalysisFileBytes, which
 * loads any existing file into an IniProfile, lets FillAnalysisProfile set the layout's keys over
 * it, and serializes it; WriteAnalysisFile then writes those bytes atomically. Loading runs
 * ReadAnalysisFile through the code-page, read and text checks, then ParseAnalysisProfile and
 * MissingAnalysisValues. kUserInfoKeys and kUserInfoFields are paired by position in both
 * directions. CurrentBandAnalysis and ApplyAnalysisToBandTables move tables between a file's
 * contents and the process-wide state.
 */
#include "results/analysis_file.h"

#include <QFileInfo>

#include <algorithm>

#include "platform/profile.h"

ClientInfo g_loadedUserInfo;  // ResetResultsState (results_state.cpp) empties it again

// The loops over these keys index kUserInfoFields with the same k, so both lists must keep the
// same count and order.
const QStringList kUserInfoKeys = {
    QStringLiteral("ID"),    QStringLiteral("NAME"), QStringLiteral("AGE"),        QStringLiteral("BIRTH"),
    QStringLiteral("GENDER"), QStringLiteral("DATE"), QStringLiteral("TRANSDUCER"), QStringLiteral("CONTACT"),
};

namespace {

// Note names padded to three characters; the last one has always been written "B#".
const char *const kNoteNames[kBandSemitones] = {"C  ", "C# ", "D  ", "D# ", "E  ", "F  ",
                                                "F# ", "G  ", "G# ", "A  ", "A# ", "B# "};

const QString kUserInfoDefault = QStringLiteral("-");

// The ClientInfo members in the order of kUserInfoKeys.
QString ClientInfo::*const kUserInfoFields[] = {
    &ClientInfo::id,     &ClientInfo::name, &ClientInfo::age,        &ClientInfo::birth,
    &ClientInfo::gender, &ClientInfo::date, &ClientInfo::transducer, &ClientInfo::contact,
};

// Rows 0..6 go to LEFT and 7..13 to RIGHT, with key numbers restarting at 1 in each: row 9 gives
// section RIGHT, number 3.
const QString &SectionOfRow(int row) { return row < kBandRowsPerEar ? kLeftSection : kRightSection; }
int KeyNumberOfRow(int row) { return row % kBandRowsPerEar + 1; }

}  // namespace

ClientInfo CurrentClientInfo() {
  return ClientInfo{g_strClientId,    g_strClientName, g_strClientAge,   g_strBirthDate,
                    g_strClientSex,   g_strTestDateTime, g_strTransducer, g_strContact};
}

// Only five of the eight fields, and two labels differ from the file's keys ("BIRTH DAY" for
// BIRTH, "SEX" for GENDER).
QList<QPair<QString, QString>> TypedIdentityFields(const ClientInfo &info) {
  return {{QStringLiteral("ID"), info.id},
          {QStringLiteral("NAME"), info.name},
          {QStringLiteral("AGE"), info.age},
          {QStringLiteral("BIRTH DAY"), info.birth},
          {QStringLiteral("SEX"), info.gender}};
}

// The suffix follows the padded note name directly: n 7, semitone 11, Level gives "7 B# OCTAVE".
// The semitone must be 0..11; it indexes kNoteNames unchecked.
QString AnalysisKeyName(int n, int semitone, AnalysisKeyGroup group) {
  const char *suffix = group == AnalysisKeyGroup::FreqOpt ? "RV FREQ_OPT"
                       : group == AnalysisKeyGroup::Class ? "ANALYSIS"
                                                          : "OCTAVE";
  return QString::number(n) + QLatin1Char(' ') + QLatin1String(kNoteNames[semitone]) + QLatin1String(suffix);
}

QString AnalysisNotTaggedMessage(const QString &path) {
  return QFileInfo(path).fileName() + QStringLiteral(" The file is not an environment file.");
}

QString FileNameSafe(const QString &base) {
  // Besides the separators: what Windows refuses in a name (these files travel there), what
  // the file dialog reads specially (quotes pick a name out of the text), control characters.
  static const QString kUnsafe = QStringLiteral("/\\\"<>:|?*");
  // Each UTF-16 unit is replaced in place, so the length never changes: "A/B:1" becomes "A_B_1".
  QString safe = base;
  for (QChar &c : safe)
    if (kUnsafe.contains(c) || c.unicode() < 0x20 || c.unicode() == 0x7F) c = QLatin1Char('_');
  return safe;
}

QString OfferedResultName(const QString &suffix) {
  RebuildFileBase();
  // g_strFileBase is name + date suffix + "_" + tag; only the name may be shortened.
  const QString tail = FileNameSafe(g_strDateSuffix + QLatin1Char('_') + g_strTransducerTag + suffix);
  QString name = FileNameSafe(g_strClientName);
  // UTF-8 bytes of name and tail plus room for the longest extension. With a 300-character ASCII
  // name and a 12-byte tail, the name is chopped to 239 characters (239 + 12 + 4 = 255). If the
  // tail alone is too long, the name empties and the tail is returned whole.
  const auto bytes = [&] { return (name + tail).toUtf8().size() + kLongestResultExtension; };
  while (!name.isEmpty() && bytes() > kMaxFileNameBytes) {
    name.chop(1);
    if (!name.isEmpty() && name.back().isHighSurrogate()) name.chop(1);  // never half a character
  }
  return name + tail;
}

QString AnalysisSavePath(const QString &chosen) {
  // A dot counts as the extension only when it comes after the last slash: "x/report.txt" gives
  // "x/report.dgs", "a.b/c" gives "a.b/c.dgs".
  const qsizetype slash = chosen.lastIndexOf(QLatin1Char('/'));
  const qsizetype dot = chosen.lastIndexOf(QLatin1Char('.'));
  const QString stem = dot > slash ? chosen.left(dot) : chosen;
  return stem + QLatin1Char('.') + kAnalysisExtension;
}

// Sets 527 keys: the tag, 8 identity keys, and per row 12 option, 12 class and 12 level keys
// followed by the separator under key n. Keys already in `ini` that are not named here are left as
// they are.
void FillAnalysisProfile(IniProfile &ini, const AnalysisTables &tables) {
  ini.SetString(kAnalysisTagSection, kAnalysisTagKey, kAnalysisTagValue);
  for (int k = 0; k < kUserInfoKeys.size(); ++k)
    ini.SetString(kUserInfoSection, kUserInfoKeys[k], tables.info.*kUserInfoFields[k]);
  for (int row = 0; row < kBandRows; ++row) {
    const QString &section = SectionOfRow(row);
    const int n = KeyNumberOfRow(row);
    for (int s = 0; s < kBandSemitones; ++s)
      ini.SetString(section, AnalysisKeyName(n, s, AnalysisKeyGroup::FreqOpt),
                    QString::number(tables.freqOpt[static_cast<size_t>(BandIndexOfRow(row, s))]));
    for (int s = 0; s < kBandSemitones; ++s)
      ini.SetString(section, AnalysisKeyName(n, s, AnalysisKeyGroup::Class),
                    QString::number(tables.mark[static_cast<size_t>(BandIndexOfRow(row, s))]));
    for (int s = 0; s < kBandSemitones; ++s)
      ini.SetString(section, AnalysisKeyName(n, s, AnalysisKeyGroup::Level),
                    QString::number(tables.level[static_cast<size_t>(BandIndexOfRow(row, s))]));
    ini.SetString(section, QString::number(n), kAnalysisSeparatorValue);
  }
}

FileStatus AnalysisFileBytes(const QString &path, const AnalysisTables &tables, QByteArray *bytes) {
  // Each check returns before `bytes` is touched, so a failure leaves the caller's buffer
  // unchanged.
  if (FileStatus st = CheckFileTarget(path); !st) return st;
  if (FileStatus st = RequireCp949(path, true); !st) return st;
  IniProfile ini;
  if (FileStatus st = ini.Load(path); !st) return st;
  FillAnalysisProfile(ini, tables);
  *bytes = ini.Serialize();
  return FileStatus::Success();
}

FileStatus WriteAnalysisFile(const QString &path, const AnalysisTables &tables) {
  QByteArray bytes;
  // The whole content is built before anything is written, so a refused check never reaches the
  // file on disk.
  if (FileStatus st = AnalysisFileBytes(path, tables, &bytes); !st) return st;
  return WriteFileAtomic(path, bytes);
}

QString AnalysisValueProblem(const QString &section, const QString &key, const QString &value, int lo, int hi) {
  return QStringLiteral("The value \"%1\" of \"%2\" in section %3 is not a whole number from %4 to %5.")
      .arg(value, key, section)
      .arg(lo)
      .arg(hi);
}

bool ParseAnalysisProfile(const IniProfile &ini, AnalysisTables *tables, QString *why) {
  // Without the tag, `why` stays empty and `tables` untouched.
  if (ini.GetString(kAnalysisTagSection, kAnalysisTagKey) != kAnalysisTagValue) {
    if (why) why->clear();
    return false;
  }
  // Built in a local copy, so `*tables` is assigned only after every one of the 504 band values
  // has passed.
  AnalysisTables t;
  for (int k = 0; k < kUserInfoKeys.size(); ++k)
    t.info.*kUserInfoFields[k] = ini.GetString(kUserInfoSection, kUserInfoKeys[k], kUserInfoDefault);
  struct Group {
    AnalysisKeyGroup group;
    const char *def;
    int lo, hi;
  };
  // The defaults are text and go through the same parse and range check; level "5" is the untested
  // code.
  static const Group kGroups[] = {
      {AnalysisKeyGroup::FreqOpt, "0", kFreqOptDisable, kFreqOptionCount - 1},
      {AnalysisKeyGroup::Class, "0", kCommentNone, kCommentClassCount - 1},
      {AnalysisKeyGroup::Level, "5", kLevelCodeMin, kLevelCodeMax},
  };
  for (int row = 0; row < kBandRows; ++row) {
    const QString &section = SectionOfRow(row);
    const int n = KeyNumberOfRow(row);
    for (int s = 0; s < kBandSemitones; ++s) {
      const size_t i = static_cast<size_t>(BandIndexOfRow(row, s));
      int values[3] = {};
      for (int g = 0; g < 3; ++g) {
        // A value outside its range is refused rather than narrowed: an option of 259 must
        // not load as 3, nor a class of -1 as 255, nor a level the audiometer cannot play.
        const QString key = AnalysisKeyName(n, s, kGroups[g].group);
        const QString text = ini.GetString(section, key, QLatin1String(kGroups[g].def));
        // Example: an option "259" parses but exceeds hi 3, and "abc" does not parse; either names
        // the key, section and text in `why`.
        if (!ParseWholeProfileInt(text, &values[g]) || values[g] < kGroups[g].lo || values[g] > kGroups[g].hi) {
          if (why) *why = AnalysisValueProblem(section, key, text, kGroups[g].lo, kGroups[g].hi);
          return false;
        }
      }
      // The narrowing casts lose nothing: option and class were held to their ranges above.
      t.freqOpt[i] = static_cast<uint8_t>(values[0]);
      t.mark[i] = static_cast<uint8_t>(values[1]);
      t.level[i] = values[2];
    }
  }
  *tables = t;
  if (why) why->clear();
  return true;
}

MissingValues MissingAnalysisValues(const IniProfile &ini) {
  MissingValues m;
  // Same order as FillAnalysisProfile writes them; the tag and the separator keys are not
  // expected.
  for (const QString &key : kUserInfoKeys) m.Expect(ini, kUserInfoSection, key);
  for (int row = 0; row < kBandRows; ++row) {
    const QString &section = SectionOfRow(row);
    const int n = KeyNumberOfRow(row);
    for (AnalysisKeyGroup group : {AnalysisKeyGroup::FreqOpt, AnalysisKeyGroup::Class, AnalysisKeyGroup::Level})
      for (int s = 0; s < kBandSemitones; ++s) m.Expect(ini, section, AnalysisKeyName(n, s, group));
  }
  return m;
}

FileStatus ReadAnalysisFile(const QString &path, AnalysisTables *tables, MissingValues *missing) {
  // The refusal keeps its usual words; the reason, where there is one, follows on a line
  // of its own.
  const auto refuse = [&](const QString &why) {
    return FileStatus::Failure(RefusalWithReason(AnalysisNotTaggedMessage(path), why));
  };
  if (FileStatus st = RequireCp949(path, false); !st) return refuse(st.error);
  QByteArray bytes;
  if (FileStatus st = ReadFileBytes(path, &bytes); !st) return refuse(st.error);
  if (FileStatus st = CheckTextFile(path, bytes); !st) return refuse(st.error);
  IniProfile ini;
  // The result of Parse is not checked here; CheckTextFile has already examined these bytes.
  ini.Parse(bytes);
  QString why;
  if (!ParseAnalysisProfile(ini, tables, &why)) return refuse(why);
  // Filled only after the tables parsed.
  if (missing) *missing = MissingAnalysisValues(ini);
  return FileStatus::Success();
}

AnalysisTables CurrentBandAnalysis() {
  AnalysisTables t;
  t.info = CurrentClientInfo();
  t.freqOpt = g_bandFreqOpt;
  t.mark = g_bandMark;
  t.level = g_bandLevel;
  return t;
}

void ApplyAnalysisToBandTables(const AnalysisTables &tables, bool compare) {
  // Compare replaces only the comparison levels; identity, marks and options stay as they are.
  if (compare) {
    g_compareLevel = tables.level;
  } else {
    // g_loadedUserInfo keeps the file's DATE, but g_strTestDateTime is not set from it.
    g_loadedUserInfo = tables.info;
    g_strClientId = tables.info.id;
    g_strClientName = tables.info.name;
    g_strClientAge = tables.info.age;
    g_strClientSex = StoredClientSex(tables.info.gender);
    g_strBirthDate = tables.info.birth;
    g_strTransducer = tables.info.transducer;
    g_strContact = tables.info.contact;
    g_bandLevel = tables.level;
    g_bandMark = tables.mark;
    g_bandFreqOpt = tables.freqOpt;
  }
  // Recounted from g_bandFreqOpt, which under compare still holds the window's own options.
  // std::min caps the count before the narrowing cast: five options on the left ear give 3.
  g_freqOptCountLeft = static_cast<uint8_t>(std::min(CountFreqOptions(g_bandFreqOpt, kEarLeft), kMaxFreqOptionsPerEar));
  g_freqOptCountRight = static_cast<uint8_t>(std::min(CountFreqOptions(g_bandFreqOpt, kEarRight), kMaxFreqOptionsPerEar));
}
