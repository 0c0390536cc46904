// The prescription (its two worked audiograms, the file reading and its refusals) and the
// fitting setting file (round trip, layout, refusals).
#include "fitting/eq_bands.h"
#include "fitting/eq_setting_file.h"
#include "fitting/prescription.h"
#include "platform/codepage.h"
#include "platform/profile.h"
#include "results/measurement_file.h"
#include "support/file_helpers.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QStringList Gains(const EqEarFit &fit) {
  QStringList out;
  for (size_t i = 1; i < 6; ++i) out << FormatEqGain(fit.gain[i]);
  return out;
}

EqThresholds Audiogram(double t250, double t500, double t1k, double t2k, double t4k, double t8k) {
  return {t250, t500, t1k, t2k, t4k, (t4k + t8k) * 0.5, t8k};
}

TEST(Prescription, FlatAudiogramsAllGiveTheSameGains) {
  for (double level : {5.0, 30.0, 103.0}) {
    const EqThresholds t = CalcPrescription(Audiogram(level, level, level, level, level, level));
    const double expected[7] = {0.88, -0.52, 1.68, -0.32, -6.12, -0.92, 3.68};
    for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(t[i], expected[i], 1e-9) << level << " " << i;
    const EqEarFit fit = ApplyPrescriptionForEar(t);
    EXPECT_EQ(Gains(fit), QStringList({"1.2", "3.9", "1.8", "-3.8", "3.2"})) << level;
    // Drawn target: the targets lifted by L = 6 - |1.68| = 4.32.
    EXPECT_NEAR(fit.plot[2], 1.68 + 4.32, 1e-9);
  }
}

TEST(Prescription, SlopingAudiogramPushesOppositeSignsApart) {
  const EqThresholds t = CalcPrescription(Audiogram(5, 10, 20, 30, 40, 60));
  const double expected[7] = {-7.82, -7.22, -1.02, 0.98, -0.82, 6.0, 6.0};
  for (size_t i = 0; i < 7; ++i) EXPECT_NEAR(t[i], expected[i], 1e-9) << i;
  const EqEarFit fit = ApplyPrescriptionForEar(t);
  EXPECT_EQ(Gains(fit), QStringList({"-3.2", "0.5", "2.6", "-0.0", "8.0"}));
  EXPECT_LT(fit.gain[4], 0.0);
  EXPECT_EQ(fit.gain[5], 8.0);
}

TEST(Prescription, LoudestAt250HzLowersTheLiftBase) {
  // 250 Hz target the largest of the six: M is taken 3 lower before L is formed.
  const EqThresholds targets = {5.0, 1.0, 0.0, -1.0, -2.0, -3.0, 0.0};
  const EqEarFit fit = ApplyPrescriptionForEar(targets);
  EXPECT_NEAR(fit.plot[0] - targets[0], 6.0 - 2.0, 1e-12);
}

// The audiogram of a file that must load.
EqAudiogram Loaded(const QString &path) {
  EqAudiogram a;
  const FileStatus st = ReadEqAudiogram(path, &a);
  EXPECT_TRUE(st) << path.toStdString() << ": " << st.error.toStdString();
  return a;
}

// A refusal's lines: the reader's usual words first, the reason (if any) after.
QStringList Lines(const FileStatus &st) {
  EXPECT_FALSE(st);
  return st.error.split(QStringLiteral("\r\n"));
}

class EqFileTest : public ::testing::Test {
 protected:
  QString Path(const char *name) const { return dir_.filePath(QString::fromLatin1(name)); }
  QString WriteText(const char *name, const QString &text) {
    const QString p = Path(name);
    WriteRaw(p, text.toLatin1());
    return p;
  }
  // A measurement file as the 6-band window writes it, different ears.
  QString SavedMeasurement() {
    MeasurementData d;
    const int left[6] = {5, 10, 20, 30, 40, 60};
    const int right[6] = {30, 30, 30, 30, 30, 30};
    for (int b = 0; b < kSemiBands; ++b) {
      d.levels[static_cast<size_t>(SemiLevelIndex(0, b))] = static_cast<LevelCode>(left[b]);
      d.levels[static_cast<size_t>(SemiLevelIndex(1, b))] = static_cast<LevelCode>(right[b]);
    }
    const MeasurementTargets targets = MeasurementSaveTargets(Path("kim.txt"));
    EXPECT_TRUE(WriteMeasurementResult(targets, d, SixBandAnalysisTables(ClientInfo{}, d.levels)));
    return targets.textPath;
  }
  QTemporaryDir dir_;
};

