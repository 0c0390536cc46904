// The measurement text file and the analysis file saved beside it.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "results/measurement_file.h"
#include "platform/codepage.h"
#include "support/file_helpers.h"

namespace {


// The client of sixband_hong.txt / .dgs; the ears hold different levels, 5 and 103 among them.
const SixBandLevels kLevels = {5, 15, 30, 45, 60, 103, 0, 10, 25, 40, 55, 85};

void SetHongClient() {
  g_strClientId = QStringLiteral("A-017");
  g_strClientName = QStringLiteral("홍길동");
  g_strClientAge.clear();
  g_strBirthDate = QStringLiteral("05/03/1961");
  g_strClientSex = QStringLiteral("FEMALE");
  g_strTestDateTime = QStringLiteral("14:07 05/03/2021");
  g_strTransducer = QStringLiteral("E");
  g_strTransducerTag = QStringLiteral("E");
  g_strContact = QStringLiteral("AIR");
}

// A measurement file as lines, with the rows of each ear given as "freq\tvalue" texts.
QStringList FileWith(const QStringList &leftRows, const QStringList &rightRows, bool leftHeader = true) {
  QStringList lines = {QStringLiteral("ID : 7\t"), QStringLiteral("Name : KIM\t"), QStringLiteral("Gender : MALE\t"),
                       QStringLiteral("Type : H\t"), QString()};
  if (leftHeader) lines << QStringLiteral("Left Ear");
  lines << leftRows << QString() << QStringLiteral("Right Ear") << rightRows << QString();
  return lines;
}

QStringList Rows(const QList<int> &levels, const QList<int> &freqs = {250, 500, 1000, 2000, 4000, 8000}) {
  QStringList rows;
  for (qsizetype i = 0; i < levels.size() && i < freqs.size(); ++i) rows << QString::asprintf("%d\t%02d.000000", freqs[i], levels[i]);
  return rows;
}

void SaveHong(const MeasurementTargets &targets) {
  SetHongClient();
  const FileStatus st = WriteMeasurementResult(targets, CurrentMeasurementData(kLevels),
                                               SixBandAnalysisTables(CurrentClientInfo(), kLevels));
  ASSERT_TRUE(st) << st.error.toStdString();
}

TEST(MeasurementFile, SaveWritesBothGoldenFiles) {
  QTemporaryDir dir;
  const MeasurementTargets targets = MeasurementSaveTargets(dir.filePath(QStringLiteral("hong_M")));
  SaveHong(targets);
  ExpectSameAsGolden(targets.textPath, "sixband_hong.txt");
  ExpectSameAsGolden(targets.analysisPath, "sixband_hong.dgs");
}

TEST(MeasurementFile, NumbersIgnoreTheUserLocale) {
  const std::string oldC = std::setlocale(LC_ALL, nullptr);
  const QLocale oldQt;
  const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
  QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
  QTemporaryDir dir;
  const MeasurementTargets targets = MeasurementSaveTargets(dir.filePath(QStringLiteral("hong_M")));
  SaveHong(targets);
  ExpectSameAsGolden(targets.textPath, "sixband_hong.txt");
  ExpectSameAsGolden(targets.analysisPath, "sixband_hong.dgs");
  MeasurementData read;
  EXPECT_TRUE(ReadMeasurementFile(targets.textPath, &read));
  EXPECT_EQ(read.levels, kLevels);
  std::setlocale(LC_ALL, oldC.c_str());
  QLocale::setDefault(oldQt);
  if (!german) std::printf("note: de_DE.UTF-8 is not installed; only Qt's German default locale was tried\n");
}

TEST(MeasurementFile, GoldenFileReadsBack) {
  MeasurementData d;
  const MeasurementReadResult r = ReadMeasurementFile(DataPath("sixband_hong.txt"), &d);
  ASSERT_TRUE(r) << r.error.toStdString();
  EXPECT_EQ(d.id, QStringLiteral("A-017"));
  EXPECT_EQ(d.name, QStringLiteral("홍길동"));
  EXPECT_EQ(d.birth, QStringLiteral("05/03/1961"));
  EXPECT_EQ(d.gender, QStringLiteral("FEMALE"));  // whole, not cut to five characters
  EXPECT_EQ(d.date, QStringLiteral("14:07 05/03/2021"));
  EXPECT_EQ(d.type, QStringLiteral("E"));
  EXPECT_EQ(d.levels, kLevels);

  // The same file with LF line ends reads the same.
  QTemporaryDir dir;
  const QString lf = dir.filePath(QStringLiteral("lf.txt"));
  WriteRaw(lf, ReadAll(DataPath("sixband_hong.txt")).replace("\r\n", "\n"));
  MeasurementData d2;
  ASSERT_TRUE(ReadMeasurementFile(lf, &d2));
  EXPECT_EQ(d2.levels, kLevels);
  EXPECT_EQ(d2.name, d.name);
}

TEST(MeasurementFile, HeaderValuesAreReadWholeAndNothingCarriesOver) {
  QStringList lines = FileWith(Rows({5, 6, 7, 8, 9, 10}), Rows({11, 12, 13, 14, 15, 16}));
  const QString longName = QStringLiteral("Kim Seo-yeon Park-Lee Jang Min-ho Choi Hyun-woo");
  lines[1] = QStringLiteral("Name : ") + longName + QStringLiteral("\t");
  lines[2] = QStringLiteral("Gender : FEMALE\t");
  lines.insert(0, QStringLiteral("Age : 104 years\t"));
  lines.insert(0, QStringLiteral("Birth : about 05/03/1961 (told)\t"));
  MeasurementData d;
  ASSERT_TRUE(ParseMeasurementLines(lines, &d));
  EXPECT_EQ(d.name, longName);
  EXPECT_EQ(d.gender, QStringLiteral("FEMALE"));
  EXPECT_EQ(d.age, QStringLiteral("104 years"));
  EXPECT_EQ(d.birth, QStringLiteral("about 05/03/1961 (told)"));
  EXPECT_EQ(d.type, QStringLiteral("H"));

  // A second file without name, age and birth lines: nothing of the first one survives.
  ASSERT_TRUE(ParseMeasurementLines(FileWith(Rows({5, 6, 7, 8, 9, 10}), Rows({11, 12, 13, 14, 15, 16})), &d));
  EXPECT_TRUE(d.name == QStringLiteral("KIM") && d.age.isEmpty() && d.birth.isEmpty()) << d.age.toStdString();
  EXPECT_EQ(d.levels, (SixBandLevels{5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
}

// Found by fuzzing: a header value holding "Left Ear" started the levels, so the file that
// was written could not be read back.
TEST(MeasurementFile, HeaderValueHoldingTheBlockNameReadsBack) {
  MeasurementData d;
  ASSERT_TRUE(ParseMeasurementLines(FileWith(Rows({5, 6, 7, 8, 9, 10}), Rows({11, 12, 13, 14, 15, 16})), &d));
  d.name = QStringLiteral("Left Ear Clinic");
  d.id = QStringLiteral("Right Ear 7");
  MeasurementData back;
  ASSERT_TRUE(ParseMeasurementLines(MeasurementFileLines(d), &back));
  EXPECT_EQ(back.name, d.name);
  EXPECT_EQ(back.id, d.id);
  EXPECT_EQ(back.type, d.type);
  EXPECT_EQ(back.levels, d.levels);
}

TEST(MeasurementFile, UnsupportedFilesAreRefusedAndChangeNothing) {
  const QList<int> six = {5, 6, 7, 8, 9, 10};
  struct Case {
    const char *what;
    QStringList lines;
    bool accepted;
    const char *reason = "";  // the second line of the refusal, if any
  } const cases[] = {
      {"complete", FileWith(Rows(six), Rows(six)), true},
      {"left row missing", FileWith(Rows({5, 6, 7, 8, 9}), Rows(six)), false},
      {"right row missing", FileWith(Rows(six), Rows({5, 6, 7, 8, 9})), false},
      {"left frequency twice, one missing", FileWith(Rows(six, {250, 500, 500, 2000, 4000, 8000}), Rows(six)), false},
      {"left frequency twice, all present",
       FileWith(Rows({5, 6, 7, 8, 9, 10, 44}, {250, 500, 1000, 2000, 4000, 8000, 1000}), Rows(six)), true},
      {"right block with seven rows", FileWith(Rows(six), Rows({5, 6, 7, 8, 9, 10, 11}, {250, 500, 1000, 2000, 4000, 8000, 8000})), false},
      {"level 104", FileWith(Rows(six), Rows({5, 6, 7, 8, 9, 104})), false,
       "The level \"104.000000\" at 8000 Hz of the right ear is not a number from 0 to 103."},
      {"level -1", FileWith(Rows({-1, 6, 7, 8, 9, 10}), Rows(six)), false,
       "The level \"-1.000000\" at 250 Hz of the left ear is not a number from 0 to 103."},
      {"level not a number", FileWith(Rows(six), QStringList(Rows(six)).replaceInStrings("09.000000", "abc")), false,
       "The level \"abc\" at 4000 Hz of the right ear is not a number from 0 to 103."},
      {"no Left Ear line", FileWith(Rows(six), Rows(six), false), false},
      {"300 Hz before the right block is complete", FileWith(Rows(six), Rows({5, 6, 7, 8, 9, 10}, {250, 500, 300, 2000, 4000, 8000})), false},
      {"300 Hz after six right rows", FileWith(Rows(six), Rows({5, 6, 7, 8, 9, 10, 11}, {250, 500, 1000, 2000, 4000, 8000, 300})), true},
      {"unknown layout", {QStringLiteral("hello"), QStringLiteral("1\t2\t3")}, false},
      {"empty file", {}, false},
  };
  for (const Case &c : cases) {
    MeasurementData d;
    d.name = QStringLiteral("earlier");
    const MeasurementReadResult r = ParseMeasurementLines(c.lines, &d);
    EXPECT_EQ(bool(r), c.accepted) << c.what;
    if (!c.accepted) {
      EXPECT_EQ(r.status, MeasurementReadStatus::NotSupported) << c.what;
      const QString reason = QString::fromUtf8(c.reason);
      EXPECT_EQ(r.error, QStringLiteral("Not a supported file.") + (reason.isEmpty() ? QString() : "\r\n" + reason))
          << c.what;
      EXPECT_EQ(d.name, QStringLiteral("earlier")) << c.what;
    }
  }
  MeasurementData d;
  MeasurementData kept;
  ASSERT_TRUE(ParseMeasurementLines(FileWith(Rows({5, 6, 7, 8, 9, 10, 44}, {250, 500, 1000, 2000, 4000, 8000, 1000}),
                                             Rows(six)),
                                    &kept));
  EXPECT_EQ(kept.levels[SemiLevelIndex(kEarLeft, 2)], 44);  // the later of two rows wins

  // A file that cannot be read says why.
  QTemporaryDir dir;
  const QString huge = dir.filePath(QStringLiteral("huge.txt"));
  WriteRaw(huge, QByteArray(kMaxResultFileBytes + 1, '\n'));
  const std::pair<QString, const char *> unreadable[] = {
      {dir.filePath(QStringLiteral("missing.txt")), "No such file or directory"},
      {dir.path(), "it is a folder"},
      {huge, "far larger than any result file"},
  };
  for (const auto &[path, reason] : unreadable) {
    const MeasurementReadResult r = ReadMeasurementFile(path, &d);
    EXPECT_EQ(r.status, MeasurementReadStatus::CannotOpen) << reason;
    EXPECT_TRUE(r.error.contains(QString::fromLatin1(reason))) << r.error.toStdString();
  }
  // A file read but not in the files' code page is refused in the usual words with the
  // reason below (a BOM once read as the lone foreign .txt the others refused); a named pipe
  // cannot be read at all.
  for (const ForeignFile &f : MakeForeignFiles(dir.path(), ReadAll(DataPath("sixband_hong.txt")), 2, "txt")) {
    SCOPED_TRACE(f.what.toStdString());
    MeasurementData kept;
    kept.name = QStringLiteral("earlier");
    const MeasurementReadResult r = ReadMeasurementFile(f.path, &kept);
    const bool pipe = f.what == QLatin1String("named pipe");
    EXPECT_EQ(r.status, pipe ? MeasurementReadStatus::CannotOpen : MeasurementReadStatus::NotSupported);
    const QStringList shown = r.error.split(QStringLiteral("\r\n"));
    ASSERT_EQ(shown.size(), pipe ? 1 : 2) << r.error.toStdString();
    if (!pipe) {
      EXPECT_EQ(shown[0], QStringLiteral("Not a supported file."));
    }
    EXPECT_TRUE(shown.back().contains(f.reason)) << r.error.toStdString();
    EXPECT_EQ(kept.name, QStringLiteral("earlier"));
  }
}

// Both readers of this folder refuse a file with CR line ends or CR CR LF (once read as
// "cut short" or as one long line without the tag) and an empty file, in the one wording
// every reader shares, and take nothing from it; the same file with CR LF, with empty lines
// after it or with LF alone loads.
TEST(ResultReaders, OtherLineEndsAndEmptyFilesAreRefusedInOneWording) {
  QTemporaryDir dir;
  for (const LineEndFile &f : MakeLineEndFiles(dir.path(), ReadAll(DataPath("sixband_hong.txt")), "txt")) {
    SCOPED_TRACE(f.what.toStdString());
    MeasurementData d;
    d.name = QStringLiteral("earlier");
    const MeasurementReadResult r = ReadMeasurementFile(f.path, &d);
    if (f.refusal.isEmpty()) {
      ASSERT_TRUE(r) << r.error.toStdString();
      EXPECT_EQ(d.levels, kLevels);
      EXPECT_EQ(d.name, QStringLiteral("홍길동"));
      continue;
    }
    EXPECT_EQ(r.status, MeasurementReadStatus::NotSupported);
    EXPECT_EQ(r.error, QStringLiteral("Not a supported file.\r\n") + f.refusal);
    EXPECT_EQ(d.name, QStringLiteral("earlier"));
    EXPECT_EQ(d.levels[0], kLevelCodeUntested);
  }
  QDir(dir.path()).mkdir(QStringLiteral("dgs"));
  const AnalysisTables expected = SixBandAnalysisTables(ClientInfo{}, kLevels);
  for (const LineEndFile &f :
       MakeLineEndFiles(dir.filePath(QStringLiteral("dgs")), ReadAll(DataPath("sixband_hong.dgs")), "dgs")) {
    SCOPED_TRACE(f.what.toStdString());
    AnalysisTables t;
    t.info.name = QStringLiteral("earlier");
    MissingValues missing;
    const FileStatus st = ReadAnalysisFile(f.path, &t, &missing);
    if (f.refusal.isEmpty()) {
      ASSERT_TRUE(st) << st.error.toStdString();
      EXPECT_EQ(t.level, expected.level);
      EXPECT_EQ(t.info.name, QStringLiteral("홍길동"));
      EXPECT_FALSE(missing.Any());
      continue;
    }
    EXPECT_EQ(st.error, QFileInfo(f.path).fileName() + QStringLiteral(" The file is not an environment file.\r\n") +
                            f.refusal);
    EXPECT_EQ(t.info.name, QStringLiteral("earlier"));
    EXPECT_EQ(t.level, AnalysisTables().level);
  }
}

TEST(MeasurementFile, LoadSetsTheIdentity) {
  g_strContact = QStringLiteral("BONE");
  g_strTransducerTag = QStringLiteral("H");
  MeasurementData d;
  d.id = QStringLiteral("1");
  d.name = QStringLiteral("홍길동");
  d.gender = QStringLiteral("FEMALE");
  d.birth = QStringLiteral("05/03/1961");
  const std::pair<const char *, const char *> types[] = {{"E", "EAR PHONES"}, {"H", "HEAD PHONES"}, {"X", "X"}};
  for (auto [type, transducer] : types) {
    d.type = QString::fromLatin1(type);
    ApplyMeasurementToClient(d);
    EXPECT_EQ(g_strTransducer, QString::fromLatin1(transducer));
  }
  EXPECT_EQ(g_strContact, QStringLiteral("AIR"));
  EXPECT_EQ(g_strClientName, QStringLiteral("홍길동"));
  EXPECT_EQ(g_strClientSex, QStringLiteral("FEMALE"));
  EXPECT_EQ(g_strTransducerTag, QStringLiteral("H"));  // a load never changes the tag
  EXPECT_EQ(CurrentMeasurementData(kLevels).type, QStringLiteral("H"));
}

// A loaded sex that names one of the two values is stored as that value, so that the SEX box
// and the next save agree; any other text is kept as the file gives it (Connect then asks).
TEST(MeasurementFile, ALoadedSexIsStoredAsOneOfItsTwoValuesWhereItNamesOne) {
  const std::pair<const char *, const char *> cases[] = {
      {"FEMALE", "FEMALE"}, {"female", "FEMALE"}, {" Male ", "MALE"}, {"mALE", "MALE"},
      {"unknown", "unknown"}, {"", ""}, {"FE MALE", "FE MALE"}};
  for (auto [loaded, stored] : cases) {
    MeasurementData d;
    d.gender = QString::fromLatin1(loaded);
    ApplyMeasurementToClient(d);
    EXPECT_EQ(g_strClientSex, QString::fromLatin1(stored)) << "measurement file: " << loaded;
    AnalysisTables t;
    t.info.gender = QString::fromLatin1(loaded);
    g_strClientSex.clear();
    ApplyAnalysisToBandTables(t, false);
    EXPECT_EQ(g_strClientSex, QString::fromLatin1(stored)) << "analysis file: " << loaded;
  }
}

TEST(MeasurementFile, SaveTargetsAndExistingFiles) {
  struct Case {
    const char *chosen, *text, *analysis;
  } const cases[] = {
      {"/d/x_M", "/d/x_M.txt", "/d/x_M.dgs"},
      {"/d/x_M.txt", "/d/x_M.txt", "/d/x_M.dgs"},
      {"/d/x_M.TXT", "/d/x_M.txt", "/d/x_M.dgs"},
      {"/d/x_M.dgs", "/d/x_M.txt", "/d/x_M.dgs"},
      {"/d/x.2021", "/d/x.2021.txt", "/d/x.2021.dgs"},
  };
  for (const Case &c : cases) {
    const MeasurementTargets t = MeasurementSaveTargets(QString::fromLatin1(c.chosen));
    EXPECT_EQ(t.textPath, QString::fromLatin1(c.text));
    EXPECT_EQ(t.analysisPath, QString::fromLatin1(c.analysis));
  }

  QTemporaryDir dir;
  const MeasurementTargets t = MeasurementSaveTargets(dir.filePath(QStringLiteral("same_day_M")));
  EXPECT_TRUE(ExistingTargets(t).isEmpty());
  WriteRaw(t.analysisPath, "x");
  EXPECT_EQ(ExistingTargets(t), QStringList{t.analysisPath});
}

// A save writes both files or neither: a failure on either leaves no lone half result.
TEST(MeasurementFile, FailedSaveLeavesNeitherFile) {
  SetHongClient();
  const MeasurementData data = CurrentMeasurementData(kLevels);
  const AnalysisTables tables = SixBandAnalysisTables(CurrentClientInfo(), kLevels);
  QTemporaryDir dir;
  const QString plain = dir.filePath(QStringLiteral("plain"));
  WriteRaw(plain, "x");
  // The text file's folder is a plain file: no analysis file appears.
  const MeasurementTargets first{plain + QStringLiteral("/a.txt"), dir.filePath(QStringLiteral("a.dgs"))};
  FileStatus st = WriteMeasurementResult(first, data, tables);
  EXPECT_FALSE(st);
  EXPECT_FALSE(QFileInfo::exists(first.analysisPath));

  // A folder named like the analysis file: no text file appears, and an older one stays.
  const MeasurementTargets second = MeasurementSaveTargets(dir.filePath(QStringLiteral("b_M")));
  ASSERT_TRUE(QDir().mkpath(second.analysisPath));
  st = WriteMeasurementResult(second, data, tables);
  EXPECT_FALSE(st);
  EXPECT_TRUE(st.error.startsWith(QStringLiteral("Cannot write"))) << st.error.toStdString();
  EXPECT_TRUE(st.error.contains(QStringLiteral("folder"))) << st.error.toStdString();
  EXPECT_FALSE(QFileInfo::exists(second.textPath));
  EXPECT_TRUE(ExistingTargets(second).isEmpty());  // a folder is no file to replace
  WriteRaw(second.textPath, "older");
  EXPECT_FALSE(WriteMeasurementResult(second, data, tables));
  QFile older(second.textPath);
  ASSERT_TRUE(older.open(QIODevice::ReadOnly));
  EXPECT_EQ(older.readAll(), QByteArray("older"));
}

// A save keeps the lines of the analysis file it replaces that the result does not hold, so
// a file there that cannot be read that way is not replaced: the save says why in its own
// words and leaves everything as it was.
TEST(MeasurementFile, ASaveThatCannotReadTheFileItReplacesSaysWhy) {
  SetHongClient();
  QTemporaryDir dir;
  const QString huge = dir.filePath(QStringLiteral("huge_M.dgs"));
  WriteRaw(huge, QByteArray("[Roduziza]\r\nZOLK=ANALYSIS\r\n") + QByteArray(kMaxResultFileBytes, ';'));
  const QString pipe = dir.filePath(QStringLiteral("pipe_M.dgs"));
  ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
  const PipeDeadline deadline(pipe);
  const QString bom = dir.filePath(QStringLiteral("bom_M.dgs"));
  WriteRaw(bom, "\xEF\xBB\xBF" + ReadAll(DataPath("sixband_hong.dgs")));
  const std::pair<QString, const char *> existing[] = {
      {huge, "It is larger than 1048576 bytes, far larger than any result file."},
      {pipe, "It is a named pipe, not a regular file."},
      {bom, "It begins with a UTF-8 byte-order mark"},
  };
  for (const auto &[path, reason] : existing) {
    SCOPED_TRACE(path.toStdString());
    const QByteArray before = path == pipe ? QByteArray() : ReadAll(path);  // a pipe is not read
    const MeasurementTargets targets = MeasurementSaveTargets(path);
    const FileStatus saves[] = {
        WriteAnalysisFile(path, SixBandAnalysisTables(CurrentClientInfo(), kLevels)),
        WriteMeasurementResult(targets, CurrentMeasurementData(kLevels),
                               SixBandAnalysisTables(CurrentClientInfo(), kLevels)),
    };
    for (const FileStatus &st : saves) {
      const QStringList shown = st.error.split(QStringLiteral("\r\n"));
      ASSERT_EQ(shown.size(), 2) << st.error.toStdString();
      EXPECT_EQ(shown[0], QStringLiteral("Cannot write \"%1\": the file already there cannot be replaced.")
                              .arg(QDir::toNativeSeparators(path)));
      EXPECT_TRUE(shown[1].startsWith(QString::fromLatin1(reason))) << shown[1].toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(targets.textPath));  // both files or neither
    if (!before.isEmpty()) {
      EXPECT_EQ(ReadAll(path), before);
    }
  }
}

}  // namespace
