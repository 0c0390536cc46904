// The automatic test's up-down procedure driven without a window: a scripted client answers
// each presentation, and the tests read what was presented and what the test found.
#include "audiometry/auto_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

struct Presentation {
  int ear;
  int slot;
  int level;
  bool operator==(const Presentation &) const = default;
};

// Presentation windows are 1500 ms long; the first opens 3 s after START.
constexpr int kWindowMs = 1500;
int64_t WindowStart(int i) { return 3000 + int64_t{kWindowMs} * i; }

// Runs a whole test; `hears` decides each answer, given 300 ms into the window. Returns every
// presentation in order.
std::vector<Presentation> RunTest(AutoTestProcedure &proc, const std::function<bool(int, int, int)> &hears,
                                  int limit = 1000) {
  std::vector<Presentation> shown;
  proc.Start();
  for (int i = 0; i < limit; ++i) {
    const Presentation now{proc.CurrentEar(), proc.CurrentSlot(), proc.CurrentLevel()};
    shown.push_back(now);
    if (hears(now.ear, now.slot, now.level)) proc.Answer(WindowStart(i) + 300);
    if (proc.EndOfWindow() == AutoTestProcedure::Step::Finished) return shown;
  }
  ADD_FAILURE() << "the test did not end";
  return shown;
}

// The presentations at one ear and slot, in order.
std::vector<int> LevelsAt(const std::vector<Presentation> &shown, int ear, int slot) {
  std::vector<int> out;
  for (const Presentation &p : shown)
    if (p.ear == ear && p.slot == slot) out.push_back(p.level);
  return out;
}