TEST_F(EqFileTest, TextAndAnalysisFilesOfOneSaveGiveTheSameThresholds) {
  const QString txt = SavedMeasurement();
  QString dgs = txt;
  dgs.replace(QStringLiteral(".txt"), QStringLiteral(".dgs"));
  for (const QString &path : {txt, dgs}) {
    const EqAudiogram a = Loaded(path);
    EXPECT_EQ(a.left, Audiogram(5, 10, 20, 30, 40, 60)) << path.toStdString();
    EXPECT_EQ(a.right, Audiogram(30, 30, 30, 30, 30, 30)) << path.toStdString();
  }
  // Renamed, the kind still follows the content.
  ASSERT_TRUE(QFile::copy(dgs, Path("analysis.txt")));
  EXPECT_EQ(Loaded(Path("analysis.txt")).left, Audiogram(5, 10, 20, 30, 40, 60));
}

TEST_F(EqFileTest, AnalysisFileWithTheTagAlwaysLoadsMissingKeysAsFive) {
  const QString p = WriteText("bare.dgs", "[Roduziza]\r\nZOLK=ANALYSIS\r\n[RIGHT]\r\n2 B# OCTAVE=40\r\n");
  const EqAudiogram a = Loaded(p);
  EXPECT_EQ(a.left, Audiogram(5, 5, 5, 5, 5, 5));
  EXPECT_EQ(a.right, Audiogram(5, 5, 40, 5, 5, 5));
}

TEST_F(EqFileTest, TextReadingKeepsItsOwnTolerances) {
  // Rows of other frequencies are skipped (the 6-band reader would stop there); a 6 kHz row
  // counts as one of the six and is then replaced by the interpolation.
  const QString p = WriteText("odd.txt",
                              "Left Ear\r\n250\t10.000000\r\n3000\t99.000000\r\n8000\t50.000000\r\n"
                              "Right Ear\r\n250\t20.000000\r\n500\t21.000000\r\n1000\t22.000000\r\n"
                              "4000\t24.000000\r\n6000\t90.000000\r\n8000\t28.000000\r\n");
  const EqAudiogram a = Loaded(p);
  EXPECT_EQ(a.left, (EqThresholds{10, 0, 0, 0, 0, 25, 50}));
  EXPECT_EQ(a.right, (EqThresholds{20, 21, 22, 0, 24, 26, 28}));
  // What the file does not hold is listed, so that no ear is fitted from the zeros.
  EXPECT_EQ(a.leftMissing, (QList<int>{500, 1000, 2000, 4000}));
  EXPECT_EQ(a.rightMissing, (QList<int>{2000}));
  EXPECT_FALSE(a.Complete(0));
  EXPECT_EQ(a.unusedRows,
            (QStringList{"The row at 3000 Hz of the left ear is not used: the file's frequencies are 250, 500, 1000, "
                         "2000, 4000 and 8000 Hz.",
                         "The row at 6000 Hz of the right ear is not used: the file's frequencies are 250, 500, 1000, "
                         "2000, 4000 and 8000 Hz."}));
  // "Left Ear" straight into "Right Ear": loads, the left ear stays at zero and is missing.
  const EqAudiogram b = Loaded(WriteText("noleft.txt",
                                         "Left Ear\r\nRight Ear\r\n250\t1\r\n500\t2\r\n1000\t3\r\n"
                                         "2000\t4\r\n4000\t5\r\n8000\t6\r\n"));
  EXPECT_EQ(b.left, EqThresholds{});
  EXPECT_EQ(b.leftMissing.size(), 6);
  EXPECT_TRUE(b.Complete(1));
  EXPECT_EQ(EarNotHeldMessage(0, b.leftMissing),
            "The file holds no levels for the left ear, so no prescription is made for it. "
            "The bands keep the values they hold.");
  EXPECT_EQ(EarNotHeldMessage(1, {2000, 8000}),
            "The file holds no levels for the right ear at 2000 and 8000 Hz, so no prescription is made for it. "
            "The bands keep the values they hold.");
}

