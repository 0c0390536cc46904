// How the octave check's answer classes (CommentClass) look wherever they are drawn: the one
// class palette, and the legend that names the classes on the report and the comparison form.
// Every window and page that colours bands or prints the legend takes them from here, so a
// class looks the same on screen, on paper and on the lamps' labels.
//
//   p.setPen(ShownClassColor(g_bandMark[i], g_nDeviceEdition));
//   PaintClassLegend(p, rects, font, Qt::AlignLeft | Qt::AlignTop, g_nDeviceEdition);
#pragma once

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>

class QPainter;

// The class colour itself: green, blue, purple, red and pink for 1..5; black for none and
// for codes above 5.
QColor CommentClassColor(uint8_t code);

// The fill of a class's lamp icon (the pictures under resources/icons are drawn from it): the
// class colour for 1..5, grey for none and for codes above 5, where a black lamp would look
// like no lamp at all.
QColor CommentClassLampColor(uint8_t code);

// The colour a band of class `code` is shown in: its class colour on edition 0xA3, black on
// any other edition.
QColor ShownClassColor(uint8_t code, uint8_t edition);

// The letter of a class in tables and printouts: "G", "S", "N", "T", "T" for 1..5, "-" otherwise.
QString CommentClassLetter(int code);

// The letter a band of class `code` is shown with: its letter on edition 0xA3; on any other
// edition no class is shown, so every band reads "-" as an unclassified one does.
QString ShownClassLetter(int code, uint8_t edition);

// The legend: four entries for the classes 1 to 4 ("G:Good 정상" .. "T:Tinnitus suspicion 이명의심").
inline constexpr int kClassLegendEntries = 4;
QString ClassLegendText(int entry);

// Draws the legend in `font`, entry k in rects[k] with the Qt alignment `flags` (never
// clipped), each in the colour of its class on edition 0xA3, otherwise black.
void PaintClassLegend(QPainter &p, const std::array<QRect, kClassLegendEntries> &rects, const QFont &font,
                      int flags, uint8_t edition);
