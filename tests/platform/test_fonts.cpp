// Every face the windows, templates and pages name is drawn with a family the install script
// installs, whatever else the machine has.
#include "platform/dialog.h"
#include "platform/fonts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <gtest/gtest.h>

namespace {

TEST(ProgramFonts, EveryNamedFaceIsDrawnWithAnInstalledFamily) {
  struct Case {
    const char *face;
    const QString &family;
  };
  const Case cases[] = {
      {"MS Shell Dlg", kSansFamily},        {"MS Sans Serif", kSansFamily},
      {"Arial", kSansFamily},               {"Arial MS", kSansFamily},
      {"Aria MS", kSansFamily},             {"HELVETICA", kSansFamily},
      {"TREBUCHET MS", kSansFamily},        {"Times New Roman", kSerifFamily},
      {"Courier New", kMonoFamily},         {"맑은 고딕", kKoreanFamily},
      {"돋음체", kKoreanFamily},            {"Gulim", kKoreanFamily},
      {"휴먼둥근헤드라인", kKoreanRoundFamily},
  };
  for (const Case &c : cases) {
    const QString face = QString::fromUtf8(c.face);
    EXPECT_EQ(FontFamilyFor(face), c.family) << c.face;
    ASSERT_TRUE(QFontDatabase::hasFamily(c.family)) << c.family.toStdString() << " is not installed";
    // What the font machinery really picks, not only what was asked for.
    EXPECT_EQ(QFontInfo(FaceFont(face)).family(), c.family) << c.face;
    QFont sized = PlatformFont(face, 18, 0);
    EXPECT_EQ(QFontInfo(sized).family(), c.family) << c.face;
  }
}

TEST(ProgramFonts, HangulInALatinFaceIsDrawnWithTheKoreanFamily) {
  const QFont font = FaceFont(QStringLiteral("Arial"));
  ASSERT_EQ(FontFamiliesFor(QStringLiteral("Arial")), (QStringList{kSansFamily, kKoreanFamily}));
  // Liberation Sans has no Hangul: the second family draws it rather than a box.
  const QFontMetrics fm(font);
  EXPECT_TRUE(fm.inFontUcs4(U'A'));
  QFont korean = FaceFont(QStringLiteral("맑은 고딕"));
  EXPECT_TRUE(QFontMetrics(korean).inFontUcs4(U'한'));
}

TEST(ProgramFonts, TheApplicationAndTemplateDialogsUseTheMappedFaces) {
  EXPECT_EQ(QFontInfo(QApplication::font()).family(), kSansFamily);
  DialogTemplate tpl;
  tpl.font = {8, QStringLiteral("MS Shell Dlg")};
  tpl.cx = 100;
  tpl.cy = 50;
  CDialogBase dialog(tpl);
  EXPECT_EQ(QFontInfo(dialog.font()).family(), kSansFamily);
  EXPECT_EQ(dialog.font().pointSize(), 8);
}

}  // namespace
