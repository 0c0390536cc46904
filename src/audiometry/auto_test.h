// The adaptive up-down procedure of the automatic 6-band test, without a window: per ear the
// levels, answers and progress over eleven frequency slots (six of them tested), a coarse
// phase of 4 dB steps that brackets each threshold and carries the first ear's result (+6)
// to the second ear, then a fine phase of 2 dB and 1 dB steps that alternates the ears.
// The window presents the tone that ToneParams() describes, calls Answer() for the client's
// answers and EndOfWindow() when a 1500 ms presentation window ends.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "audiometry/answer_times.h"

enum class AutoPhase { Stopped, Coarse, Fine };

constexpr int kAutoSlots = 11;
constexpr int kAutoBands = 6;
constexpr int kAutoLevelMin = 5;  // levels stay within this and kLevelCodeMax
constexpr int kAutoStartLevel = 40;  // 35 dB HL

constexpr int kAutoNone = 0, kAutoNotHeard = 1, kAutoHeard = 2;

// Slots of 250, 500, 1000, 2000, 4000, 8000 Hz; the tone frame's frequency code is slot + 1.
inline constexpr std::array<int, kAutoBands> kAutoBandSlots = {0, 1, 3, 5, 7, 9};
// Frequency orders by ear (0 left, 1 right).
inline constexpr std::array<std::array<int, kAutoBands>, 2> kAutoOrder = {{{3, 7, 1, 5, 9, 0}, {0, 9, 5, 1, 7, 3}}};
// The ear that reaches a slot first in the coarse phase (-1 for untested slots).
int AutoFirstEarAt(int slot);

struct AutoEarState {
  std::array<int32_t, kAutoSlots> level{};
  std::array<int32_t, kAutoSlots> done{};
  std::array<int32_t, kAutoSlots> response{};
  std::array<int32_t, kAutoSlots> prevResponse{};
  int32_t orderIndex = 0;
  int32_t position = 0;
  int32_t doneCount = 0;
  int32_t finished = 0;
};

class AutoTestProcedure {
 public:
  enum class Step {
    Idle,      // stopped: nothing ran, nothing to present
    NextTone,  // present ToneParams() and open the next window
    Finished,  // both ears finished: the test ends
  };

  AutoTestProcedure() { Init(); }

  // The state of a freshly opened window: every level 40, everything else cleared, stopped.
  void Init();
  // START: coarse phase, left ear at 1000 Hz, every level 40.
  void Start();
  // STOP, a link stop or the end: stopped, left ear, finished and answered flags cleared; the
  // levels reached stay.
  void Stop();
  // The client's answer at `nowMs` (the clock the windows run on). Counted once per
  // presentation window, and only while running; a press within kSameAnswerMs of the last
  // counted answer is that answer again and is not counted, also when it falls into the next
  // window. Returns true when this answer was the one counted.
  bool Answer(int64_t nowMs);
  // The end of a presentation window: records "not heard" without an answer, then runs the
  // step of the current phase and ear.
  Step EndOfWindow();

  // The five parameters of the 0xA1 frame: the current ear's frequency code and level, the
  // other ear's pair 0 and p5 = 1; all 0 while stopped.
  std::array<uint8_t, 5> ToneParams() const;

  AutoPhase Phase() const { return m_phase; }
  bool Running() const { return m_phase != AutoPhase::Stopped; }
  int CurrentEar() const { return m_ear; }
  bool BothFinished() const { return m_ears[0].finished && m_ears[1].finished; }
  const AutoEarState &Ear(int ear) const { return m_ears[ear ? 1 : 0]; }
  // Threshold level codes by ear * 6 + band (250 .. 8000 Hz), each within 5..103 after a test.
  std::array<uint8_t, 12> SixBandLevels() const;
  const std::array<int32_t, kAutoSlots> &Levels(int ear) const { return m_ears[ear ? 1 : 0].level; }

  // For tests: the level the next presentation uses.
  int CurrentLevel() const { return m_ears[static_cast<std::size_t>(m_ear)].level[static_cast<std::size_t>(m_ears[static_cast<std::size_t>(m_ear)].position)]; }
  int CurrentSlot() const { return m_ears[static_cast<std::size_t>(m_ear)].position; }

 private:
  void ResetPhase();
  Step StepCoarse();
  Step StepFine();
  void CarryOverLevel(int slot);
  void Advance(int ear);

  std::array<AutoEarState, 2> m_ears;
  int m_ear = 0;
  AutoPhase m_phase = AutoPhase::Stopped;
  bool m_bAnswered = false;
  std::optional<int64_t> m_lastCountedAt;
};
