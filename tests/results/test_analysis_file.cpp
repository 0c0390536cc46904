// The analysis file: byte-exact writing, reading back, refusals and loading into the tables.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "results/analysis_file.h"
#include "results/measurement_file.h"
#include "platform/codepage.h"
#include "support/file_helpers.h"

namespace {


// The content of band72_hong.dgs: every group holds different values, and the two ears differ.
AnalysisTables Band72Tables() {
  AnalysisTables t;
  t.info = {QStringLiteral("환자/7"),     QStringLiteral("홍길동"), QStringLiteral("61"),
            QStringLiteral("--/--/----"), QStringLiteral("MALE"),  QStringLiteral("09:30 17/11/2022"),
            QStringLiteral("H"),          QStringLiteral("BONE")};
  const std::pair<int, uint8_t> options[] = {{3, 1}, {17, 2}, {40, 3}, {89, 3}, {154, 1}, {164, 2}};
  for (auto [i, v] : options) t.freqOpt[i] = v;
  for (int i = 0; i < kBandTableSize; ++i) {
    t.mark[i] = static_cast<uint8_t>((i * 5 + i / 12) % 6);
    t.level[i] = (i * 37) % 104;
  }
  return t;
}

void ExpectSameTables(const AnalysisTables &a, const AnalysisTables &b) {
  EXPECT_EQ(a.info, b.info);
  for (int i = 0; i < kBandTableSize; ++i) {
    EXPECT_EQ(a.freqOpt[i], b.freqOpt[i]) << "band " << i;
    EXPECT_EQ(a.mark[i], b.mark[i]) << "band " << i;
    EXPECT_EQ(a.level[i], b.level[i]) << "band " << i;
  }
}

TEST(AnalysisFile, KeyNames) {
  EXPECT_EQ(AnalysisKeyName(1, 0, AnalysisKeyGroup::FreqOpt), QStringLiteral("1 C  RV FREQ_OPT"));
  EXPECT_EQ(AnalysisKeyName(3, 1, AnalysisKeyGroup::Class), QStringLiteral("3 C# ANALYSIS"));
  EXPECT_EQ(AnalysisKeyName(7, 11, AnalysisKeyGroup::Level), QStringLiteral("7 B# OCTAVE"));
}

TEST(AnalysisFile, WritesGoldenBytesAndReadsThemBack) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("KIM_2022-11-17_H_M_Analysis.dgs"));
  const AnalysisTables written = Band72Tables();
  const FileStatus st = WriteAnalysisFile(path, written);
  ASSERT_TRUE(st) << st.error.toStdString();
  ExpectSameAsGolden(path, "band72_hong.dgs");
  EXPECT_EQ(ReadAll(path).count('\n'), 531);

  AnalysisTables read;
  ASSERT_TRUE(ReadAnalysisFile(DataPath("band72_hong.dgs"), &read));
  ExpectSameTables(read, written);  // all 14 rows, the seventh octaves included
}

TEST(AnalysisFile, SavingOverAnExistingFileUpdatesKeysInPlace) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("a.dgs"));
  WriteRaw(path,
           "[Roduziza]\r\nZOLK=ANALYSIS\r\nMADE BY=other program\r\n"
           "[left]\r\n1 c  octave=99\r\n"
           "[NOTES]\r\ntext=kept\r\n");
  ASSERT_TRUE(WriteAnalysisFile(path, Band72Tables()));
  const QString text = FromCp949(ReadAll(path));
  EXPECT_TRUE(text.startsWith(QStringLiteral("[Roduziza]\r\nZOLK=ANALYSIS\r\nMADE BY=other program\r\n[left]\r\n"
                                             "1 C  OCTAVE=0\r\n")))
      << text.left(200).toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("[NOTES]\r\ntext=kept\r\n[USER INFO]\r\n")));
  EXPECT_EQ(text.count(QStringLiteral("1 C  OCTAVE=")), 2);  // once per ear, never twice in one
  AnalysisTables read;
  ASSERT_TRUE(ReadAnalysisFile(path, &read));
  ExpectSameTables(read, Band72Tables());
}