// Files that hold no audiogram are refused with the usual words alone; a level that is no
// level is refused naming it on a second line.
TEST_F(EqFileTest, FilesThatAreNotAudiogramsAreRefused) {
  QString rows;
  for (int i = 0; i < 262; ++i) rows += QStringLiteral("250\t10.000000\r\n");
  const QString right = QStringLiteral("Right Ear\r\n500\t2\r\n1000\t3\r\n2000\t4\r\n4000\t5\r\n8000\t6\r\n");
  const struct {
    const char *name;
    QString text;
    const char *reason;  // empty: the usual words alone
  } cases[] = {
      {"noleft.txt", "Right Ear\r\n250\t1\r\n500\t2\r\n1000\t3\r\n2000\t4\r\n4000\t5\r\n8000\t6\r\n", ""},
      {"seven.txt", "Left Ear\r\n" + right + "250\t1\r\n6000\t5\r\n", ""},
      // 262 rows: a one-byte counter would wrap to 6.
      {"long.txt", "Left Ear\r\nRight Ear\r\n" + rows, ""},
      {"empty.txt", "", "Cannot read \""},  // that it is empty, as every reader says it
      // A level is read through its first five characters.
      {"level.txt", "Left Ear\r\n250\t104.000000\r\n" + right + "250\t1\r\n",
       "The level \"104.0\" at 250 Hz of the left ear is not a number from 0 to 103."},
      {"nan.txt", "Left Ear\r\n" + right + "250\tnan\r\n", "The level \"nan\" at 250 Hz of the right ear"},
      {"neg.txt", "Left Ear\r\n" + right + "250\t-1\r\n", "The level \"-1\" at 250 Hz of the right ear"},
      // Read as far as it is a number, "5abc" would give a threshold the file never held.
      {"text.txt", "Left Ear\r\n1000\t5abc\r\n" + right + "250\t1\r\n", "The level \"5abc\" at 1000 Hz of the left ear"},
      {"bad.dgs", "[Roduziza]\r\nZOLK=ANALYSIS\r\n[LEFT]\r\n1 C  OCTAVE=250\r\n",
       "The value \"250\" of \"1 C  OCTAVE\" in section LEFT is not a whole number from 0 to 103."},
      {"text.dgs", "[Roduziza]\r\nZOLK=ANALYSIS\r\n[RIGHT]\r\n4 B# OCTAVE=40abc\r\n",
       "The value \"40abc\" of \"4 B# OCTAVE\" in section RIGHT"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EqAudiogram a;
    a.left[0] = 77;
    const QStringList lines = Lines(ReadEqAudiogram(WriteText(c.name, c.text), &a));
    EXPECT_EQ(lines[0], kNotSupportedMessage);
    if (*c.reason == 0) {
      EXPECT_EQ(lines.size(), 1);
    } else {
      ASSERT_EQ(lines.size(), 2);
      EXPECT_TRUE(lines[1].startsWith(QString::fromLatin1(c.reason))) << lines[1].toStdString();
    }
    EXPECT_EQ(a.left[0], 77) << "a refused file leaves the audiogram alone";
  }
}

// Both readers refuse a file they cannot read with their usual words, and say why on a
// second line.
TEST_F(EqFileTest, UnreadableFilesAreRefusedWithTheirReason) {
  // One file that both readers take.
  const QByteArray both = "[Ruvidoz]\r\nWV Wizard=YES\r\n[Roduziza]\r\nZOLK=ANALYSIS\r\n[LEFT]\r\n2 B# OCTAVE=40\r\n";
  WriteRaw(Path("both.ini"), both);
  WriteRaw(Path("locked.ini"), both);
  ASSERT_EQ(::chmod(QFile::encodeName(Path("locked.ini")).constData(), 0), 0);
  // Others may pass through the folder, so only the file's own mode keeps them out.
  ASSERT_EQ(::chmod(QFile::encodeName(dir_.path()).constData(), 0755), 0);
  WriteRaw(Path("huge.ini"), both + QByteArray(kMaxResultFileBytes, ';'));
  ASSERT_TRUE(QDir().mkpath(Path("folder.ini")));

  // Each reader as a text: empty when the file was taken, else its refusal.
  struct Reader {
    const char *name;
    QString (*read)(const QString &path);
    QString (*usual)(const QString &path);
  } const readers[] = {
      {"setting",
       [](const QString &path) {
         EqSettings s;
         s.bands[0].fc = QStringLiteral("untouched");
         const FileStatus st = ReadEqSettingFile(path, &s);
         if (st) return QString();
         EXPECT_EQ(s.bands[0].fc, "untouched");
         return st.error;
       },
       [](const QString &path) { return QFileInfo(path).fileName() + " The file is not an environment file."; }},
      {"audiogram",
       [](const QString &path) {
         EqAudiogram a;
         a.left[0] = 77;
         const FileStatus st = ReadEqAudiogram(path, &a);
         if (st) return QString();
         EXPECT_EQ(a.left[0], 77);
         return st.error;
       },
       [](const QString &) { return kNotSupportedMessage; }},
  };
  struct Case {
    QString path;
    QString reason;
    bool noConverter = false;
    bool asNobody = false;
  };
  std::vector<Case> cases = {
      {Path("missing.ini"), "No such file or directory"},
      {Path("folder.ini"), "it is a folder"},
      {Path("huge.ini"), "larger than 1048576 bytes"},
      {Path("locked.ini"), "Permission denied", false, true},
      {Path("both.ini"), "CP949", true},
  };
  // The file both take, with a Korean comment first, not in the files' code page.
  const QByteArray korean = ToCp949(QStringLiteral("; 홍길동\r\n")) + both;
  const std::vector<ForeignFile> foreign = MakeForeignFiles(dir_.path(), korean, 1, "ini");
  for (const ForeignFile &f : foreign) cases.push_back({f.path, f.reason});
  for (const Reader &r : readers) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.read(Path("both.ini")), QString());
    for (const Case &c : cases) {
      SCOPED_TRACE(c.path.toStdString());
      QString error;
      if (c.asNobody && ::geteuid() == 0) {
        // Root reads whatever the mode says; the account "nobody" tries instead, and reads
        // the same file once it may. Where a folder above the test's own is closed to others
        // (a chroot's root made by mktemp), nobody reaches neither file, and only the refusal
        // itself can be checked.
        const QString open = AsNobody([&] { return r.read(Path("both.ini")); });
        if (!open.isEmpty()) {
          EXPECT_TRUE(open.contains(QStringLiteral("Permission denied"))) << open.toStdString();
        }
        error = AsNobody([&] { return r.read(c.path); });
      } else {
        if (c.noConverter) SetCp949NameForTests("NO-SUCH-CODEPAGE");
        error = r.read(c.path);
        SetCp949NameForTests({});
      }
      const QStringList lines = error.split(QStringLiteral("\r\n"));
      ASSERT_EQ(lines.size(), 2) << error.toStdString();
      EXPECT_EQ(lines[0], r.usual(c.path));
      EXPECT_TRUE(lines[1].contains(c.reason)) << lines[1].toStdString();
      EXPECT_TRUE(lines[1].contains(QDir::toNativeSeparators(c.path))) << lines[1].toStdString();
    }
  }
}

