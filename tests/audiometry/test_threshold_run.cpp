// The automatic threshold run without a window: (event, time) in, frames, pauses, levels and
// the end out, for the 6-band and the 72-band rules. A fake host keeps the levels and a
// virtual clock for the run's two timers, and writes each output as one line
// "<ms> <what>": "tone <row>/<note> <level> on|off", "signal", "stop", "pause <ms>",
// "return <row>/<note>", "quiet <row>/<note>" (a start called off), "active", "idle",
// "fail write|link".
#include "audiometry/threshold_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

class FakeHost final : public ThresholdRunHost {
 public:
  int32_t Level(RunBand b) const override {
    auto it = levels.find({b.row, b.note});
    return it == levels.end() ? kLevelCodeUntested : it->second;
  }
  void WriteLevel(RunBand b, int32_t level) override { levels[{b.row, b.note}] = level; }
  bool Modified() const override { return modified; }
  void SetModified(bool m) override { modified = m; }
  void SendTone(RunBand b, bool on) override {
    Frame("tone " + Name(b) + " " + std::to_string(Level(b)) + (on ? " on" : " off"));
  }
  void SendSignalType() override { Frame("signal"); }
  void SendStopFrame() override { Frame("stop"); }
  bool WriteLatched() const override { return latched; }
  void Pause(int ms) override {
    Log("pause " + std::to_string(ms));
    now += ms;
  }
  int64_t NowMs() const override { return now; }
  void SetTimer(RunTimer t, int ms) override { deadline[Slot(t)] = now + ms; }
  void KillTimer(RunTimer t) override { deadline[Slot(t)].reset(); }
  void ShowSection(RunBand first) override { shown = first; }
  void ShowPlaying(RunBand b, bool) override { shown = b; }
  void ReturnTo(RunBand b) override { Log("return " + Name(b)); }
  void ReturnQuietly(RunBand b) override { Log("quiet " + Name(b)); }
  void RunActiveChanged(bool active) override { Log(active ? "active" : "idle"); }
  void ReportFailure(RunFailure f) override { Log(f == RunFailure::WriteFailed ? "fail write" : "fail link"); }

  // Delivers the timers that fall due up to `t`, in order, then stands at `t`.
  void AdvanceTo(int64_t t, ThresholdRun &run) {
    for (;;) {
      int next = -1;
      for (int k = 0; k < 2; ++k)
        if (deadline[k] && *deadline[k] <= t && (next < 0 || *deadline[k] < *deadline[next])) next = k;
      if (next < 0) break;
      now = std::max(now, *deadline[next]);
      deadline[next].reset();
      run.Tick(next == 0 ? RunTimer::StartDelay : RunTimer::Step);
    }
    now = std::max(now, t);
  }
  // The time of the next timer, if any.
  std::optional<int64_t> NextDue() const {
    std::optional<int64_t> d;
    for (const auto &x : deadline)
      if (x && (!d || *x < *d)) d = x;
    return d;
  }

  std::map<std::pair<int, int>, int32_t> levels;
  bool modified = false;
  bool latched = false;
  bool failWrites = false;  // the next frame fails and latches, as a port whose device is gone
  int64_t now = 0;
  std::optional<int64_t> deadline[2];
  std::vector<std::string> out;
  RunBand shown;

 private:
  static int Slot(RunTimer t) { return t == RunTimer::StartDelay ? 0 : 1; }
  static std::string Name(RunBand b) { return std::to_string(b.row) + "/" + std::to_string(b.note); }
  void Log(const std::string &s) { out.push_back(std::to_string(now) + " " + s); }
  void Frame(const std::string &s) {
    if (latched) return;  // a latched link writes nothing
    Log(s);
    if (failWrites) latched = true;
  }
};

enum class Ev { Start, Answer, Stop, LinkDamaged, FailWrites };
struct Event {
  int64_t at;
  Ev what;
  std::vector<RunSection> sections = {};
  RunBand selection = {};
};