TEST(AnalysisFile, MissingKeysTakeDefaults) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("sparse.dgs"));
  WriteRaw(path,
           "[roduziza]\nzolk = ANALYSIS\n[USER INFO]\nNAME=KIM\nCONTACT=\n"
           "[RIGHT]\n1 C  OCTAVE=103\n7 B# OCTAVE= -0 \n1 C  RV FREQ_OPT=+3\n1 C  ANALYSIS=5\n");
  AnalysisTables t;
  ASSERT_TRUE(ReadAnalysisFile(path, &t));
  EXPECT_EQ(t.info.id, QStringLiteral("-"));
  EXPECT_EQ(t.info.name, QStringLiteral("KIM"));
  EXPECT_EQ(t.info.contact, QString());  // present but empty is not missing
  EXPECT_EQ(t.level[84], 103);
  EXPECT_EQ(t.level[167], 0);
  EXPECT_EQ(t.freqOpt[84], 3);
  EXPECT_EQ(t.mark[84], 5);
  EXPECT_EQ(t.level[0], 5);
  EXPECT_EQ(t.level[86], 5);
  EXPECT_EQ(t.freqOpt[0], 0);
  EXPECT_EQ(t.mark[0], 0);
}

// Every file our writers write holds all 512 values; one cut short or with a line lost is
// told by the count of values it lacks and the first of them in the writer's order, while
// the values still read as their defaults. Layout: tag (lines 1-2), USER INFO (3-11), LEFT
// from line 12 with 37 lines a row (12 options, 12 classes, 12 levels, a separator), RIGHT
// from line 272; 531 lines.
TEST(AnalysisFile, MissingValuesAreCountedAndTheFirstNamed) {
  QTemporaryDir dir;
  const QString full = dir.filePath(QStringLiteral("full.dgs"));
  ASSERT_TRUE(WriteAnalysisFile(full, Band72Tables()));
  const QByteArray bytes = ReadAll(full);
  QByteArray withoutLevel = bytes;  // the left ear's only: the right ear's key of that name stays
  withoutLevel.replace(withoutLevel.indexOf("4 F  OCTAVE="), 12, "4 F  OCTAV=");
  QByteArray withoutDate = bytes;
  withoutDate.replace("DATE=", "DATUM=");
  QByteArray withoutSeparators = bytes;
  withoutSeparators.replace("============", "");
  struct Case {
    const char *name;
    QByteArray file;
    int missing;
    const char *section, *key;
  } cases[] = {
      {"whole", bytes, 0, "", ""},
      {"separators carry nothing", withoutSeparators, 0, "", ""},
      {"tag and two identity keys", FirstLines(bytes, 5), 510, "USER INFO", "AGE"},
      {"about 5 %: 14 keys of the first row", FirstLines(bytes, 26), 490, "LEFT", "1 D  ANALYSIS"},
      {"about 50 %: into the seventh row's levels", FirstLines(bytes, 266), 256, "LEFT", "7 G# OCTAVE"},
      {"LEFT whole, RIGHT only its header", FirstLines(bytes, 272), 252, "RIGHT", "1 C  RV FREQ_OPT"},
      {"one level line damaged", withoutLevel, 1, "LEFT", "4 F  OCTAVE"},
      {"one identity key lost", withoutDate, 1, "USER INFO", "DATE"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QStringLiteral("cut.dgs"));
    WriteRaw(path, c.file);
    AnalysisTables t;
    MissingValues m;
    ASSERT_TRUE(ReadAnalysisFile(path, &t, &m));
    EXPECT_EQ(m.missing, c.missing);
    EXPECT_EQ(m.expected, 512);
    EXPECT_EQ(m.firstSection, QLatin1String(c.section));
    EXPECT_EQ(m.firstKey, QLatin1String(c.key));
  }
  // The six-band tests' writer writes the same whole layout, an empty identity included.
  const MeasurementTargets six = MeasurementSaveTargets(dir.filePath(QStringLiteral("six")));
  ASSERT_TRUE(WriteMeasurementResult(six, MeasurementData{}, SixBandAnalysisTables(ClientInfo{}, SixBandLevels{})));
  AnalysisTables t;
  MissingValues m;
  ASSERT_TRUE(ReadAnalysisFile(six.analysisPath, &t, &m));
  EXPECT_EQ(m.missing, 0) << m.firstKey.toStdString();
  // The cut file's levels that are there are read; the rest take the default 5.
  WriteRaw(dir.filePath(QStringLiteral("half.dgs")), FirstLines(bytes, 266));
  ASSERT_TRUE(ReadAnalysisFile(dir.filePath(QStringLiteral("half.dgs")), &t, &m));
  EXPECT_EQ(t.level[BandIndexOfRow(6, 7)], Band72Tables().level[BandIndexOfRow(6, 7)]);
  EXPECT_EQ(t.level[BandIndexOfRow(6, 8)], 5);
}

