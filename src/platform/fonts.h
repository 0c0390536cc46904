#pragma once
// The font families the program draws with, on screen and on paper. Windows, templates and
// pages name the faces they were laid out with ("MS Shell Dlg", "Arial", "HELVETICA",
// "맑은 고딕", ...); none of those is on a Debian machine, and leaving the choice to fontconfig
// makes every window look (and fit) differently on every machine. So every face is mapped
// here to a family of the packages the install script installs, metric-compatible with the
// named face where Debian has one, whatever else the machine has.
#include <QFont>
#include <QString>
#include <QStringList>

// The packages' families: Latin text, Latin serif and fixed-width text, Korean text, and the
// rounded Korean headline face.
inline const QString kSansFamily = QStringLiteral("Liberation Sans");
inline const QString kSerifFamily = QStringLiteral("Liberation Serif");
inline const QString kMonoFamily = QStringLiteral("Liberation Mono");
inline const QString kKoreanFamily = QStringLiteral("NanumGothic");
inline const QString kKoreanRoundFamily = QStringLiteral("NanumSquareRound");

// The family that stands for `face`: the Korean faces (and any face named in Hangul) to
// NanumGothic, the rounded headline face to NanumSquareRound, Times and Courier to their
// Liberation faces, every other face (Arial and its misspellings, Helvetica, Trebuchet,
// MS Shell Dlg, MS Sans Serif) to Liberation Sans.
QString FontFamilyFor(const QString &face);

// The families a font for `face` asks for, in order: the mapped family, then NanumGothic for
// the Hangul that the Latin families lack.
QStringList FontFamiliesFor(const QString &face);

// Gives `font` the families of `face`, keeping its size and style.
void SetFontFace(QFont &font, const QString &face);

// A font of `face` with the default size and style.
QFont FaceFont(const QString &face);

// Makes the application's default font (message boxes, list popups, anything that names no
// face) the dialog face at 9 points. Called once, right after the QApplication is made.
void UseProgramFonts();