class RunTest : public ::testing::Test {
 protected:
  void Use(ThresholdRunRules rules) {
    run_.emplace(rules, host_);
    lastAnswer_.reset();
  }
  void Play(const std::vector<Event> &events, int64_t until) {
    for (const Event &e : events) {
      host_.AdvanceTo(e.at, *run_);
      switch (e.what) {
        case Ev::Start: run_->Start(e.sections, e.selection); break;
        case Ev::Answer: run_->Answer(); break;
        case Ev::Stop: run_->Stop(); break;
        case Ev::LinkDamaged: run_->LinkDamaged(); break;
        case Ev::FailWrites: host_.failWrites = true; break;
      }
    }
    host_.AdvanceTo(until, *run_);
  }
  // Answers as soon as a person can and the run takes it: kAnswerReactionMs after the tone
  // that has just gone out, and kAnswerBurstGapMs after the last answer taken.
  bool AnswerSoonest() {
    int64_t at = host_.now + kAnswerReactionMs;
    if (lastAnswer_) at = std::max(at, *lastAnswer_ + kAnswerBurstGapMs);
    host_.AdvanceTo(at, *run_);
    const bool taken = run_->Answer();
    if (taken) lastAnswer_ = host_.now;
    return taken;
  }
  // Answers at the n-th tone of every band (n[0] for the first band, n[1] for the rest), as
  // quickly as a person can, until the run ends.
  void AnswerEveryBandAt(int first, int rest) {
    int tones = 0;
    int bands = 0;
    for (int guard = 0; guard < 10000 && run_->Active(); ++guard) {
      const std::optional<int64_t> due = host_.NextDue();
      ASSERT_TRUE(due);
      const size_t before = host_.out.size();
      host_.AdvanceTo(*due, *run_);
      for (size_t i = before; i < host_.out.size(); ++i)
        if (host_.out[i].ends_with(" on")) ++tones;
      if (run_->state() == ThresholdRun::State::Presenting && tones > 0 &&
          tones == (bands == 0 ? first : rest) && host_.out.back().ends_with(" on")) {
        AnswerSoonest();
        tones = 0;
        ++bands;
      }
    }
  }
  // Answers one band at its n-th tone, as quickly as a person can.
  void AnswerBandAt(int n) {
    int tones = 0;
    for (int guard = 0; guard < 1000 && tones < n; ++guard) {
      const std::optional<int64_t> due = host_.NextDue();
      ASSERT_TRUE(due);
      const size_t before = host_.out.size();
      host_.AdvanceTo(*due, *run_);
      for (size_t i = before; i < host_.out.size(); ++i)
        if (host_.out[i].ends_with(" on")) ++tones;
    }
    ASSERT_TRUE(AnswerSoonest());
  }
  // Answers the twelve bands of an octave at their n-th tone; stands at the octave's end.
  void AnswerOctaveAt(int n) {
    for (int k = 0; k < 12; ++k) AnswerBandAt(n);
    host_.AdvanceTo(*host_.NextDue(), *run_);
    ASSERT_EQ(run_->state(), ThresholdRun::State::SectionPause);
  }
  std::vector<std::string> Since(int64_t t) const {
    std::vector<std::string> v;
    for (const std::string &s : host_.out)
      if (std::stoll(s) >= t) v.push_back(s);
    return v;
  }
  int32_t Level(int row, int note) const { return host_.Level({row, note}); }
  void SetLevels(int row, std::vector<int32_t> levels) {
    for (size_t k = 0; k < levels.size(); ++k) host_.levels[{row, static_cast<int>(k)}] = levels[k];
  }

  FakeHost host_;
  std::optional<ThresholdRun> run_;
  std::optional<int64_t> lastAnswer_;
};

using Lines = std::vector<std::string>;

// ---- The 6-band rules -------------------------------------------------------------------------

TEST_F(RunTest, SixBandStartSequenceLowersThe250HzLevelAndClimbs) {
  Use(SixBandRunRules());
  SetLevels(0, {60, 50});
  Play({{0, Ev::Start, SixBandRunSections(0), {0, 0}}}, 2600);
  EXPECT_EQ(host_.out, (Lines{"0 active", "0 tone 0/0 45 off", "0 stop", "790 tone 0/0 45 off", "1600 tone 0/0 15 on",
                              "2600 tone 0/0 21 on"}));
  EXPECT_TRUE(host_.modified);
  // The answer keeps 21; 500 Hz starts 30 below its own level and rises 6 a second.
  Play({{2605, Ev::Answer}}, 3615);
  EXPECT_EQ(Since(2605), (Lines{"2615 tone 0/1 20 on", "3615 tone 0/1 26 on"}));
  EXPECT_EQ(Level(0, 0), 21);
}

