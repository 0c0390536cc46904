// INI profile files, CP949 text files and the code page conversion.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <climits>

#include "platform/codepage.h"
#include "platform/profile.h"
#include "platform/textfile.h"

namespace {

// "홍길동" in CP949.
const QByteArray kHongCp949("\xC8\xAB\xB1\xE6\xB5\xBF");
const QString kHong = QStringLiteral("홍길동");

QByteArray ReadAll(const QString &path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return QByteArray("<cannot open>");
  return f.readAll();
}

void WriteRaw(const QString &path, const QByteArray &bytes) {
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}

TEST(ProfileRead, NamesMatchRegardlessOfCaseAndOuterBlanksFirstDuplicateWins) {
  IniProfile ini;
  ini.Parse("; a comment=not a key\r\n"
            "[ Roduziza ]\r\n"
            "  ZoLK  =  ANALYSIS  \r\n"
            "[user info]\n"  // LF alone is accepted
            "NAME = \"" + kHongCp949 + " x\"\r\n"
            "Name = second\r\n"
            "QUOTED='single'\r\n"
            "HALF=\"open\r\n"
            "EMPTY =\r\n"
            "no equals sign here\r\n"
            "[LEFT]\r\n"
            "1 C  OCTAVE=12\r\n"
            "[USER INFO]\r\n"
            "ID=from the second section\r\n");
  struct Case {
    const char *section;
    const char *key;
    QString expected;
  };
  const Case cases[] = {
      {"roduziza", "zolk", QStringLiteral("ANALYSIS")},
      {"  RODUZIZA", "ZOLK ", QStringLiteral("ANALYSIS")},
      {"USER INFO", "name", kHong + QStringLiteral(" x")},  // quotes dropped, first key wins
      {"USER INFO", "quoted", QStringLiteral("single")},
      {"USER INFO", "HALF", QStringLiteral("\"open")},      // unmatched quote stays
      {"USER INFO", "EMPTY", QString()},
      {"USER INFO", "ID", QStringLiteral("<default>")},     // only the first section is read
      {"LEFT", " 1 C  OCTAVE ", QStringLiteral("12")},
      {"LEFT", "1 C OCTAVE", QStringLiteral("<default>")},  // inner blanks count
      {"USERINFO", "NAME", QStringLiteral("<default>")},
      {"", "; a comment", QStringLiteral("<default>")},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ini.GetString(QString::fromUtf8(c.section), QString::fromUtf8(c.key), QStringLiteral("<default>")),
              c.expected)
        << c.section << " / " << c.key;
}

// Every line we write ends in CR LF, so a last line without its end is a file cut short and
// its value may have lost its tail ("43" cut to "4"): reading takes that key as missing.
// LF alone is a line end; a CR alone is half of one.
TEST(ProfileRead, AKeyOnACutLastLineReadsAsMissing) {
  const struct {
    const char *bytes;
    bool lastCut;
    const char *value;  // of "[R] B", or null when it reads as missing
  } cases[] = {
      {"[R]\r\nA=1\r\nB=43\r\n", false, "43"},
      {"[R]\nA=1\nB=43\n", false, "43"},
      {"[R]\r\nA=1\r\nB=4", true, nullptr},
      {"[R]\r\nA=1\r\nB=", true, nullptr},
      {"[R]\r\nA=1\r\nB=43\r", true, nullptr},
      {"[R]\r\nA=1\r\nB=43\r\nB=4", true, "43"},  // the first of two is read, as ever
      {"[R]\r\nA=1\r\nB=43\r\n[S", true, "43"},
      {"", false, nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.bytes);
    IniProfile ini;
    ini.Parse(c.bytes);
    EXPECT_EQ(ini.LastLineCut(), c.lastCut);
    const QString r = QStringLiteral("R"), b = QStringLiteral("b");
    EXPECT_EQ(ini.HasKey(r, b), c.value != nullptr);
    EXPECT_EQ(ini.GetString(r, b, QStringLiteral("5")), c.value ? QString::fromLatin1(c.value) : QStringLiteral("5"));
    EXPECT_EQ(ini.KeyCut(r, b), c.lastCut && !c.value && *c.bytes);
    if (*c.bytes) {
      EXPECT_EQ(ini.GetString(r, QStringLiteral("A"), QStringLiteral("-")), QStringLiteral("1"));
    }
  }
}

TEST(ProfileRead, NumbersReadLikeGetPrivateProfileInt) {
  struct Case {
    const char *text;
    int expected;
  } const cases[] = {
      {" 12abc", 12},  {"-5", -5},        {"+7", 7},
      {"99999999999", INT_MAX},            {"-99999999999", INT_MIN},
      {"2147483647", INT_MAX},             {"-2147483648", INT_MIN},
      {"", 0},         {"x", 0},          {"\t42", 42},
      {"4 2", 4},      {"- 3", 0},        {"007", 7},
  };
  for (const Case &c : cases) EXPECT_EQ(ParseProfileInt(QString::fromLatin1(c.text)), c.expected) << '"' << c.text << '"';
}

TEST(ProfileWrite, NewFileKeepsWriteOrderInCp949WithCrLfAndNoBom) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("new.ini"));
  IniProfile ini;
  ASSERT_TRUE(ini.Load(path));  // a missing file is an empty profile
  ini.SetString(QStringLiteral("Roduziza"), QStringLiteral("ZOLK"), QStringLiteral("ANALYSIS"));
  ini.SetString(QStringLiteral("USER INFO"), QStringLiteral("NAME"), kHong);
  ini.SetString(QStringLiteral("USER INFO"), QStringLiteral("AGE"), QString());
  ini.SetString(QStringLiteral("roduziza"), QStringLiteral("COUNT"), QStringLiteral("-3"));  // joins the first section
  ini.SetString(QStringLiteral("LEFT"), QStringLiteral("1 C  OCTAVE"), QStringLiteral("103"));
  ini.SetString(QStringLiteral("USER INFO"), QStringLiteral("NOTE"), QStringLiteral("two\r\nlines"));
  const FileStatus st = ini.Save();
  ASSERT_TRUE(st) << st.error.toStdString();
  const QByteArray expected = "[Roduziza]\r\nZOLK=ANALYSIS\r\nCOUNT=-3\r\n"
                              "[USER INFO]\r\nNAME=" + kHongCp949 + "\r\nAGE=\r\nNOTE=two  lines\r\n"
                              "[LEFT]\r\n1 C  OCTAVE=103\r\n";
  EXPECT_EQ(ReadAll(path), expected);
}