// A file that ends inside a line was cut there: "7 B# OCTAVE=43" cut to "=4" would read as a
// wrong level. The value on the cut line counts as missing, the question names it as cut, and
// after Yes it takes its default like any missing value; the lines before it read as written.
TEST(AnalysisFile, AValueOnACutLastLineIsMissingAndNamedAsCut) {
  QTemporaryDir dir;
  AnalysisTables written = Band72Tables();
  const int last = BandIndexOfRow(13, 11), middle = BandIndexOfRow(3, 0), before = BandIndexOfRow(2, 11);
  written.level[static_cast<size_t>(last)] = 43;    // RIGHT "7 B# OCTAVE", the last value written
  written.level[static_cast<size_t>(middle)] = 45;  // LEFT "4 C  OCTAVE"
  const QString full = dir.filePath(QStringLiteral("full.dgs"));
  ASSERT_TRUE(WriteAnalysisFile(full, written));
  const QByteArray bytes = ReadAll(full);
  const QString cutNote = QStringLiteral("The file ends inside the value of \"%1\" in section %2: it was cut short");
  const struct {
    const char *name;
    QByteArray file;
    int missing;
    const char *section, *key;  // the first missing, and the cut one (empty: none named)
    bool named;
  } cases[] = {
      {"inside the last value", CutAfter(bytes, "[RIGHT]", "7 B# OCTAVE=4"), 1, "RIGHT", "7 B# OCTAVE", true},
      {"right after its '='", CutAfter(bytes, "[RIGHT]", "7 B# OCTAVE="), 1, "RIGHT", "7 B# OCTAVE", true},
      {"between its CR and LF", CutAfter(bytes, "[RIGHT]", "7 B# OCTAVE=43\r"), 1, "RIGHT", "7 B# OCTAVE", true},
      {"in the middle, inside a value", CutAfter(bytes, "[LEFT]", "4 C  OCTAVE=4"), 512 - 8 - 3 * 36 - 24, "LEFT",
       "4 C  OCTAVE", true},
      {"inside a key's name", CutAfter(bytes, "[RIGHT]", "7 B# OCT"), 1, "RIGHT", "7 B# OCTAVE", false},
      {"inside the separator: nothing lacks", CutAfter(bytes, "[RIGHT]", "7====="), 0, "", "", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = dir.filePath(QStringLiteral("cut.dgs"));
    WriteRaw(path, c.file);
    AnalysisTables t;
    MissingValues m;
    ASSERT_TRUE(ReadAnalysisFile(path, &t, &m));
    EXPECT_EQ(m.missing, c.missing);
    EXPECT_TRUE(m.fileCut);
    if (c.missing == 0) {
      EXPECT_EQ(t.level, written.level);
      continue;
    }
    EXPECT_EQ(m.firstSection, QLatin1String(c.section));
    EXPECT_EQ(m.firstKey, QLatin1String(c.key));
    const QString prompt = MissingValuesPrompt(path, m);
    EXPECT_EQ(prompt.contains(cutNote.arg(QLatin1String(c.key), QLatin1String(c.section))), c.named)
        << prompt.toStdString();
    EXPECT_TRUE(prompt.startsWith(QStringLiteral("파일의 마지막 줄이 잘렸습니다."))) << prompt.toStdString();
    // What Yes loads: the cut value and those after it at their defaults, the rest as written.
    const int cutAt = QLatin1String(c.section) == QLatin1String("LEFT") ? middle : last;
    EXPECT_EQ(t.level[static_cast<size_t>(cutAt)], 5);
    EXPECT_EQ(t.level[static_cast<size_t>(before)], written.level[static_cast<size_t>(before)]);
    EXPECT_EQ(t.info, written.info);
  }
}

// A value outside its range is refused by its key, never narrowed into another value.
TEST(AnalysisFile, OutOfRangeValuesAreRefusedNamingTheKey) {
  struct Case {
    const char *section, *line, *reason;
  } const cases[] = {
      {"LEFT", "1 C  RV FREQ_OPT=259",
       "The value \"259\" of \"1 C  RV FREQ_OPT\" in section LEFT is not a whole number from 0 to 3."},
      {"LEFT", "2 D# RV FREQ_OPT=4", "\"4\" of \"2 D# RV FREQ_OPT\" in section LEFT"},
      {"RIGHT", "3 C# ANALYSIS=-1",
       "The value \"-1\" of \"3 C# ANALYSIS\" in section RIGHT is not a whole number from 0 to 5."},
      {"RIGHT", "1 A  ANALYSIS=6", "\"6\" of \"1 A  ANALYSIS\" in section RIGHT"},
      {"RIGHT", "7 B# OCTAVE=200",
       "The value \"200\" of \"7 B# OCTAVE\" in section RIGHT is not a whole number from 0 to 103."},
      {"LEFT", "1 C  OCTAVE=-1", "\"-1\" of \"1 C  OCTAVE\" in section LEFT"},
      {"LEFT", "1 C  OCTAVE=4294967301", "\"4294967301\" of \"1 C  OCTAVE\""},  // 5 beyond 32 bits
      {"LEFT", "1 C  OCTAVE=abc", "\"abc\" of \"1 C  OCTAVE\""},
      {"LEFT", "1 C  OCTAVE=40dB", "\"40dB\" of \"1 C  OCTAVE\""},
      {"LEFT", "1 C  OCTAVE=", "\"\" of \"1 C  OCTAVE\""},
      {"LEFT", "1 C  OCTAVE=4.5", "\"4.5\" of \"1 C  OCTAVE\""},
  };
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("range.dgs"));
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    WriteRaw(path, QByteArray("[Roduziza]\r\nZOLK=ANALYSIS\r\n[") + c.section + "]\r\n" + c.line + "\r\n");
    AnalysisTables t;
    t.info.name = QStringLiteral("untouched");
    const FileStatus st = ReadAnalysisFile(path, &t);
    ASSERT_FALSE(st);
    const QStringList lines = st.error.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2) << st.error.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("range.dgs The file is not an environment file."));
    EXPECT_TRUE(lines[1].contains(QString::fromUtf8(c.reason))) << lines[1].toStdString();
    EXPECT_EQ(t.info.name, QStringLiteral("untouched"));
  }
}

