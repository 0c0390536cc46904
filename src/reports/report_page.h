// The audiometric report of a test, without a window: what it shows is computed from the
// report hand-over (results/report_handover.h) into a ReportPaintCache, and two painters draw
// it, one in the report window's client pixels and one in printer pixels of a 600-dpi page.
// The print computes its cache from the hand-over with the same function the screen uses, so
// a page never depends on a screen paint having happened.
//
//   ReportPaintCache cache = ComputeReportPaintCache();
//   PaintReportScreen(painter, cache);                 // 728 x 873 client pixels
//   PaintReportPage(painter, cache, comments);         // printer pixels
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <array>
#include <cstdint>

class QPainter;

struct ReportPaintCache {
  bool band72 = false;                       // the layout: g_bPrint72Band == 1
  std::array<QString, 12> dbText;            // 6-band: "%d dB" by ear * 6 + band
  QString avgLeft, avgRight;                 // 6-band: six-division averages, "%d"
  std::array<QString, 84> levelTextLeft;     // 72-band: "%.f " by octave * 12 + semitone (0..71)
  std::array<QString, 84> levelTextRight;
  std::array<double, 72> curveLeft{};        // curve heights in tens of logical units
  std::array<double, 72> curveRight{};
  std::array<double, 72> midLeft{};          // 72-band: half-way heights
  std::array<double, 72> midRight{};
  uint8_t compareOffset = 15;
};

// The cache of the last screen paint of the report window.
extern ReportPaintCache g_reportPaintCache;

// The reports folder's process-wide state back to its start: the paint cache as a fresh
// ReportPaintCache. The printer seam is left to whoever installed it. For tests.
void ResetReportsState();

// The average over 500, 1000 (twice), 2000 (twice) and 4000 Hz, in dB HL, divided by six
// and truncated toward zero.
int SixDivisionAverage(int db500, int db1000, int db2000, int db4000);

// Everything the report shows, from the hand-over as it stands.
ReportPaintCache ComputeReportPaintCache();

// Text colour of band (row, semitone) of the hand-over: its class colour when the hand-over's
// edition is 0xA3.
QColor PickCommentColor(int row, int semitone);

// Texts typed into the three comment boxes of the 6-band report.
struct ReportComments {
  QString left;     // edit 1102, under the left-ear average
  QString right;    // edit 1103
  QString general;  // edit 1101, under "- Comment -"
};

// Client area of the report window: 485 x 537 dialog units at the 8-point font.
inline constexpr int kReportClientWidth = 728;
inline constexpr int kReportClientHeight = 873;

void PaintReportScreen(QPainter &p, const ReportPaintCache &cache);
void PaintReportPage(QPainter &p, const ReportPaintCache &cache, const ReportComments &comments);

// A chart coordinate in logical units, truncated toward zero and held within
// +-kReportLogicalLimit (NaN gives 0): levels read from a damaged file can be any 32-bit
// number, and ten times one of them does not fit the integer arithmetic of the mapping.
inline constexpr int kReportLogicalLimit = 1000000;
int ReportLogicalCoord(double v);

// A font of `tenthsOfPoint` as the report sizes it, on screen and on paper alike: 96 * size
// / 720 pixels, with the report's face names mapped to installed faces.
QFont ReportFont(int tenthsOfPoint, const QString &face);