EqSettings DefaultSettings() {
  EqSettings s;
  for (int k = 0; k < kEqBands; ++k) s.bands[static_cast<size_t>(k)] = EqDefaultBand(k);
  return s;
}

// The prescription's reader (both kinds of file) and the setting file's refuse a file with CR
// line ends or CR CR LF, and an empty one, in the one wording every reader shares, below
// their usual words, and take nothing; the same files with CR LF, with empty lines after the
// last or with LF alone load.
TEST_F(EqFileTest, OtherLineEndsAndEmptyFilesAreRefusedInOneWording) {
  const QString txt = SavedMeasurement();
  QString dgs = txt;
  dgs.replace(QStringLiteral(".txt"), QStringLiteral(".dgs"));
  EqSettings saved = DefaultSettings();
  saved.bands[6].gain = QStringLiteral("-3.2");
  ASSERT_TRUE(WriteEqSettingFile(Path("fit.ini"), saved));
  const struct {
    QString sample;
    const char *ext;
  } samples[] = {{txt, "txt"}, {dgs, "dgs"}, {Path("fit.ini"), "ini"}};
  for (const auto &sample : samples) {
    const QString folder = Path(sample.ext);
    ASSERT_TRUE(QDir().mkpath(folder));
    for (const LineEndFile &f : MakeLineEndFiles(folder, ReadAll(sample.sample), sample.ext)) {
      SCOPED_TRACE((f.path + QLatin1Char(' ') + f.what).toStdString());
      if (QLatin1String(sample.ext) == QLatin1String("ini")) {
        EqSettings s;
        s.bands[6].gain = QStringLiteral("untouched");
        const FileStatus st = ReadEqSettingFile(f.path, &s);
        if (f.refusal.isEmpty()) {
          ASSERT_TRUE(st) << st.error.toStdString();
          EXPECT_EQ(s.bands[6].gain, QStringLiteral("-3.2"));
        } else {
          EXPECT_EQ(st.error, QFileInfo(f.path).fileName() + " The file is not an environment file.\r\n" + f.refusal);
          EXPECT_EQ(s.bands[6].gain, QStringLiteral("untouched"));
        }
        continue;
      }
      EqAudiogram a;
      a.left[0] = 77;
      MissingValues missing;
      const FileStatus st = ReadEqAudiogram(f.path, &a, &missing);
      if (f.refusal.isEmpty()) {
        ASSERT_TRUE(st) << st.error.toStdString();
        EXPECT_EQ(a.left, Audiogram(5, 10, 20, 30, 40, 60));
        EXPECT_EQ(a.right, Audiogram(30, 30, 30, 30, 30, 30));
        EXPECT_FALSE(missing.Any());
      } else {
        EXPECT_EQ(st.error, QStringLiteral("Not a supported file.\r\n") + f.refusal);
        EXPECT_EQ(a.left[0], 77);
      }
    }
  }
}