TEST(ProfileWrite, UpdateInPlaceKeepsForeignLines) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("old.ini"));
  WriteRaw(path,
           "; written elsewhere\n"
           "[Foreign]\n"
           "keep=me\n"
           "[user info]\r\n"
           "  name = old\r\n"
           "Name = duplicate\r\n"
           "X-OTHER=1\r\n"
           "\r\n"
           "[Tail]\r\n"
           "last=line");  // no line end at the end
  IniProfile ini;
  ASSERT_TRUE(ini.Load(path));
  ini.SetString(QStringLiteral("USER INFO"), QStringLiteral("NAME"), kHong);
  ini.SetString(QStringLiteral("USER INFO"), QStringLiteral("GENDER"), QStringLiteral("FEMALE"));
  ini.SetString(QStringLiteral("New"), QStringLiteral("k"), QStringLiteral("v"));
  ASSERT_TRUE(ini.Save());
  const QByteArray expected = "; written elsewhere\r\n"
                              "[Foreign]\r\n"
                              "keep=me\r\n"
                              "[user info]\r\n"
                              "NAME=" + kHongCp949 + "\r\n"
                              "Name = duplicate\r\n"
                              "X-OTHER=1\r\n"
                              "GENDER=FEMALE\r\n"
                              "\r\n"
                              "[Tail]\r\n"
                              "last=line\r\n"
                              "[New]\r\n"
                              "k=v\r\n";
  EXPECT_EQ(ReadAll(path), expected);

  IniProfile again;
  ASSERT_TRUE(again.Load(path));
  EXPECT_EQ(again.GetString(QStringLiteral("USER INFO"), QStringLiteral("name")), kHong);
  EXPECT_EQ(again.GetString(QStringLiteral("tail"), QStringLiteral("LAST")), QStringLiteral("line"));
}

// A save over a cut file updates the cut key in place: a stale "B=4" left before the new
// line would be the one read back.
TEST(ProfileWrite, SavingOverACutFileReplacesTheCutLine) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("cut.ini"));
  WriteRaw(path, "[R]\r\nA=1\r\nB=4");
  IniProfile ini;
  ASSERT_TRUE(ini.Load(path));
  ini.SetString(QStringLiteral("R"), QStringLiteral("B"), QStringLiteral("43"));
  ini.SetString(QStringLiteral("R"), QStringLiteral("C"), QStringLiteral("7"));
  ASSERT_TRUE(ini.Save());
  EXPECT_EQ(ReadAll(path), QByteArray("[R]\r\nA=1\r\nB=43\r\nC=7\r\n"));
}

