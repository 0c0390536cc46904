// Process-wide tables and the file base name.
#include "shared/globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

TEST(BandTables, LabelsUseAFixedThousandsComma) {
  EXPECT_EQ(g_strFreqLabels[0], QString(" 260Hz"));
  EXPECT_EQ(g_strFreqLabels[24], QString(" 1,050Hz"));
  EXPECT_EQ(g_strFreqLabels[71], QString(" 15,800Hz"));
  EXPECT_EQ(g_strFreqLabels[83], QString(" 31,610Hz"));
  EXPECT_EQ(g_strFreqLabels[84], g_strFreqLabels[0]);
  EXPECT_EQ(g_strFreqLabels[167], QString(" 31,610Hz"));
}

TEST(BandTables, FrequenciesAreTheFixedListNotTheComputedOne) {
  // The listed entries lie 10 Hz above the rounded equal-tempered value; all others match it.
  const int above[] = {26, 27, 34, 39, 49, 52, 56, 74, 82};
  for (int i = 0; i < kBandCount; ++i) {
    const double tempered = 440.0 * std::pow(2.0, (i - 9) / 12.0);
    const int rounded = static_cast<int>(std::lround(tempered / 10.0) * 10);
    const bool isAbove = std::find(std::begin(above), std::end(above), i) != std::end(above);
    EXPECT_EQ(kBandFreqHz[static_cast<size_t>(i)], rounded + (isAbove ? 10 : 0)) << "index " << i;
  }
}

TEST(SharedState, FileBaseWithAndWithoutName) {
  g_strDateSuffix = "_2026-12-12";
  g_strTransducerTag = "E";
  g_strClientName = "";
  RebuildFileBase();
  EXPECT_EQ(g_strFileBase, QString("_2026-12-12_E"));
  g_strClientName = QString::fromUtf8("홍길동");
  RebuildFileBase();
  EXPECT_EQ(g_strFileBase, QString::fromUtf8("홍길동_2026-12-12_E"));
  g_strClientName.clear();
  g_strDateSuffix.clear();
  g_strTransducerTag.clear();
  g_strFileBase.clear();
}

TEST(SharedState, GridPen) {
  EXPECT_EQ(g_penGrid.width(), 2);
  EXPECT_EQ(g_penGrid.color(), QColor(50, 50, 50));
  EXPECT_EQ(g_penGrid.style(), Qt::SolidLine);
}

}  // namespace