TEST_F(EqFileTest, SettingFileRoundTripsWithItsLayout) {
  EqSettings s = DefaultSettings();
  s.bands[6].gain = QStringLiteral("-3.2");
  s.bands[1].fc = QStringLiteral("5800");
  s.bands[0].gain = QStringLiteral("5");
  ASSERT_TRUE(WriteEqSettingFile(Path("fit.ini"), s));
  const QByteArray bytes = ReadAll(Path("fit.ini"));
  EXPECT_TRUE(bytes.startsWith("[Ruvidoz]\r\nWV Wizard=YES\r\n[WV Wizard]\r\nFS=24000\r\n[BAND1]\r\nFC=400\r\nQ=0.71\r\n"
                               "GAIN=5\r\nTYPE=High Pass\r\n[BAND2]\r\nFC=5800\r\n"))
      << bytes.toStdString();
  EXPECT_TRUE(bytes.endsWith("[BAND9]\r\nFC=1500\r\nQ=1.0\r\nGAIN=0\r\nTYPE=Peaking\r\n")) << bytes.toStdString();
  EqSettings back;
  ASSERT_TRUE(ReadEqSettingFile(Path("fit.ini"), &back));
  EXPECT_EQ(back.sampleRate, QStringLiteral("24000"));
  for (int k = 0; k < kEqBands; ++k) {
    EXPECT_EQ(back.bands[static_cast<size_t>(k)].fc, s.bands[static_cast<size_t>(k)].fc);
    EXPECT_EQ(back.bands[static_cast<size_t>(k)].gain, s.bands[static_cast<size_t>(k)].gain);
  }
}

TEST_F(EqFileTest, SettingFileUpdatesKeysInPlaceAndKeepsOtherLines) {
  const QString p = WriteText("old.ini", "; written by hand\r\n[BAND3]\r\nGAIN=2\r\nNOTE=keep\r\n");
  EqSettings s = DefaultSettings();
  s.bands[2].gain = QStringLiteral("4.5");
  ASSERT_TRUE(WriteEqSettingFile(p, s));
  const QByteArray bytes = ReadAll(p);
  EXPECT_TRUE(bytes.startsWith("; written by hand\r\n[BAND3]\r\nGAIN=4.5\r\nNOTE=keep\r\nFC=1000\r\n")) << bytes.toStdString();
}

TEST_F(EqFileTest, SettingFileOnlyMarkerGivesResetValuesAndOtherRatesLoad) {
  EqSettings s;
  ASSERT_TRUE(ReadEqSettingFile(WriteText("m.ini", "[Ruvidoz]\r\nWV Wizard=YES\r\n"), &s));
  EXPECT_EQ(s.sampleRate, QStringLiteral("24000"));
  for (int k = 0; k < kEqBands; ++k) {
    const EqBandTexts d = EqDefaultBand(k);
    EXPECT_EQ(s.bands[static_cast<size_t>(k)].fc, d.fc);
    EXPECT_EQ(s.bands[static_cast<size_t>(k)].q, d.q);
    EXPECT_EQ(s.bands[static_cast<size_t>(k)].type, d.type);
  }
  ASSERT_TRUE(ReadEqSettingFile(WriteText("r.ini", "[Ruvidoz]\r\nWV Wizard=YES\r\n[WV Wizard]\r\nFS=16000\r\n"), &s));
  EXPECT_EQ(s.sampleRate, QStringLiteral("16000"));
}

