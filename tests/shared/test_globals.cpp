// Process-wide tables and the file base name.
#include "shared/globals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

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

// The silencers a lost device runs, as a list of names in the order they ran.
class DeviceSilencerTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetSharedState(); }
  void TearDown() override { ResetSharedState(); }
  DeviceSilencer Named(const std::string &name) {
    return DeviceSilencer([this, name] { ran.push_back(name); });
  }
  std::vector<std::string> Silence() {
    ran.clear();
    SilenceDevice();
    return ran;
  }
  std::vector<std::string> ran;
};

using Names = std::vector<std::string>;

TEST_F(DeviceSilencerTest, ListedForItsLifetimeTheLastListedFirst) {
  {
    DeviceSilencer outer = Named("outer");
    {
      DeviceSilencer inner = Named("inner");
      EXPECT_EQ(Silence(), (Names{"inner", "outer"}));
    }
    EXPECT_EQ(Silence(), Names{"outer"});
    // A window opened again is listed after every window still open: the innermost again.
    DeviceSilencer reopened = Named("first");
    DeviceSilencer later = Named("later");
    reopened = Named("reopened");
    EXPECT_EQ(Silence(), (Names{"reopened", "later", "outer"}));
    reopened.Reset();
    EXPECT_FALSE(reopened.Listed());
    reopened.Reset();  // twice is harmless
    EXPECT_EQ(Silence(), (Names{"later", "outer"}));
  }
  EXPECT_EQ(Silence(), Names{});
}

TEST_F(DeviceSilencerTest, MovingKeepsTheEntryAndItsPlace) {
  static_assert(!std::is_copy_constructible_v<DeviceSilencer> && !std::is_copy_assignable_v<DeviceSilencer>);
  static_assert(std::is_nothrow_move_constructible_v<DeviceSilencer>);
  DeviceSilencer empty;
  EXPECT_FALSE(empty.Listed());
  DeviceSilencer first = Named("first");
  DeviceSilencer second = Named("second");
  DeviceSilencer moved(std::move(first));
  EXPECT_FALSE(first.Listed());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  EXPECT_TRUE(moved.Listed());
  EXPECT_EQ(Silence(), (Names{"second", "first"}));
  first.Reset();  // a moved-from registration takes nothing off
  EXPECT_EQ(Silence(), (Names{"second", "first"}));
  // Assigning over a listed registration ends it and takes the other's place.
  second = std::move(moved);
  EXPECT_EQ(Silence(), Names{"first"});
  auto &self = second;
  second = std::move(self);
  EXPECT_EQ(Silence(), Names{"first"});
  // Kept in a container that grows, entries stay one each.
  std::vector<DeviceSilencer> windows;
  for (const char *name : {"a", "b", "c"}) windows.push_back(Named(name));
  EXPECT_EQ(Silence(), (Names{"c", "b", "a", "first"}));
}

TEST_F(DeviceSilencerTest, ASilencerThatClosesAnotherWindowKeepsItFromRunning) {
  std::optional<DeviceSilencer> outer;
  DeviceSilencer closer([&] {
    ran.push_back("closer");
    outer.reset();
  });
  outer.emplace(Named("outer"));
  std::optional<DeviceSilencer> inner;
  inner.emplace(DeviceSilencer([&] {
    ran.push_back("inner");
    inner.reset();  // a silencer may close its own window
  }));
  EXPECT_EQ(Silence(), (Names{"inner", "outer", "closer"}));
  outer.emplace(Named("outer"));
  // An entry taken off by a silencer run before it does not run after its owner went.
  DeviceSilencer last([&] {
    ran.push_back("last");
    outer.reset();
  });
  EXPECT_EQ(Silence(), (Names{"last", "closer"}));
}

// A registration that outlives a reset of the process state takes no later entry off.
TEST_F(DeviceSilencerTest, ARegistrationFromBeforeAResetLeavesNewOnesAlone) {
  DeviceSilencer old = Named("old");
  ResetSharedState();
  DeviceSilencer fresh = Named("fresh");
  old.Reset();
  EXPECT_EQ(Silence(), Names{"fresh"});
}

}  // namespace