// The usual words for a file that is not taken, and the reason the reader had on a line of
// its own.
TEST(AnalysisFile, UnreadableFilesAreRefusedWithTheirReason) {
  QTemporaryDir dir;
  const QString lower = dir.filePath(QStringLiteral("lower.dgs"));
  WriteRaw(lower, "[Roduziza]\r\nZOLK=analysis\r\n[USER INFO]\r\nNAME=X\r\n");
  const QString folder = dir.filePath(QStringLiteral("folder.dgs"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString plain = dir.filePath(QStringLiteral("plain"));
  WriteRaw(plain, "x");
  const QString huge = dir.filePath(QStringLiteral("huge.dgs"));
  WriteRaw(huge, QByteArray("[Roduziza]\r\nZOLK=ANALYSIS\r\n") + QByteArray(kMaxResultFileBytes, ';'));
  const QString good = dir.filePath(QStringLiteral("good.dgs"));
  ASSERT_TRUE(WriteAnalysisFile(good, Band72Tables()));
  struct Case {
    QString path;
    QString reason;  // empty: the message alone
    bool noConverter = false;
  };
  std::vector<Case> cases = {
      {lower, ""},
      {dir.filePath(QStringLiteral("missing.dgs")), "No such file or directory"},
      {plain + QStringLiteral("/a.dgs"), "Not a directory"},
      {folder, "it is a folder"},
      {huge, "far larger than any result file"},
      {QStringLiteral("/proc/self/mem"), "Input/output error"},
      {good, "CP949", true},
  };
  // Among them the sample converted to UTF-8, which once loaded its garbled name into the
  // client's identity.
  const std::vector<ForeignFile> foreign = MakeForeignFiles(dir.path(), ReadAll(DataPath("band72_hong.dgs")), 4, "dgs");
  for (const ForeignFile &f : foreign) cases.push_back({f.path, f.reason});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path.toStdString());
    if (c.noConverter) SetCp949NameForTests("NO-SUCH-CODEPAGE");
    AnalysisTables t;
    t.info.name = QStringLiteral("untouched");
    const FileStatus st = ReadAnalysisFile(c.path, &t);
    SetCp949NameForTests({});
    EXPECT_FALSE(st);
    const QStringList lines = st.error.split(QStringLiteral("\r\n"));
    EXPECT_EQ(lines[0], QFileInfo(c.path).fileName() + QStringLiteral(" The file is not an environment file."));
    if (c.reason.isEmpty()) {
      EXPECT_EQ(lines.size(), 1) << st.error.toStdString();
    } else {
      ASSERT_EQ(lines.size(), 2) << st.error.toStdString();
      EXPECT_TRUE(lines[1].contains(c.reason)) << lines[1].toStdString();
    }
    EXPECT_EQ(t.info.name, QStringLiteral("untouched"));
  }
}

