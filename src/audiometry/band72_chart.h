// The 72-band window's two audiograms: each ear's curve over its 72 tested bands, drawn in
// segments coloured by the band's answer class (edition 0xA3 only), the comparison curve of a
// loaded file, the cursor with its "f, dB" text and the transducer tag, over the common chart
// frame of controls/audiogram_chart.h. All drawing is in client pixels; the mapping from
// logical chart units is done in code (no full-size logical bitmap).
//
//   Band72ChartState st = CurrentBand72Chart(...);  // or fill it by hand
//   PaintBand72Chart(painter, clientSize, st);
//   Band72ChartWidget w; w.setState(st);             // double-buffered, reports releases
#pragma once

#include <QImage>
#include <QPen>
#include <QWidget>
#include <array>
#include <cstdint>

#include "results/band_tables.h"

// The seven mark pens, solid, 5 logical units wide: black, red, purple, pink, yellow (unused),
// green, blue. Created once and reused by every paint.
extern const std::array<QPen, 7> g_markPens;
// The pen of band (row, semitone): its class colour under edition 0xA3, else black.
const QPen &SelectMarkPen(const BandByteTable &marks, int row, int semitone, uint8_t edition);

struct Band72ChartState {
  BandLevelTable levels{};     // g_bandLevel
  BandLevelTable compare{};    // g_compareLevel
  BandByteTable marks{};       // g_bandMark
  uint8_t edition = 0;         // g_nDeviceEdition as the window opened (CurrentBand72Chart: as it is now)
  bool compareShown = false;   // m_bCompare
  bool cursorShown = false;    // m_bCursorVisible
  int cursorPaneX = 0;         // 0 left pane, 397 right pane
  int cursorIndex = 0;         // pane index 0..71
  uint32_t transducer = 0;     // g_nTransducer as the window opened (CurrentBand72Chart: as it is now)
};

// The state as the process-wide tables hold it now, with the window's own flags.
Band72ChartState CurrentBand72Chart(bool compareShown, bool cursorShown, int cursorPaneX, int cursorIndex);

// Pane index (0..71) of an ear's band and back.
constexpr BandIndex Band72PaneBand(int ear, int paneIndex) {
  return BandIndexOfRow(ear * kBandRowsPerEar + paneIndex / kBandSemitones, paneIndex % kBandSemitones);
}

// Client points of one ear's curve, in drawing order: the first band's point and midpoint,
// then each band's point and the midpoint to the next, ending at band 71's point (143
// points). Point 2i is band i; the stretch a band owns runs from point 2i-1 to 2i+1.
std::array<QPoint, 143> Band72CurvePoints(const BandLevelTable &levels, int ear);

void PaintBand72Chart(QPainter &p, const QSize &clientSize, const Band72ChartState &st);
QImage RenderBand72Chart(const QSize &clientSize, const Band72ChartState &st);

// Shows the chart over the whole client area of its window; a reused buffer the window's size,
// copied once per paint. Emits the release of the left button (the click acts then).
class Band72ChartWidget : public QWidget {
  Q_OBJECT
 public:
  explicit Band72ChartWidget(QWidget *parent = nullptr);
  // Repaints the graph rectangle; the whole area when the transducer tag changed.
  void setState(const Band72ChartState &st);
  const Band72ChartState &state() const { return m_state; }

 signals:
  void mouseReleased(QPoint clientPos);

 protected:
  void paintEvent(QPaintEvent *event) override;
  void mouseReleaseEvent(QMouseEvent *event) override;

 private:
  Band72ChartState m_state;
  QImage m_frame;   // the chart frame of the current size
  QImage m_buffer;
};