TEST(AutoProcedure, WorkedSequencesOfWholeTests) {
  struct Case {
    const char *name;
    std::function<bool(int, int, int)> hears;
    int presentations;
    int result;                        // every threshold
    std::vector<int> left1000;         // all presentations of the left ear at 1000 Hz
    std::vector<int> right1000;
  };
  std::vector<int> rising;
  for (int l = 40; l <= 100; l += 4) rising.push_back(l);
  std::vector<int> neverLeft = rising;
  neverLeft.push_back(103);  // 104 held at 103, then the search ends at 103
  neverLeft.push_back(103);  // fine phase: once, 105 held at 103, done
  std::vector<int> falling;
  for (int l = 40; l >= 8; l -= 4) falling.push_back(l);
  falling.push_back(5);  // 4 held at 5; a same answer at 5 ends the search
  falling.push_back(5);  // fine: 3 held at 5, done

  const Case cases[] = {
      {"never answers", [](int, int, int) { return false; }, 120, 103, neverLeft, {103, 103}},
      {"always answers", [](int, int, int) { return true; }, 90, 5, falling, {11, 7, 5, 5}},
      // Heard at 40, 36, 32, not at 28 gives 30; the other ear starts at 36; fine: heard at 30
      // gives 28, not heard at 28 gives 29.
      {"hears from 30 on", [](int, int, int level) { return level >= 30; }, 66, 29, {40, 36, 32, 28, 30, 28},
       {36, 32, 28, 30, 28}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AutoTestProcedure proc;
    const std::vector<Presentation> shown = RunTest(proc, c.hears);
    EXPECT_EQ(static_cast<int>(shown.size()), c.presentations);
    EXPECT_EQ(LevelsAt(shown, 0, 3), c.left1000);
    EXPECT_EQ(LevelsAt(shown, 1, 3), c.right1000);
    for (uint8_t level : proc.SixBandLevels()) EXPECT_EQ(level, c.result);
    EXPECT_EQ(proc.Phase(), AutoPhase::Stopped);
    EXPECT_EQ(proc.ToneParams(), (std::array<uint8_t, 5>{0, 0, 0, 0, 0}));
  }
}

TEST(AutoProcedure, CoarseOrderAlternatesEarsAndCarriesTheFirstEarsResult) {
  AutoTestProcedure proc;
  const std::vector<Presentation> shown = RunTest(proc, [](int, int, int level) { return level >= 30; });
  // The first presentation at each coarse search, in order.
  std::vector<std::pair<int, int>> searches;
  for (size_t i = 0; i < 42; ++i)
    if (searches.empty() || searches.back() != std::pair{shown[i].ear, shown[i].slot})
      searches.emplace_back(shown[i].ear, shown[i].slot);
  const std::vector<std::pair<int, int>> expected = {{0, 3}, {1, 0}, {0, 7}, {1, 9}, {0, 1}, {1, 5},
                                                     {0, 5}, {1, 1}, {0, 9}, {1, 7}, {0, 0}, {1, 3}};
  EXPECT_EQ(searches, expected);
  // The fine phase starts with the left ear at 1000 Hz, then alternates.
  EXPECT_EQ(shown[42], (Presentation{0, 3, 30}));
  EXPECT_EQ(shown[43], (Presentation{1, 0, 30}));
  EXPECT_EQ(shown[44], (Presentation{0, 7, 30}));
}

TEST(AutoProcedure, ReversalAtTheTopAndACarriedLevelOf103) {
  // Left 1000 Hz: not heard from 40 up to 100, heard at 103: the reversal gives 101, and the
  // right ear's start (107) is capped at 103, where its first presentation ends its search.
  AutoTestProcedure proc;
  const auto hears = [](int ear, int slot, int level) { return ear == 0 && slot == 3 ? level >= 101 : level >= 50; };
  proc.Start();
  std::vector<int> left;
  for (int i = 0; proc.CurrentEar() == 0; ++i) {
    left.push_back(proc.CurrentLevel());
    if (hears(0, 3, proc.CurrentLevel())) proc.Answer(WindowStart(i) + 300);
    proc.EndOfWindow();
  }
  EXPECT_EQ(left.back(), 103);
  EXPECT_EQ(left[left.size() - 2], 100);
  EXPECT_EQ(proc.Ear(0).level[3], 101);
  EXPECT_EQ(proc.Ear(1).level[3], 103);

}

TEST(AutoProcedure, OneAnswerPerWindowAndNoneWhileStopped) {
  AutoTestProcedure proc;
  EXPECT_FALSE(proc.Answer(0));  // stopped
  proc.Start();
  EXPECT_TRUE(proc.Answer(1000));   // before the first tone: counts for the first presentation
  EXPECT_FALSE(proc.Answer(3700));  // one answer per window, however late
  EXPECT_EQ(proc.EndOfWindow(), AutoTestProcedure::Step::NextTone);
  EXPECT_EQ(proc.CurrentLevel(), 36);
  proc.Stop();
  EXPECT_EQ(proc.EndOfWindow(), AutoTestProcedure::Step::Idle);
  EXPECT_FALSE(proc.Answer(9000));
  EXPECT_EQ(proc.Ear(0).level[3], 36);  // the levels reached stay
}

// A press within 500 ms of a counted answer is that answer again (a double tap, a bouncing
// key), also when a window ends between the two: it must not count as "heard" for the next
// tone, which the client may not hear at all. Left 1000 Hz starts at 40: heard there gives 36;
// a second "heard" at 36 would give 32, "not heard" there reverses to 38 and moves on to the
// right ear at 250 Hz.
TEST(AutoProcedure, APressWithin500MsOfACountedAnswerIsThatAnswerAgain) {
  struct Case {
    const char *name;
    int64_t first;   // the counted answer, in the first window (3000..4500)
    int64_t second;  // the next press, in the second window (4500..6000)
    bool counted;
  };
  const Case cases[] = {
      {"300 ms apart across the window's end", 4400, 4700, false},
      {"499 ms apart", 4400, 4899, false},
      {"500 ms apart", 4400, 4900, true},
      {"late in the first window, early in the second", 4490, 4510, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    AutoTestProcedure proc;
    proc.Start();
    ASSERT_TRUE(proc.Answer(c.first));
    ASSERT_EQ(proc.EndOfWindow(), AutoTestProcedure::Step::NextTone);
    ASSERT_EQ(proc.CurrentLevel(), 36);
    EXPECT_EQ(proc.Answer(c.second), c.counted);
    proc.EndOfWindow();
    EXPECT_EQ(proc.CurrentEar(), c.counted ? 0 : 1);
    EXPECT_EQ(proc.Ear(0).level[3], c.counted ? 32 : 38);
  }
  // A new test forgets the last one's answers: its first press counts whenever it comes.
  AutoTestProcedure proc;
  proc.Start();
  ASSERT_TRUE(proc.Answer(1000));
  proc.Stop();
  proc.Start();
  EXPECT_TRUE(proc.Answer(1100));
}

TEST(AutoProcedure, ToneParamsCarryTheCurrentEarsSlotAndLevel) {
  AutoTestProcedure proc;
  proc.Start();
  EXPECT_EQ(proc.ToneParams(), (std::array<uint8_t, 5>{4, 40, 0, 0, 1}));
  // Run the left ear's 1000 Hz search to its end (heard at once, then down to 5).
  for (int i = 0; proc.CurrentEar() == 0; ++i) {
    proc.Answer(WindowStart(i) + 300);
    proc.EndOfWindow();
  }
  EXPECT_EQ(proc.ToneParams(), (std::array<uint8_t, 5>{0, 0, 1, 40, 1}));  // right 250 Hz
}

TEST(AutoProcedure, OneEarFinishedLeavesEveryPresentationToTheOther) {
  // The left ear hears everything (its fine phase ends fast at 5), the right hears from 60.
  AutoTestProcedure proc;
  const std::vector<Presentation> shown =
      RunTest(proc, [](int ear, int, int level) { return ear == 0 || level >= 60; });
  // After the left ear's last presentation only the right ear is presented.
  size_t lastLeft = 0;
  for (size_t i = 0; i < shown.size(); ++i)
    if (shown[i].ear == 0) lastLeft = i;
  for (size_t i = lastLeft + 1; i < shown.size(); ++i) EXPECT_EQ(shown[i].ear, 1);
  // Where the right ear comes first (250, 2000, 8000 Hz) it climbs from 40 and ends at 59;
  // elsewhere it climbs from the carried 11 (5 + 6), overshoots to 63 and ends at 60.
  const std::array<uint8_t, 12> expected = {5, 5, 5, 5, 5, 5, 59, 60, 60, 59, 60, 59};
  EXPECT_EQ(proc.SixBandLevels(), expected);
}

}  // namespace