// What the 72-band window saves can be read by the other accounts the umask lets read it;
// a replaced file keeps its mode.
TEST(AnalysisFile, SavedFileFollowsTheUmaskOrKeepsItsMode) {
  struct Case {
    mode_t umask;
    int existingMode;  // -1: no file yet
    mode_t expected;
  } const cases[] = {{022, -1, 0644}, {002, -1, 0664}, {022, 0640, 0640}, {002, 0600, 0600}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.existingMode);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.dgs"));
    if (c.existingMode >= 0) {
      ASSERT_TRUE(WriteAnalysisFile(path, AnalysisTables()));
      ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(c.existingMode)), 0);
    }
    const mode_t old = ::umask(c.umask);
    const FileStatus st = WriteAnalysisFile(path, Band72Tables());
    ::umask(old);
    ASSERT_TRUE(st) << st.error.toStdString();
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, c.expected) << std::oct << (info.st_mode & 07777);
  }
}

TEST(AnalysisFile, FailedSaveIsReported) {
  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("plain"));
  WriteRaw(plain, "x");
  const QString folder = dir.filePath(QStringLiteral("folder.dgs"));
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const QString &path : {plain + QStringLiteral("/a.dgs"), folder}) {
    const FileStatus st = WriteAnalysisFile(path, Band72Tables());
    EXPECT_FALSE(st) << path.toStdString();
    EXPECT_FALSE(st.error.isEmpty());
  }
}

TEST(AnalysisFile, SavePathAndOfferedName) {
  struct Case {
    const char *chosen, *written;
  } const cases[] = {
      {"/d/abc.txt", "/d/abc.dgs"}, {"/d/abc", "/d/abc.dgs"}, {"/d.x/abc", "/d.x/abc.dgs"}, {"/d/a.b.c", "/d/a.b.dgs"},
  };
  for (const Case &c : cases) EXPECT_EQ(AnalysisSavePath(QString::fromLatin1(c.chosen)), QString::fromLatin1(c.written));

  g_strDateSuffix = QStringLiteral("_2021-03-05");
  g_strTransducerTag = QStringLiteral("E");
  g_strClientName = QStringLiteral("KIM/LEE\\홍");
  EXPECT_EQ(OfferedResultName(kAnalysisNameSuffix), QStringLiteral("KIM_LEE_홍_2021-03-05_E_M_Analysis"));
  EXPECT_EQ(g_strFileBase, QStringLiteral("KIM/LEE\\홍_2021-03-05_E"));  // the shared base keeps the name
  g_strClientName.clear();
  EXPECT_EQ(OfferedResultName(QStringLiteral("_M")), QStringLiteral("_2021-03-05_E_M"));
}