// A setting file we wrote holds 37 values (FS, then FC, Q, GAIN, TYPE of each band; 49
// lines). One cut short is told by the count it lacks and the first, in the writer's order;
// a file holding only its marker lacks all 37 and still reads the reset values.
TEST_F(EqFileTest, SettingFileMissingValuesAreCountedAndTheFirstNamed) {
  EqSettings s = DefaultSettings();
  s.bands[1].gain = QStringLiteral("4.5");
  ASSERT_TRUE(WriteEqSettingFile(Path("fit.ini"), s));
  const QByteArray bytes = ReadAll(Path("fit.ini"));
  QByteArray withoutType = bytes;
  withoutType.replace(withoutType.lastIndexOf("TYPE="), 5, "KIND=");
  const struct {
    const char *name;
    QByteArray file;
    int missing;
    const char *section, *key;
  } cases[] = {
      {"whole", bytes, 0, "", ""},
      {"only the marker", FirstLines(bytes, 2), 37, "WV Wizard", "FS"},
      {"about 20 %: FS and the first band", FirstLines(bytes, 10), 32, "BAND2", "FC"},
      {"BAND2 cut after its FC and Q", FirstLines(bytes, 12), 30, "BAND2", "GAIN"},
      {"the last band's TYPE lost", withoutType, 1, "BAND9", "TYPE"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    WriteRaw(Path("cut.ini"), c.file);
    EqSettings read;
    MissingValues m;
    ASSERT_TRUE(ReadEqSettingFile(Path("cut.ini"), &read, &m));
    EXPECT_EQ(m.missing, c.missing);
    EXPECT_EQ(m.expected, 37);
    EXPECT_EQ(m.firstSection, QLatin1String(c.section));
    EXPECT_EQ(m.firstKey, QLatin1String(c.key));
    // What the file holds is read; BAND2's GAIN only where it is there.
    EXPECT_EQ(read.bands[1].gain, c.missing == 0 || c.missing == 1 ? QStringLiteral("4.5") : QStringLiteral("0"));
  }
}

// The prescription counts an analysis file's missing values over the whole file, as the
// other readers of it do; a text file that lacks rows is refused instead.
TEST_F(EqFileTest, AudiogramMissingValuesAreThoseOfTheWholeAnalysisFile) {
  const QString txt = SavedMeasurement();
  QString dgs = txt;
  dgs.replace(QStringLiteral(".txt"), QStringLiteral(".dgs"));
  EqAudiogram a;
  MissingValues m;
  for (const QString &path : {txt, dgs}) {
    ASSERT_TRUE(ReadEqAudiogram(path, &a, &m));
    EXPECT_EQ(m.missing, 0) << path.toStdString();
  }
  // Cut after the left ear's second row: the prescription's 2 kHz and above are defaults.
  WriteRaw(Path("cut.dgs"), FirstLines(ReadAll(dgs), 12 + 2 * 37));
  ASSERT_TRUE(ReadEqAudiogram(Path("cut.dgs"), &a, &m));
  EXPECT_EQ(m.missing, 512 - 8 - 2 * 36);
  EXPECT_EQ(m.firstSection, QStringLiteral("LEFT"));
  EXPECT_EQ(m.firstKey, QStringLiteral("3 C  RV FREQ_OPT"));
  EXPECT_EQ(a.left, Audiogram(5, 10, 20, 5, 5, 5));
  EXPECT_EQ(a.right, Audiogram(5, 5, 5, 5, 5, 5));
}

// A file that ends inside a line was cut there, and the value on that line may have lost its
// tail: a threshold of 30 cut to 3, a gain of -2.5 cut to -2. Both readers count it as
// missing and name it as cut; after Yes it takes its default.
TEST_F(EqFileTest, AValueOnACutLastLineIsMissingAndNamedAsCut) {
  QString dgs = SavedMeasurement();
  dgs.replace(QStringLiteral(".txt"), QStringLiteral(".dgs"));
  const QByteArray analysis = ReadAll(dgs);
  EqSettings s = DefaultSettings();
  s.bands[6].gain = QStringLiteral("-2.5");
  s.bands[8].gain = QStringLiteral("3");
  ASSERT_TRUE(WriteEqSettingFile(Path("fit.ini"), s));
  const QByteArray setting = ReadAll(Path("fit.ini"));
  const QString note = QStringLiteral("The file ends inside the value of \"%1\" in section %2: it was cut short");
  const auto expectCut = [&](const MissingValues &m, int missing, const char *section, const char *key) {
    EXPECT_EQ(m.missing, missing);
    EXPECT_EQ(m.firstKey, QLatin1String(key));
    EXPECT_TRUE(MissingValuesPrompt(QStringLiteral("cut"), m).contains(note.arg(QLatin1String(key), QLatin1String(section))));
  };

  // The prescription: right 8 kHz cut from 30 to 3; left 500 Hz cut from 10 to 1.
  const struct {
    const char *name;
    QByteArray file;
    int missing;
    const char *section, *key;
    EqThresholds left, right;
  } audiograms[] = {
      {"right 8 kHz", CutAfter(analysis, "[RIGHT]", "5 B# OCTAVE=3"), 512 - 8 - 11 * 36 - 35, "RIGHT", "5 B# OCTAVE",
       Audiogram(5, 10, 20, 30, 40, 60), Audiogram(30, 30, 30, 30, 30, 5)},
      {"left 500 Hz", CutAfter(analysis, "[LEFT]", "1 B# OCTAVE=1"), 512 - 8 - 35, "LEFT", "1 B# OCTAVE",
       Audiogram(5, 5, 5, 5, 5, 5), Audiogram(5, 5, 5, 5, 5, 5)},
  };
  for (const auto &c : audiograms) {
    SCOPED_TRACE(c.name);
    WriteRaw(Path("cut.dgs"), c.file);
    EqAudiogram a;
    MissingValues m;
    ASSERT_TRUE(ReadEqAudiogram(Path("cut.dgs"), &a, &m));
    expectCut(m, c.missing, c.section, c.key);
    EXPECT_EQ(a.left, c.left);
    EXPECT_EQ(a.right, c.right);
  }

  // The setting file: BAND7's GAIN -2.5 cut to -2, or the last TYPE cut short.
  const struct {
    const char *name;
    QByteArray file;
    int missing;
    const char *section, *key;
  } settings[] = {
      {"a gain", CutAfter(setting, "[BAND7]", "GAIN=-2"), 2 + 4 * 2, "BAND7", "GAIN"},
      {"the last type", CutAfter(setting, "[BAND9]", "TYPE=Peak"), 1, "BAND9", "TYPE"},
  };
  for (const auto &c : settings) {
    SCOPED_TRACE(c.name);
    WriteRaw(Path("cut.ini"), c.file);
    EqSettings read;
    MissingValues m;
    ASSERT_TRUE(ReadEqSettingFile(Path("cut.ini"), &read, &m));
    expectCut(m, c.missing, c.section, c.key);
    EXPECT_EQ(read.bands[6].gain, c.missing == 1 ? QStringLiteral("-2.5") : QStringLiteral("0"));
    EXPECT_EQ(read.bands[8].gain, c.missing == 1 ? QStringLiteral("3") : QStringLiteral("0"));
  }
}

// Without the marker a file is refused with the usual words alone; a value that is no number
// is named on a second line.
TEST_F(EqFileTest, SettingFilesWithoutTheMarkerOrWithABadNumberAreRefusedWhole) {
  const struct {
    const char *name;
    const char *text;
    const char *reason;  // empty: the usual words alone
  } cases[] = {
      {"lower.ini", "[Ruvidoz]\r\nWV Wizard=yes\r\n[BAND1]\r\nFC=900\r\n", ""},
      {"none.ini", "[BAND1]\r\nFC=900\r\n", ""},
      {"zero.ini", "[Ruvidoz]\r\nWV Wizard=YES\r\n[WV Wizard]\r\nFS=0\r\n[BAND1]\r\nFC=900\r\n",
       "The value \"0\" of \"FS\" in section WV Wizard is not a number above 0."},
      {"nan.ini", "[Ruvidoz]\r\nWV Wizard=YES\r\n[WV Wizard]\r\nFS=nan\r\n", "The value \"nan\" of \"FS\""},
      {"neg.ini", "[Ruvidoz]\r\nWV Wizard=YES\r\n[WV Wizard]\r\nFS=-24000\r\n", "The value \"-24000\" of \"FS\""},
      {"inf.ini", "[Ruvidoz]\r\nWV Wizard=YES\r\n[WV Wizard]\r\nFS=inf\r\n", "The value \"inf\" of \"FS\""},
      // Every number must be wholly one: the window would show the text and send its start.
      {"fstext.ini", "[Ruvidoz]\r\nWV Wizard=YES\r\n[WV Wizard]\r\nFS=24000Hz\r\n", "The value \"24000Hz\" of \"FS\""},
      {"gainabc.ini", "[Ruvidoz]\r\nWV Wizard=YES\r\n[BAND1]\r\nGAIN=abc\r\n",
       "The value \"abc\" of \"GAIN\" in section BAND1 is not a number."},
      {"gain5abc.ini", "[Ruvidoz]\r\nWV Wizard=YES\r\n[BAND5]\r\nGAIN=5abc\r\n",
       "The value \"5abc\" of \"GAIN\" in section BAND5 is not a number."},
      {"gainempty.ini", "[Ruvidoz]\r\nWV Wizard=YES\r\n[BAND9]\r\nGAIN=\r\n", "The value \"\" of \"GAIN\" in section BAND9"},
      {"fcnan.ini", "[Ruvidoz]\r\nWV Wizard=YES\r\n[BAND2]\r\nFC=nan\r\n", "The value \"nan\" of \"FC\" in section BAND2"},
      {"qexp.ini", "[Ruvidoz]\r\nWV Wizard=YES\r\n[BAND3]\r\nQ=1e0\r\n", "The value \"1e0\" of \"Q\" in section BAND3"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EqSettings s = DefaultSettings();
    s.bands[0].fc = QStringLiteral("untouched");
    const QStringList lines = Lines(ReadEqSettingFile(WriteText(c.name, QString::fromLatin1(c.text)), &s));
    EXPECT_EQ(lines[0], QString::fromLatin1(c.name) + " The file is not an environment file.");
    if (*c.reason == 0) {
      EXPECT_EQ(lines.size(), 1);
    } else {
      ASSERT_EQ(lines.size(), 2);
      EXPECT_TRUE(lines[1].startsWith(QString::fromLatin1(c.reason))) << lines[1].toStdString();
    }
    EXPECT_EQ(s.bands[0].fc, QStringLiteral("untouched"));
  }
}

// What File save writes loads again as it stands; Apply and Coeff. Trans judge ranges and
// stability.
TEST_F(EqFileTest, SettingFileKeepsNumbersOutsideTheApplyLimitsAndBlanksAroundThem) {
  EqSettings s = DefaultSettings();
  s.bands[1].gain = QStringLiteral("-1000");   // a filter the aid could not run
  s.sampleRate = QStringLiteral("16000.0");
  s.bands[2].fc = QStringLiteral("50");        // under 100 Hz
  s.bands[4].gain = QStringLiteral("40");      // over +10 dB
  s.bands[5].q = QStringLiteral(".2");
  s.bands[6].gain = QStringLiteral(" -3.5 ");
  s.bands[7].gain = QStringLiteral("-0.0");    // as the prescription writes a tiny cut
  ASSERT_TRUE(WriteEqSettingFile(Path("any.ini"), s));
  EqSettings back;
  ASSERT_TRUE(ReadEqSettingFile(Path("any.ini"), &back));
  EXPECT_EQ(back.sampleRate, s.sampleRate);
  for (size_t k = 0; k < kEqBands; ++k) {
    EXPECT_EQ(back.bands[k].fc, s.bands[k].fc) << k;
    EXPECT_EQ(back.bands[k].q, s.bands[k].q) << k;
    EXPECT_EQ(back.bands[k].gain, s.bands[k].gain) << k;
  }
}

TEST_F(EqFileTest, SettingFileSaveReportsAFailure) {
  const FileStatus st = WriteEqSettingFile(Path("no/such/dir/fit.ini"), DefaultSettings());
  EXPECT_FALSE(st);
  EXPECT_FALSE(st.error.isEmpty());

  // A save keeps the other lines of the file it replaces; one it cannot read that way it
  // leaves as it was, and says why in the save's words.
  const QByteArray huge = "[Ruvidoz]\r\nWV Wizard=YES\r\n" + QByteArray(kMaxResultFileBytes, ';');
  WriteRaw(Path("huge.ini"), huge);
  const QStringList lines = Lines(WriteEqSettingFile(Path("huge.ini"), DefaultSettings()));
  EXPECT_EQ(lines, (QStringList{"Cannot write \"" + QDir::toNativeSeparators(Path("huge.ini")) +
                                    "\": the file already there cannot be replaced.",
                                "It is larger than 1048576 bytes, far larger than any result file."}));
  EXPECT_EQ(ReadAll(Path("huge.ini")), huge);

  // Nor does it keep lines that end in CR alone: the file it wrote could not be loaded again.
  for (const QByteArray &lineEnd : {QByteArray("\r"), QByteArray("\r\r\n")}) {
    SCOPED_TRACE(lineEnd.size());
    const QByteArray other = "[Ruvidoz]" + lineEnd + "WV Wizard=YES" + lineEnd;
    WriteRaw(Path("other.ini"), other);
    EXPECT_EQ(Lines(WriteEqSettingFile(Path("other.ini"), DefaultSettings())),
              (QStringList{"Cannot write \"" + QDir::toNativeSeparators(Path("other.ini")) +
                               "\": the file already there cannot be replaced.",
                           "It" + LoneCrReason().mid(2) + "."}));
    EXPECT_EQ(ReadAll(Path("other.ini")), other);
  }
}

}  // namespace