TEST_F(RunTest, SixBandRunEndsAndCancels) {
  struct Case {
    const char *name;
    std::vector<Event> events;
    Lines tail;                   // outputs from the last event on
    std::vector<int32_t> levels;  // 250 and 500 Hz afterwards
    bool modified;
  };
  const std::vector<RunSection> ear0 = SixBandRunSections(0);
  const Case cases[] = {
      // A press during the delay calls the run off: no frame, the 250 Hz level and the
      // modified flag back.
      {"cancel", {{0, Ev::Start, ear0}, {1000, Ev::Stop}}, {"1000 quiet 0/0", "1000 idle"}, {60, 50}, false},
      // STOP keeps the answer and gives the climbing band its level back; tone-off, 100 ms,
      // the stop frame; the selection stays where the run was.
      {"stop",
       {{0, Ev::Start, ear0}, {1850, Ev::Answer}, {4000, Ev::Stop}},
       {"4000 tone 0/1 50 off", "4000 return 0/1", "4000 pause 100", "4100 stop", "4100 idle"},
       {15, 50},
       true},
      // Damaged replies end it as STOP does, and say so; in the delay as a cancel does.
      {"link running",
       {{0, Ev::Start, ear0}, {1850, Ev::Answer}, {2000, Ev::LinkDamaged}},
       {"2000 tone 0/1 50 off", "2000 return 0/1", "2000 pause 100", "2100 stop", "2100 idle", "2100 fail link"},
       {15, 50},
       true},
      {"link starting", {{0, Ev::Start, ear0}, {800, Ev::LinkDamaged}}, {"800 quiet 0/0", "800 idle", "800 fail link"},
       {60, 50}, false},
      // A failed write latches: the run ends at once, nothing more goes out.
      {"write",
       {{0, Ev::Start, ear0}, {1850, Ev::Answer}, {1865, Ev::FailWrites}},
       {"2860 tone 0/1 26 on", "2860 return 0/1", "2860 pause 100", "2960 idle", "2960 fail write"},
       {15, 50},
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    host_ = FakeHost{};
    Use(SixBandRunRules());
    SetLevels(0, {60, 50});
    Play(c.events, 30000);
    EXPECT_EQ(Since(c.events.back().at), c.tail);
    EXPECT_EQ(Level(0, 0), c.levels[0]);
    EXPECT_EQ(Level(0, 1), c.levels[1]);
    EXPECT_EQ(host_.modified, c.modified);
    EXPECT_FALSE(run_->Active());
    EXPECT_FALSE(host_.NextDue());
  }
  // START on a latched link is told at once and changes nothing.
  host_ = FakeHost{};
  host_.latched = true;
  Use(SixBandRunRules());
  SetLevels(0, {60, 50});
  EXPECT_FALSE(run_->Start(SixBandRunSections(0), {0, 0}));
  EXPECT_EQ(host_.out, (Lines{"0 active", "0 quiet 0/0", "0 idle", "0 fail write"}));
  EXPECT_EQ(Level(0, 0), 60);
  EXPECT_FALSE(host_.modified);
}

TEST_F(RunTest, SixBandTwoPassesWithAPauseBetween) {
  Use(SixBandRunRules());
  SetLevels(1, {60, 20, 40, 50, 70, 80});
  SetLevels(0, {33, 33, 33, 33, 33, 33});
  run_->Start(SixBandRunSections(1), {1, 0});
  AnswerEveryBandAt(1, 1);
  // Coarse: 15, 0 (20 - 30), 10, 20, 40, 50; the fine pass a second later, 12 below each.
  // Answers follow each other a second apart (a burst would be one answer); the fine pass's
  // first comes 250 ms into it.
  EXPECT_EQ(Since(5860), (Lines{"5860 tone 1/5 50 on", "6860 tone 1/5 50 off", "7860 tone 1/0 3 on",
                                "8120 tone 1/1 0 on", "9120 tone 1/2 0 on", "10120 tone 1/3 8 on",
                                "11120 tone 1/4 28 on", "12120 tone 1/5 38 on", "13120 tone 1/5 38 off",
                                "13120 return 1/0", "13120 pause 100", "13220 stop", "13220 idle"}));
  const std::vector<int32_t> fine = {3, 0, 0, 8, 28, 38};
  for (int b = 0; b < 6; ++b) {
    EXPECT_EQ(Level(1, b), fine[static_cast<size_t>(b)]) << b;
    EXPECT_EQ(Level(0, b), 33) << b;  // only the ear under test
  }
}

TEST_F(RunTest, SixBandAClientWhoNeverAnswersIsRecordedAt103) {
  Use(SixBandRunRules());
  SetLevels(0, {103, 50});
  Play({{0, Ev::Start, SixBandRunSections(0), {0, 0}}}, 9610);
  EXPECT_EQ(Since(8600), (Lines{"8600 tone 0/0 100 on", "9600 tone 0/0 103 off", "9610 tone 0/1 20 on"}));
  EXPECT_EQ(Level(0, 0), 103);
}

// ---- The 72-band rules ------------------------------------------------------------------------

TEST_F(RunTest, Band72OctaveAnsweredAt40) {
  Use(Band72RunRules());
  SetLevels(0, {37});
  Play({{0, Ev::Start, {{0, 3, 12}}, {0, 0}}, {1000, Ev::Answer}, {6600, Ev::Answer}}, 6610);
  EXPECT_EQ(host_.out,
            (Lines{"0 active", "0 tone 0/0 37 off", "0 stop", "790 tone 0/0 37 off", "1600 signal",
                   "1600 tone 0/0 25 on", "2600 signal", "2600 tone 0/0 28 on", "3600 signal", "3600 tone 0/0 31 on",
                   "4600 signal", "4600 tone 0/0 34 on", "5600 signal", "5600 tone 0/0 37 on", "6600 signal",
                   "6600 tone 0/0 40 on", "6600 tone 0/0 40 off", "6610 signal", "6610 tone 0/1 28 on"}));
  EXPECT_EQ(Level(0, 0), 40);
  EXPECT_TRUE(host_.modified);
  EXPECT_EQ(host_.shown, (RunBand{0, 1}));
}

TEST_F(RunTest, Band72NeverAnswered103ThenTheNextBandAt91) {
  Use(Band72RunRules());
  SetLevels(0, {103});
  Play({{0, Ev::Start, {{0, 3, 12}}, {0, 0}}}, 6610);
  EXPECT_EQ(Since(5600), (Lines{"5600 signal", "5600 tone 0/0 103 on", "6600 tone 0/0 103 off", "6610 signal",
                                "6610 tone 0/1 91 on"}));
}

TEST_F(RunTest, Band72NextOctaveStartsBelowTheLastThresholdOnlyWhenAdjacent) {
  struct Case {
    int second;
    int32_t start;
  };
  // The second octave answered at every band's third tone: 100-12+6 = 94, then 6 lower per
  // band, so its B holds 28.
  for (const Case &c : {Case{2, 16}, Case{3, 58}}) {
    SCOPED_TRACE(c.second);
    host_ = FakeHost{};
    Use(Band72RunRules());
    SetLevels(1, {100});
    SetLevels(c.second, {70});
    run_->Start(Band72RunSections({false, true, c.second == 2, c.second == 3, false, false}, true), {0, 0});
    AnswerOctaveAt(3);
    EXPECT_EQ(Level(1, 0), 94);
    EXPECT_EQ(Level(1, 11), 28);
    const int64_t tOff = host_.now;
    EXPECT_EQ(host_.out.back(), std::to_string(tOff) + " tone 1/11 28 off");
    host_.AdvanceTo(tOff + 1500, *run_);
    EXPECT_EQ(Since(tOff + 1), (Lines{std::to_string(tOff + 1500) + " signal",
                                      std::to_string(tOff + 1500) + " tone " + std::to_string(c.second) + "/0 " +
                                          std::to_string(c.start) + " on"}));
    EXPECT_EQ(host_.shown, (RunBand{c.second, 0}));
  }
}

TEST_F(RunTest, Band72EndsAfterThePauseAndReturnsToTheSelection) {
  Use(Band72RunRules());
  run_->Start(Band72RunSections({false, false, true, false, false, false}, false), {7, 4});
  AnswerEveryBandAt(1, 1);
  // Right ear, third octave: row 9. The pause follows the last octave too.
  EXPECT_EQ(Since(11860), (Lines{"11860 signal", "11860 tone 9/11 0 on", "12850 tone 9/11 0 off",
                                 "12860 tone 9/11 0 off", "14360 return 7/4", "14360 stop", "14360 idle"}));
}

TEST_F(RunTest, Band72AnswerDuringTheOctavePauseShortensIt) {
  Use(Band72RunRules());
  run_->Start({{0, 3, 12}, {1, 3, 12}}, {0, 0});
  AnswerOctaveAt(1);
  const int64_t tOff = host_.now;
  const int64_t press = tOff - 10 + kAnswerBurstGapMs;  // the first press after the answer's burst
  Play({{press, Ev::Answer}}, press + 10);
  EXPECT_EQ(Since(tOff + 1), (Lines{std::to_string(press) + " tone 0/11 0 off", std::to_string(press + 10) + " signal",
                                    std::to_string(press + 10) + " tone 1/0 0 on"}));
}

// A press that cuts the last octave's pause short ends the run and is a taken answer: presses
// within a second of it are that press again (the window then takes them as no manual step),
// counted from it alone, however many came between.
TEST_F(RunTest, Band72APressThatCutsTheLastPauseShortIsATakenAnswer) {
  Use(Band72RunRules());
  run_->Start({{0, 3, 12}}, {0, 6});
  AnswerOctaveAt(1);
  const int64_t cut = host_.now - 10 + kAnswerBurstGapMs;  // the first press the run takes
  const std::string at = std::to_string(cut), end = std::to_string(cut + 10);
  Play({{cut, Ev::Answer}}, cut + 10);
  EXPECT_EQ(Since(cut), (Lines{at + " tone 0/11 0 off", end + " return 0/6", end + " stop", end + " idle"}));
  for (const int64_t press : {cut + 300, cut + 900, cut + kAnswerBurstGapMs - 1}) {
    SCOPED_TRACE(press - cut);
    host_.AdvanceTo(press, *run_);
    EXPECT_TRUE(run_->PressIsSameAnswer());
  }
  host_.AdvanceTo(cut + kAnswerBurstGapMs, *run_);
  EXPECT_FALSE(run_->PressIsSameAnswer());
  EXPECT_FALSE(run_->Active());
}

// The button reads STOP from START on: in the start delay STOP calls the run off with no frame
// and the selection from before the START shown again; a second START there changes nothing.
TEST_F(RunTest, Band72StopInTheStartDelayCallsTheRunOff) {
  struct Case {
    const char *name;
    std::vector<Event> events;
    Lines tail;  // outputs from the last event on
  };
  const Case cases[] = {
      {"STOP in the first stage",
       {{0, Ev::Start, {{3, 3, 12}}, {1, 4}}, {300, Ev::Start, {{2, 3, 12}}, {1, 0}}, {500, Ev::Stop}},
       {"500 quiet 1/4", "500 idle"}},
      {"STOP in the second stage", {{0, Ev::Start, {{3, 3, 12}}, {1, 4}}, {1500, Ev::Stop}},
       {"1500 quiet 1/4", "1500 idle"}},
      {"a failed write", {{0, Ev::Start, {{0, 3, 12}}, {0, 6}}, {1000, Ev::FailWrites}},
       {"1600 signal", "1600 return 0/6", "1600 idle", "1600 fail write"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    host_ = FakeHost{};
    Use(Band72RunRules());
    SetLevels(3, {40});
    Play(c.events, 30000);
    EXPECT_EQ(Since(c.events.back().at), c.tail);
    EXPECT_EQ(Level(3, 0), 40);
    EXPECT_FALSE(run_->Active());
    EXPECT_FALSE(host_.NextDue());
  }
  // The second START of the first case sent nothing: the delay ran on from the first.
  host_ = FakeHost{};
  Use(Band72RunRules());
  Play({{0, Ev::Start, {{3, 3, 12}}, {1, 4}}, {300, Ev::Start, {{2, 3, 12}}, {1, 0}}}, 790);
  EXPECT_EQ(host_.out, (Lines{"0 active", "0 tone 3/0 5 off", "0 stop", "790 tone 3/0 5 off"}));
  // START without octaves while idle does nothing.
  host_ = FakeHost{};
  Use(Band72RunRules());
  EXPECT_FALSE(run_->Start({}, {0, 0}));
  EXPECT_TRUE(host_.out.empty());
}

// ---- One press, one answer ----------------------------------------------------------------------

// A press counts from the band's first tone, not from its last rise: both runs play their first
// band from 1600 ms and rise 1000 ms later. So does the first tone of a band that follows one
// settled at the loudest level without an answer (10 ms after that band's tone went off).
TEST_F(RunTest, AnEnterIsAnAnswerOnlyOnceTheBandsFirstToneHasSounded250Ms) {
  struct Scenario {
    const char *name;
    bool sixBand;
    std::vector<int32_t> levels;  // of row 0 before the run
    int64_t firstTone;            // of the band under test
    RunBand band;
    int32_t start, risen;         // its level at the first tone and after one rise
  };
  const Scenario scenarios[] = {
      {"6-band first band", true, {60, 50}, 1600, {0, 0}, 15, 21},
      {"72-band first band", false, {37, 50}, 1600, {0, 0}, 25, 28},
      // 250 Hz climbs from 58 to 100, and 106 is past the top at 9600; 500 Hz starts at 20.
      {"6-band after a band settled at the top", true, {103, 50}, 9610, {0, 1}, 20, 26},
      // Semitone 0 climbs from 91 to 103, and 106 is past the top at 6600; semitone 1 starts
      // 12 below the 103 recorded.
      {"72-band after a band settled at the top", false, {103, 50}, 6610, {0, 1}, 91, 94},
  };
  struct Case {
    int64_t after;  // ms after the band's first tone
    bool taken;
  };
  const Case cases[] = {{0, false}, {100, false}, {249, false}, {250, true}, {400, true},
                        {1100, true}};  // 100 ms after the first rise
  for (const Scenario &sc : scenarios) {
    for (const Case &c : cases) {
      SCOPED_TRACE(std::string(sc.name) + " " + std::to_string(c.after));
      host_ = FakeHost{};
      Use(sc.sixBand ? SixBandRunRules() : Band72RunRules());
      SetLevels(0, sc.levels);
      run_->Start(sc.sixBand ? SixBandRunSections(0) : std::vector<RunSection>{{0, 3, 12}}, {0, 0});
      host_.AdvanceTo(sc.firstTone, *run_);
      ASSERT_EQ(run_->state(), ThresholdRun::State::Presenting);
      ASSERT_EQ(run_->Band(), sc.band);
      ASSERT_EQ(host_.out.back(), std::to_string(sc.firstTone) + " tone " + std::to_string(sc.band.row) + "/" +
                                      std::to_string(sc.band.note) + " " + std::to_string(sc.start) + " on");
      host_.AdvanceTo(sc.firstTone + c.after, *run_);
      EXPECT_EQ(run_->Answer(), c.taken);
      EXPECT_EQ(run_->state(), c.taken ? ThresholdRun::State::Answered : ThresholdRun::State::Presenting);
      EXPECT_EQ(Level(sc.band.row, sc.band.note), c.after < 1000 ? sc.start : sc.risen);
      if (!c.taken) {
        // The early press changed nothing: the band climbs on and a later press answers it.
        host_.AdvanceTo(sc.firstTone + 1100, *run_);
        EXPECT_EQ(Level(sc.band.row, sc.band.note), sc.risen);
        EXPECT_TRUE(run_->Answer());
      }
    }
  }
}

// After a taken answer, a press within a second of it is that answer again (a double tap, a
// client making sure 600 or 900 ms later), and does nothing; a press that comes later is the
// client's again, also when presses came in between. So in the run,
// in the pause between sections and after the run's end (6-band: 10 ms after its last answer;
// 72-band: after its last octave's pause). A press during a run goes to Answer, after it to
// PressIsSameAnswer, as the windows hand them on.
TEST_F(RunTest, APressWithinASecondOfTheTakenAnswerIsTheSameAnswer) {
  struct Position {
    const char *name;
    bool sixBand;
    std::vector<RunSection> sections;
    int bands;  // answered before the presses, each at its first tone
  };
  const Position positions[] = {
      {"6-band mid-run", true, SixBandRunSections(0), 1},
      {"72-band mid-run", false, {{0, 3, 12}}, 1},
      {"6-band pause between the passes", true, SixBandRunSections(0), 6},
      {"72-band pause between octaves", false, {{0, 3, 12}, {1, 3, 12}}, 12},
      {"6-band after the end", true, {SixBandRunSections(0).front()}, 6},
      {"72-band after the end", false, {{0, 3, 12}}, 12},
  };
  struct Presses {
    const char *name;
    std::vector<int64_t> at;   // ms after the answer
    std::vector<bool> taken;  // by the run, or (after its end) left to the window
  };
  const Presses patterns[] = {
      {"600 ms apart", {600}, {false}},
      {"900 ms apart", {900}, {false}},
      {"1500 ms apart", {1500}, {true}},
      // The third press comes 700 ms after the second, but 1400 ms after the answer (still in
      // the 72-band pause, which a press at 1600 would find over by 90 ms).
      {"a chain at 0, 700 and 1400 ms", {700, 1400}, {false, true}},
  };
  for (const Position &p : positions) {
    for (const Presses &pattern : patterns) {
      SCOPED_TRACE(std::string(p.name) + ", " + pattern.name);
      host_ = FakeHost{};
      Use(p.sixBand ? SixBandRunRules() : Band72RunRules());
      SetLevels(0, {60, 50});
      run_->Start(p.sections, {0, 0});
      for (int k = 0; k < p.bands; ++k) AnswerBandAt(1);
      const int64_t answered = host_.now;
      for (size_t i = 0; i < pattern.at.size(); ++i) {
        SCOPED_TRACE(pattern.at[i]);
        host_.AdvanceTo(answered + pattern.at[i], *run_);
        const size_t before = host_.out.size();
        const std::map<std::pair<int, int>, int32_t> levels = host_.levels;
        const bool taken = run_->Active() ? run_->Answer() : !run_->PressIsSameAnswer();
        EXPECT_EQ(taken, pattern.taken[i]);
        if (!taken) {
          // The same answer again: nothing sent, nothing recorded.
          EXPECT_EQ(host_.out.size(), before);
          EXPECT_EQ(host_.levels, levels);
        }
      }
    }
  }
  // Mid-run, the band after the answer climbs on under the burst and a press that is the
  // client's again records where it stands: 500 Hz from 30 below its own 50, or semitone 1 12
  // below the threshold of 48 just taken, one rise by 1500 ms: the chain's third press is no
  // later than a lone press, and the band is still low.
  struct Recorded {
    bool sixBand;
    std::vector<int64_t> at;
    int32_t level;
  };
  for (const Recorded &r : {Recorded{true, {1500}, 26}, Recorded{false, {1500}, 39}, Recorded{true, {800, 1600}, 26},
                            Recorded{false, {800, 1600}, 39}}) {
    SCOPED_TRACE(std::string(r.sixBand ? "6-band " : "72-band ") + std::to_string(r.at.back()));
    host_ = FakeHost{};
    Use(r.sixBand ? SixBandRunRules() : Band72RunRules());
    SetLevels(0, {60, 50});
    run_->Start(r.sixBand ? SixBandRunSections(0) : std::vector<RunSection>{{0, 3, 12}}, {0, 0});
    AnswerBandAt(1);
    const int64_t answered = host_.now;
    for (const int64_t at : r.at) {
      host_.AdvanceTo(answered + at, *run_);
      run_->Answer();
    }
    EXPECT_EQ(run_->state(), ThresholdRun::State::Answered);
    EXPECT_EQ(Level(0, 1), r.level);
  }
}

// A window that goes away forgets the run's last answer with it: once reopened, its first
// press is the client's (the window would take it as a manual step), however soon it comes.
// Abandon sends nothing and tells whether a run was under way.
TEST_F(RunTest, AbandonForgetsTheLastAnswer) {
  struct Case {
    const char *name;
    bool sixBand;
    std::vector<RunSection> sections;
    int bands;  // answered, each at its first tone
    bool cutLastPause;
    bool active;  // when abandoned
  };
  const Case cases[] = {
      {"6-band mid-run", true, SixBandRunSections(0), 1, false, true},
      {"72-band mid-run", false, {{0, 3, 12}}, 1, false, true},
      {"6-band after its end", true, {SixBandRunSections(0).front()}, 6, false, false},
      {"72-band ended by a press in its last pause", false, {{0, 3, 12}}, 12, true, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    host_ = FakeHost{};
    Use(c.sixBand ? SixBandRunRules() : Band72RunRules());
    SetLevels(0, {60, 50});
    run_->Start(c.sections, {0, 0});
    for (int k = 0; k < c.bands; ++k) AnswerBandAt(1);
    if (c.cutLastPause) {
      host_.AdvanceTo(*lastAnswer_ + kAnswerBurstGapMs, *run_);
      ASSERT_TRUE(run_->Answer());
      lastAnswer_ = host_.now;
    }
    host_.AdvanceTo(*lastAnswer_ + 100, *run_);
    ASSERT_EQ(run_->Active(), c.active);
    ASSERT_TRUE(run_->PressIsSameAnswer());  // the answer is still remembered
    const size_t before = host_.out.size();
    EXPECT_EQ(run_->Abandon(), c.active);
    EXPECT_EQ(host_.out.size(), before);
    EXPECT_FALSE(host_.NextDue());
    host_.AdvanceTo(host_.now + 1, *run_);
    EXPECT_FALSE(run_->PressIsSameAnswer());
  }
}

// ---- The run's table: (state, event) -> frames and levels ------------------------------------

// Each row drives a run to its state in its section (the timers in order, every band answered
// as quickly as a person can), gives it one event, and lets the run's next tick follow. The lines are the outputs
// of both, timed from the moment the run stood in the state; an answer is taken only while a
// tone is out, and an answer once taken is kept by whatever ends the run.
TEST_F(RunTest, StateTable) {
  using S = ThresholdRun::State;
  enum class In { Answer, Tick, Stop, LinkDamaged, Start };
  struct BandLevel {
    int row, note;
    int32_t level;
  };
  struct Row {
    const char *name;
    bool sixBand;
    S from;
    In event;
    S next;  // right after the event
    Lines lines;
    std::vector<BandLevel> levels;  // after the next tick
    int section = 0;                // where the run stands in `from`
    int after = 0;                  // ms from reaching `from` to the event
  };
  // 6-band: ear 0 with 250 Hz at 60 and 500 Hz at 50, so 250 Hz starts at 60 - 15 - 30 = 15.
  // 72-band: the first and second octave of the left ear, semitone 0 at 37 and 1 at 50; START
  // was pressed on semitone 6.
  const Row rows[] = {
      {"6: Enter in the start delay", true, S::StartDelay1, In::Answer, S::StartDelay1, {"790 tone 0/0 45 off"}, {{0, 0, 45}}},
      {"6: Enter in the 10 ms after the start delay: 250 Hz still plays",
       true, S::SectionStart, In::Answer, S::SectionStart,
       {"10 tone 0/0 15 on"},
       {{0, 0, 15}, {0, 1, 50}}},
      {"6: Enter on a tone", true, S::Presenting, In::Answer, S::Answered, {"260 tone 0/1 20 on"}, {{0, 0, 15}, {0, 1, 20}},
       0, kAnswerReactionMs},
      {"6: a step without answer", true, S::Presenting, In::Tick, S::Presenting,
       {"1000 tone 0/0 21 on", "2000 tone 0/0 27 on"}, {{0, 0, 27}}},
      {"6: a second Enter", true, S::Answered, In::Answer, S::Answered, {"10 tone 0/1 20 on"}, {{0, 0, 15}, {0, 1, 20}}},
      {"6: STOP after an answer keeps it", true, S::Answered, In::Stop, S::Idle,
       {"0 tone 0/0 15 off", "0 return 0/0", "0 pause 100", "100 stop", "100 idle"},
       {{0, 0, 15}}},
      // The pause between the passes: the fine pass is taken, its 250 Hz neither lowered nor
      // played. Coarse results 15, 20, 0, 0, 0, 0 (8000 Hz was untested, 5): the fine pass
      // starts with 250 Hz, 12 below 15, and 500 Hz keeps its coarse result.
      {"6: Enter in the pause between the passes", true, S::SectionStart, In::Answer, S::SectionStart,
       {"1000 tone 0/0 3 on"},
       {{0, 0, 3}, {0, 1, 20}},
       1},
      {"6: STOP in the pause keeps the coarse results", true, S::SectionStart, In::Stop, S::Idle,
       {"0 tone 0/0 15 off", "0 return 0/0", "0 pause 100", "100 stop", "100 idle"},
       {{0, 0, 15}, {0, 1, 20}, {0, 5, 0}},
       1},
      // A second START is refused, in the start delay too: the button is STOP by then.
      {"6: START on a tone is refused", true, S::Presenting, In::Start, S::Presenting, {"1000 tone 0/0 21 on"},
       {{0, 0, 21}}},
      {"6: START in the start delay is refused", true, S::StartDelay1, In::Start, S::StartDelay1,
       {"790 tone 0/0 45 off"}, {{0, 0, 45}}},
      {"6: STOP in the start delay calls it off", true, S::StartDelay2, In::Stop, S::Idle,
       {"0 quiet 0/0", "0 idle"}, {{0, 0, 60}}},
      {"6: STOP on a tone gives the climbing band its level back", true, S::Presenting, In::Stop, S::Idle,
       {"0 tone 0/0 60 off", "0 return 0/0", "0 pause 100", "100 stop", "100 idle"},
       {{0, 0, 60}}},
      {"6: damaged replies end the run", true, S::Presenting, In::LinkDamaged, S::Idle,
       {"0 tone 0/0 60 off", "0 return 0/0", "0 pause 100", "100 stop", "100 idle", "100 fail link"},
       {{0, 0, 60}}},

      {"72: Enter in the start delay", false, S::StartDelay2, In::Answer, S::StartDelay2, {}, {{0, 0, 37}}},
      {"72: Enter in the 10 ms before the octave's first tone: semitone 0 still plays",
       false, S::SectionStart, In::Answer, S::SectionStart,
       {"10 signal", "10 tone 0/0 25 on"},
       {{0, 0, 25}, {0, 1, 50}}},
      {"72: Enter on a tone", false, S::Presenting, In::Answer, S::Answered,
       {"250 tone 0/0 25 off", "260 signal", "260 tone 0/1 13 on"},
       {{0, 0, 25}, {0, 1, 13}}, 0, kAnswerReactionMs},
      {"72: a step without answer", false, S::Presenting, In::Tick, S::Presenting,
       {"1000 signal", "1000 tone 0/0 28 on", "2000 signal", "2000 tone 0/0 31 on"}, {{0, 0, 31}}},
      {"72: a second Enter", false, S::Answered, In::Answer, S::Answered, {"10 signal", "10 tone 0/1 13 on"},
       {{0, 0, 25}, {0, 1, 13}}},
      {"72: STOP after an answer keeps it", false, S::Answered, In::Stop, S::Idle,
       {"0 return 0/6", "0 stop", "0 idle"}, {{0, 0, 25}}},
      // The first octave's results are 25, 13, 1, then 0; the second octave follows it, so its
      // first band starts 12 below the B just found.
      // The pause began 10 ms after the octave's last answer: a press is taken from 990 ms on.
      {"72: Enter in the pause between octaves cuts it short", false, S::SectionPause, In::Answer, S::SectionPause,
       {"990 tone 0/11 0 off", "1000 signal", "1000 tone 1/0 0 on"},
       {{0, 0, 25}, {0, 1, 13}, {1, 0, 0}}, 0, kAnswerBurstGapMs - 10},
      {"72: the pause between octaves", false, S::SectionPause, In::Tick, S::Presenting,
       {"1500 signal", "1500 tone 1/0 0 on", "2500 signal", "2500 tone 1/0 3 on"}, {{1, 0, 3}}},
      // Semitone 11 was untested (5) before the run.
      {"72: STOP in the pause keeps the octave's answers", false, S::SectionPause, In::Stop, S::Idle,
       {"0 return 0/6", "0 stop", "0 idle"}, {{0, 0, 25}, {0, 1, 13}, {0, 11, 0}}},
      {"72: STOP on a tone returns to the selection", false, S::Presenting, In::Stop, S::Idle,
       {"0 return 0/6", "0 stop", "0 idle"}, {{0, 0, 37}}},
      {"72: START on a tone is refused", false, S::Presenting, In::Start, S::Presenting,
       {"1000 signal", "1000 tone 0/0 28 on"}, {{0, 0, 28}}},
      {"72: START in the start delay is refused", false, S::StartDelay1, In::Start, S::StartDelay1,
       {"790 tone 0/0 37 off"}, {{0, 0, 37}}},
      // The selection from before START comes back without a frame.
      {"72: STOP in the start delay calls it off", false, S::StartDelay2, In::Stop, S::Idle,
       {"0 quiet 0/6", "0 idle"}, {{0, 0, 37}}},
      // The window takes Enter while replies arrive damaged: the run goes on.
      {"72: damaged replies", false, S::Presenting, In::LinkDamaged, S::Presenting,
       {"1000 signal", "1000 tone 0/0 28 on"}, {{0, 0, 28}}},
      {"72: damaged replies in the start delay", false, S::StartDelay2, In::LinkDamaged, S::StartDelay2, {},
       {{0, 0, 37}}},
  };
  for (const Row &r : rows) {
    SCOPED_TRACE(r.name);
    host_ = FakeHost{};
    const std::vector<RunSection> sections =
        r.sixBand ? SixBandRunSections(0) : Band72RunSections({true, true, false, false, false, false}, true);
    const RunBand selection = r.sixBand ? RunBand{0, 0} : RunBand{0, 6};
    if (r.sixBand) {
      Use(SixBandRunRules());
      SetLevels(0, {60, 50});
    } else {
      Use(Band72RunRules());
      SetLevels(0, {37, 50});
      SetLevels(1, {60});
    }
    run_->Start(sections, selection);
    for (int guard = 0; guard < 1000 && (run_->state() != r.from || run_->Section() != r.section); ++guard) {
      if (run_->state() == S::Presenting) {
        AnswerSoonest();
        continue;
      }
      const std::optional<int64_t> due = host_.NextDue();
      ASSERT_TRUE(due);
      host_.AdvanceTo(*due, *run_);
    }
    ASSERT_EQ(run_->state(), r.from);
    ASSERT_EQ(run_->Section(), r.section);
    const int64_t t0 = host_.now;
    const size_t before = host_.out.size();
    host_.AdvanceTo(t0 + r.after, *run_);
    switch (r.event) {
      case In::Answer: run_->Answer(); break;
      case In::Tick: host_.AdvanceTo(*host_.NextDue(), *run_); break;
      case In::Stop: run_->Stop(); break;
      case In::LinkDamaged: run_->LinkDamaged(); break;
      case In::Start: run_->Start(sections, selection); break;
    }
    EXPECT_EQ(run_->state(), r.next);
    if (const std::optional<int64_t> due = host_.NextDue()) host_.AdvanceTo(*due, *run_);
    Lines lines;
    for (size_t i = before; i < host_.out.size(); ++i) {
      const std::string &line = host_.out[i];
      const size_t blank = line.find(' ');
      lines.push_back(std::to_string(std::stoll(line.substr(0, blank)) - t0) + line.substr(blank));
    }
    EXPECT_EQ(lines, r.lines);
    for (const BandLevel &l : r.levels) EXPECT_EQ(Level(l.row, l.note), l.level) << l.row << "/" << l.note;
  }
}

TEST(RunRules, SectionsAndStartLevels) {
  EXPECT_EQ(Band72RunSections({false, true, true, false, true, false}, true),
            (std::vector<RunSection>{{1, 3, 12}, {2, 3, 12}, {4, 3, 12}}));
  EXPECT_EQ(Band72RunSections({false, false, true, false, false, false}, false), (std::vector<RunSection>{{9, 3, 12}}));
  EXPECT_TRUE(Band72RunSections({}, true).empty());
  EXPECT_EQ(SixBandRunSections(1), (std::vector<RunSection>{{1, 6, 30}, {1, 2, 12}}));
  EXPECT_EQ(RunStartLevel(40, 12), 28);
  EXPECT_EQ(RunStartLevel(5, 12), 0);  // an untested band starts at 0
  EXPECT_EQ(RunStartLevel(12, 12), 0);
  EXPECT_EQ(RunStartLevel(103, 12), 91);
  EXPECT_EQ(RunStartLevel(200, 12), 91);  // a file's 200 counts as 103
  EXPECT_EQ(RunStartLevel(-7, 12), 0);
  EXPECT_EQ(RunStartLevel(20, 30), 0);
}

}  // namespace