// The offered name is the client's whole: quotes would make the dialog save under the quoted
// part alone, and Windows, where the files travel, refuses the other characters.
TEST(AnalysisFile, OfferedNameHoldsTheClientsNameWhole) {
  g_strDateSuffix = QStringLiteral("_2021-03-05");
  g_strTransducerTag = QStringLiteral("H");
  struct Case {
    const char *name, *offered;
  } const cases[] = {
      {"Ann \"Q\" Lee", "Ann _Q_ Lee"}, {"a<b", "a_b"}, {"a>b", "a_b"}, {"a:b", "a_b"},   {"a|b", "a_b"},
      {"a?b", "a_b"},                    {"a*b", "a_b"}, {"a/b", "a_b"}, {"a\\b", "a_b"}, {"a\tb", "a_b"},
      {"홍 길동.", "홍 길동."},
  };
  for (const Case &c : cases) {
    g_strClientName = QString::fromUtf8(c.name);
    EXPECT_EQ(OfferedResultName(QStringLiteral("_M")), QString::fromUtf8(c.offered) + "_2021-03-05_H_M") << c.name;
  }

  // Too long for the file system: the name is cut, the date, letter and suffix stay, and
  // the name with its extension fits in 255 bytes (3 per Korean character).
  for (const QString &name : {QString(300, QLatin1Char('A')), QString(300, QChar(0xD64D)),
                              QString::fromUtf8("😀").repeated(100)}) {
    g_strClientName = name;
    const QString offered = OfferedResultName(kAnalysisNameSuffix);
    EXPECT_TRUE(offered.endsWith(QStringLiteral("_2021-03-05_H_M_Analysis"))) << offered.toStdString();
    EXPECT_LE((offered + ".txt").toUtf8().size(), 255);
    EXPECT_GT((offered + ".txt").toUtf8().size(), 255 - 4);  // cut no more than it must
    EXPECT_TRUE(name.startsWith(offered.chopped(24)));      // whole characters of the name
    EXPECT_FALSE(offered.toUtf8().contains("\xEF\xBF\xBD"));  // no half a character
  }
}

TEST(AnalysisFile, LoadIntoBandTablesWithAndWithoutCompare) {
  ResetBandTestTables();
  g_strTestDateTime = QStringLiteral("10:00 01/01/2024");
  g_strTransducerTag = QStringLiteral("E");
  AnalysisTables file = Band72Tables();
  file.freqOpt[70] = kFreqOptWide;  // a fourth option in the left ear

  ApplyAnalysisToBandTables(file, false);
  EXPECT_EQ(g_loadedUserInfo, file.info);
  EXPECT_EQ(g_strClientId, QStringLiteral("환자/7"));
  EXPECT_EQ(g_strClientName, QStringLiteral("홍길동"));
  EXPECT_EQ(g_strClientAge, QStringLiteral("61"));
  EXPECT_EQ(g_strClientSex, QStringLiteral("MALE"));
  EXPECT_EQ(g_strBirthDate, QStringLiteral("--/--/----"));
  EXPECT_EQ(g_strTransducer, QStringLiteral("H"));
  EXPECT_EQ(g_strContact, QStringLiteral("BONE"));
  EXPECT_EQ(g_strTestDateTime, QStringLiteral("10:00 01/01/2024"));  // DATE stays with the loaded info
  EXPECT_EQ(g_strTransducerTag, QStringLiteral("E"));
  EXPECT_EQ(g_bandLevel, file.level);
  EXPECT_EQ(g_bandMark, file.mark);
  EXPECT_EQ(g_bandFreqOpt, file.freqOpt);
  EXPECT_EQ(g_freqOptCountLeft, 3);  // four options load, the count shows three
  EXPECT_EQ(g_freqOptCountRight, 3);
  EXPECT_EQ(g_compareLevel[0], 5);

  AnalysisTables other;
  other.info.name = QStringLiteral("OTHER");
  other.level.fill(44);
  other.mark.fill(1);
  ApplyAnalysisToBandTables(other, true);
  EXPECT_EQ(g_compareLevel, other.level);
  EXPECT_EQ(g_bandLevel, file.level);
  EXPECT_EQ(g_bandMark, file.mark);
  EXPECT_EQ(g_strClientName, QStringLiteral("홍길동"));
  EXPECT_EQ(g_loadedUserInfo, file.info);
  EXPECT_EQ(g_freqOptCountLeft, 3);

  const AnalysisTables current = CurrentBandAnalysis();
  EXPECT_EQ(current.level, file.level);
  EXPECT_EQ(current.info.date, QStringLiteral("10:00 01/01/2024"));
  ResetBandTestTables();
}

}  // namespace
