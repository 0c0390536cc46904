/*
 * Maps the face names that windows and pages ask for to the installed families. FontFamilyFor
 * picks one family, and FontFamiliesFor adds NanumGothic as a fallback for Hangul. SetFontFace,
 * FaceFont and UseProgramFonts apply those families to fonts and to the application default.
 */
#include "platform/fonts.h"

#include <QApplication>

namespace {

// Only the precomposed Hangul syllable block counts; separate jamo do not.
bool HasHangul(const QString &text) {
  for (QChar c : text)
    if (c.unicode() >= 0xAC00 && c.unicode() <= 0xD7A3) return true;
  return false;
}

}  // namespace

QString FontFamilyFor(const QString &face) {
  // The lowercase copy makes the list and prefix checks case-insensitive. The headline face is
  // matched on the trimmed original.
  const QString f = face.trimmed().toLower();
  if (face.trimmed() == QStringLiteral("휴먼둥근헤드라인")) return kKoreanRoundFamily;
  static const QStringList korean = {QStringLiteral("malgun gothic"), QStringLiteral("gulim"),
                                     QStringLiteral("gulimche"),      QStringLiteral("dotum"),
                                     QStringLiteral("dotumche"),      QStringLiteral("batang"),
                                     QStringLiteral("gungsuh")};
  if (HasHangul(face) || korean.contains(f)) return kKoreanFamily;
  if (f.startsWith(QStringLiteral("times"))) return kSerifFamily;
  if (f.startsWith(QStringLiteral("courier"))) return kMonoFamily;
  return kSansFamily;
}

QStringList FontFamiliesFor(const QString &face) {
  const QString family = FontFamilyFor(face);
  // Korean faces already map to NanumGothic, so the fallback is not listed twice.
  if (family == kKoreanFamily) return {family};
  return {family, kKoreanFamily};
}

void SetFontFace(QFont &font, const QString &face) { font.setFamilies(FontFamiliesFor(face)); }

QFont FaceFont(const QString &face) {
  QFont font;
  SetFontFace(font, face);
  return font;
}

void UseProgramFonts() {
  // This resolves to Liberation Sans with the NanumGothic fallback.
  QFont font = FaceFont(QStringLiteral("MS Shell Dlg"));
  font.setPointSize(9);
  QApplication::setFont(font);
}