// Found by fuzzing: values with blanks at their ends or wholly in quotes came back changed.
TEST(ProfileWrite, TypedValuesComeBackAsTyped) {
  struct Case {
    QString value;
    QByteArray line;  // as written
  } cases[] = {
      {QStringLiteral("Ann Lee"), "NAME=Ann Lee"},
      {QStringLiteral(" Ann "), "NAME=\" Ann \""},
      {QStringLiteral("\t"), "NAME=\"\t\""},
      {QStringLiteral("\"Q\""), "NAME=\"\"Q\"\""},
      {QStringLiteral("'Q'"), "NAME=\"'Q'\""},
      {QStringLiteral("Ann \"Q\" Lee"), "NAME=Ann \"Q\" Lee"},
      {QStringLiteral("\""), "NAME=\""},
      {QString(), "NAME="},
  };
  for (const Case &c : cases) {
    IniProfile ini;
    ini.SetString(QStringLiteral("USER INFO"), QStringLiteral("NAME"), c.value);
    const QByteArray bytes = ini.Serialize();
    EXPECT_TRUE(bytes.contains("\r\n" + c.line + "\r\n")) << bytes.constData();
    IniProfile back;
    back.Parse(bytes);
    EXPECT_EQ(back.GetString(QStringLiteral("USER INFO"), QStringLiteral("NAME")), c.value) << c.line.constData();
  }
}

TEST(ProfileWrite, FailedWriteIsReportedAndLeavesNoFile) {
  QTemporaryDir dir;
  // Tests run as root, so a read-only folder would not stop them: use a parent that is a
  // plain file, and a folder standing where the file should go.
  const QString plainFile = dir.filePath(QStringLiteral("plain"));
  WriteRaw(plainFile, "x");
  const QString folder = dir.filePath(QStringLiteral("folder.ini"));
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const QString &path : {plainFile + QStringLiteral("/result.ini"), folder}) {
    IniProfile ini;
    ini.setPath(path);
    ini.SetString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    const FileStatus st = ini.Save();
    EXPECT_FALSE(st) << path.toStdString();
    EXPECT_FALSE(st.error.isEmpty());
  }
  EXPECT_EQ(ReadAll(plainFile), QByteArray("x"));
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "a temporary file was left";

  IniProfile unreadable;
  EXPECT_FALSE(unreadable.Load(folder));
}

// Two files of one result: both are replaced, or neither changes.
TEST(TextFile, FilesWrittenTogetherAreAllReplacedOrNoneChanges) {
  QTemporaryDir dir;
  const QString a = dir.filePath(QStringLiteral("r.txt"));
  const QString b = dir.filePath(QStringLiteral("r.dgs"));
  WriteRaw(a, "old a");
  ASSERT_TRUE(WriteFilesTogether({{a, "new a"}, {b, "new b"}}));
  EXPECT_EQ(ReadAll(a), QByteArray("new a"));
  EXPECT_EQ(ReadAll(b), QByteArray("new b"));
  const auto names = [&] { return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot); };
  EXPECT_EQ(names(), (QStringList{QStringLiteral("r.dgs"), QStringLiteral("r.txt")}));

  // The second cannot be written (its folder is a plain file; tests run as root, so a
  // read-only folder would not stop them), or a folder stands under its name.
  const QString plain = dir.filePath(QStringLiteral("plain"));
  WriteRaw(plain, "x");
  const QString folder = dir.filePath(QStringLiteral("f.dgs"));
  ASSERT_TRUE(QDir().mkpath(folder));
  for (const QString &second : {plain + QStringLiteral("/r.dgs"), folder}) {
    const FileStatus st = WriteFilesTogether({{a, "newer a"}, {second, "newer b"}});
    EXPECT_FALSE(st) << second.toStdString();
    EXPECT_TRUE(st.error.startsWith(QStringLiteral("Cannot write"))) << st.error.toStdString();
    EXPECT_TRUE(st.error.contains(QDir::toNativeSeparators(second))) << st.error.toStdString();
    EXPECT_EQ(ReadAll(a), QByteArray("new a"));
    EXPECT_EQ(names(), (QStringList{QStringLiteral("f.dgs"), QStringLiteral("plain"), QStringLiteral("r.dgs"),
                                    QStringLiteral("r.txt")}))
        << "a temporary file was left";
  }
  EXPECT_TRUE(QFileInfo(folder).isDir());
  EXPECT_EQ(ReadAll(plain), QByteArray("x"));
}

TEST(TextFile, LinesReadWithCrLfOrLfAndWrittenWithCrLfInCp949) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("t.txt"));
  const QByteArray bytes = "Name : " + kHongCp949 + "\t\r\nsecond\n\r\nlast";
  EXPECT_EQ(DecodeTextLines(bytes), (QStringList{QStringLiteral("Name : ") + kHong + QStringLiteral("\t"),
                                                 QStringLiteral("second"), QString(), QStringLiteral("last")}));

  ASSERT_TRUE(WriteTextLines(path, {kHong, QString(), QStringLiteral("x")}));
  EXPECT_EQ(ReadAll(path), kHongCp949 + "\r\n\r\nx\r\n");
  EXPECT_EQ(DecodeTextLines(ReadAll(path)), (QStringList{kHong, QString(), QStringLiteral("x")}));
}

