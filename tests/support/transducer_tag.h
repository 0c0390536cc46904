// The transducer tag in the corner of a chart grab ("H/P" for headphones, "E/P" otherwise),
// read by its pixels: a chart shows the tag of `transducer` when its count equals that of
// the tag painted alone.
#pragma once

#include "controls/audiogram_chart.h"
#include "support/window_shot.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>

#include <cstdint>

// Only the tag is drawn in this colour, so fully covered pixels count the same on any chart.
inline int TransducerTagPixels(const QImage &chartGrab) {
  return CountColour(chartGrab, QRect(390, 5, 80, 70), QColor(200, 60, 60));
}

inline int PaintedTransducerTagPixels(uint32_t transducer) {
  QImage image(chart::kSixBandClientSize, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter p(&image);
  PaintTransducerTag(p, transducer);
  p.end();
  return TransducerTagPixels(image);
}

// Whether a chart grab shows the tag of `transducer` (1 headphones, 2 earphones) and not the
// other one's.
inline ::testing::AssertionResult ShowsTransducerTag(const QImage &chartGrab, uint32_t transducer) {
  const int shown = TransducerTagPixels(chartGrab);
  const int wanted = PaintedTransducerTagPixels(transducer);
  const int other = PaintedTransducerTagPixels(transducer == 1 ? 2 : 1);
  if (shown == wanted && shown != other) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "the tag has " << shown << " pixels; " << (transducer == 1 ? "H/P" : "E/P")
                                       << " has " << wanted << ", " << (transducer == 1 ? "E/P" : "H/P") << " "
                                       << other;
}