// Every line our writers write ends with a line end, so content whose last line has none was
// cut short; the refusal names the line. Empty content and either line end are taken.
TEST(TextFile, ALastLineWithoutItsEndIsCut) {
  struct Case {
    const char *what;
    QByteArray bytes;
    int cutLine;  // 0: taken
  } const cases[] = {
      {"empty", "", 0},
      {"CR LF", "a\r\n8000\t85.000000\r\n", 0},
      {"LF alone", "a\n8000\t85.000000\n", 0},
      {"no end at all", "8000\t8", 1},
      {"cut inside the value", "a\r\n8000\t8", 2},
      {"cut between CR and LF", "a\r\n8000\t85.000000\r", 2},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    const FileStatus st = CheckLastLineEnded(QStringLiteral("/d/m.txt"), c.bytes);
    EXPECT_EQ(st.ok, c.cutLine == 0);
    if (c.cutLine) {
      EXPECT_EQ(st.error, QStringLiteral("Cannot read \"%1\": it was cut short: its last line (line %2) has no line "
                                         "end, so the value at its end may be incomplete")
                              .arg(QDir::toNativeSeparators(QStringLiteral("/d/m.txt")))
                              .arg(c.cutLine));
    }
  }
}

TEST(CodePage, UnmappableAndInvalidTextIsSubstituted) {
  bool lossy = false;
  EXPECT_EQ(ToCp949(QStringLiteral("a\u00E9b\U0001F600c"), &lossy), QByteArray("a?b?c"));
  EXPECT_TRUE(lossy);
  EXPECT_EQ(ToCp949(kHong + QStringLiteral("\u00DF"), &lossy), kHongCp949 + "\xA9\xAC");
  EXPECT_FALSE(lossy);
  // A lone lead byte in the middle and at the end.
  EXPECT_EQ(FromCp949(QByteArray("a\xC8") + "\x01" + "b\xC8"), QStringLiteral("a\uFFFD\u0001b\uFFFD"));
  EXPECT_EQ(FromCp949(kHongCp949), kHong);
}

}  // namespace

namespace {

// Without a CP949 converter no file is read or written: nothing falls back to another code
// page without a word.
TEST(CodePage, MissingConverterRefusesEveryFileOperation) {
  QTemporaryDir dir;
  const QString txt = dir.filePath(QStringLiteral("a.txt"));
  const QString ini = dir.filePath(QStringLiteral("a.ini"));
  WriteRaw(txt, "ID : 1\r\n");
  WriteRaw(ini, "[A]\r\nk=" + kHongCp949 + "\r\n");

  SetCp949NameForTests("NO-SUCH-CODEPAGE");
  EXPECT_FALSE(Cp949Available());
  const FileStatus read = RequireCp949(txt, false);
  EXPECT_FALSE(read.ok);
  EXPECT_TRUE(read.error.contains(QStringLiteral("CP949"))) << read.error.toStdString();
  EXPECT_FALSE(WriteTextLines(dir.filePath(QStringLiteral("b.txt")), {QStringLiteral("x")}).ok);
  IniProfile profile;
  EXPECT_FALSE(profile.Load(ini).ok);
  profile.setPath(dir.filePath(QStringLiteral("b.ini")));
  profile.SetString(QStringLiteral("A"), QStringLiteral("k"), kHong);
  EXPECT_FALSE(profile.Save().ok);
  SetCp949NameForTests({});

  EXPECT_TRUE(Cp949Available());
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("b.txt"))));
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("b.ini"))));
  EXPECT_EQ(ReadAll(ini), "[A]\r\nk=" + kHongCp949 + "\r\n");
}

TEST(CodePage, LossyFieldsAreNamed) {
  const QStringList lossy = Cp949LossyFields({{QStringLiteral("ID"), QStringLiteral("A-1")},
                                              {QStringLiteral("Name"), QStringLiteral("José")},
                                              {QStringLiteral("Note"), kHong},
                                              {QStringLiteral("Comment"), QStringLiteral("Straße")},
                                              {QStringLiteral("Remark"), QStringLiteral("ok 😀")}});
  // Korean and the few Latin letters of the code page are kept; é and the emoji are not.
  EXPECT_EQ(lossy, (QStringList{QStringLiteral("Name"), QStringLiteral("Remark")}));
}

}  // namespace
