/*
 * Runs the two-ear up-down threshold search as a state machine that the window drives. Start
 * resets the levels and enters the coarse phase, Answer marks the current presentation heard, and
 * EndOfWindow turns the answer into a level step and picks the next ear and slot. Per-slot levels,
 * answers and done flags live in each AutoEarState, and m_ear selects whose position ToneParams
 * presents. After the right ear's sixth coarse slot, ResetPhase enters the fine phase.
 */
#include "audiometry/auto_test.h"

#include "shared/level_code.h"

#include <algorithm>

namespace {

// Keeps every level within kAutoLevelMin..kLevelCodeMax; StepFine spots a limit by comparing its
// unclamped sum with this result.
int Clamp(int level) { return std::clamp(level, kAutoLevelMin, kLevelCodeMax); }

}  // namespace

// Follows from the coarse alternation with the left ear first: left visits slots 3, 7 and 1 before
// right does, and right visits 0, 9 and 5 first.
int AutoFirstEarAt(int slot) {
  switch (slot) {
    case 1: case 3: case 7: return 0;  // 500, 1000, 4000 Hz: left first
    case 0: case 5: case 9: return 1;  // 250, 2000, 8000 Hz: right first
    default: return -1;
  }
}

void AutoTestProcedure::Init() {
  for (AutoEarState &e : m_ears) e = AutoEarState{};
  for (AutoEarState &e : m_ears) e.level.fill(kAutoStartLevel);
  m_phase = AutoPhase::Stopped;
  m_ear = 0;
  m_bAnswered = false;
  m_lastCountedAt.reset();
}

void AutoTestProcedure::Start() {
  m_phase = AutoPhase::Coarse;
  m_ear = 0;
  m_bAnswered = false;
  m_lastCountedAt.reset();  // a new test: no press of the last one is an answer of this one
  ResetPhase();
}

void AutoTestProcedure::Stop() {
  m_phase = AutoPhase::Stopped;
  m_ear = 0;
  m_bAnswered = false;
  m_ears[0].finished = m_ears[1].finished = 0;
}

void AutoTestProcedure::ResetPhase() {
  // Only a new test restores the start levels. Entering the fine phase keeps the coarse levels and
  // the done flags, which the coarse phase never sets.
  if (m_phase == AutoPhase::Coarse) {
    for (AutoEarState &e : m_ears) {
      e.level.fill(kAutoStartLevel);
      e.done.fill(0);
    }
  }
  for (AutoEarState &e : m_ears) {
    e.response.fill(kAutoNone);
    e.prevResponse.fill(kAutoNone);
    e.orderIndex = 0;
    e.doneCount = 0;
    e.finished = 0;
  }
  m_ears[0].position = kAutoOrder[0][0];
  m_ears[1].position = kAutoOrder[1][0];
}

bool AutoTestProcedure::Answer(int64_t nowMs) {
  if (!Running() || m_bAnswered) return false;
  // Timed from the last counted press only, so a rejected press does not extend the blocking time.
  if (m_lastCountedAt && nowMs - *m_lastCountedAt < kSameAnswerMs) return false;
  m_lastCountedAt = nowMs;
  m_bAnswered = true;
  AutoEarState &e = m_ears[m_ear];
  e.response[static_cast<size_t>(e.position)] = kAutoHeard;
  return true;
}

AutoTestProcedure::Step AutoTestProcedure::EndOfWindow() {
  if (!Running()) return Step::Idle;
  AutoEarState &e = m_ears[m_ear];
  const size_t p = static_cast<size_t>(e.position);
  if (!m_bAnswered) e.response[p] = kAutoNotHeard;
  // The first presentation at a slot in a phase has no earlier answer, so it counts as a repeat
  // and takes a full step.
  if (e.prevResponse[p] == kAutoNone) e.prevResponse[p] = e.response[p];
  m_bAnswered = false;
  return m_phase == AutoPhase::Coarse ? StepCoarse() : StepFine();
}

void AutoTestProcedure::CarryOverLevel(int slot) {
  if (AutoFirstEarAt(slot) != m_ear) return;
  const int carried = std::min(m_ears[m_ear].level[static_cast<size_t>(slot)] + 6, kLevelCodeMax);
  m_ears[1 - m_ear].level[static_cast<size_t>(slot)] = carried;
}

AutoTestProcedure::Step AutoTestProcedure::StepCoarse() {
  AutoEarState &e = m_ears[m_ear];
  const size_t p = static_cast<size_t>(e.position);
  const int r = e.response[p];
  int &L = e.level[p];
  // A repeated answer keeps stepping by 4, and a reversal steps 2 toward the latest answer and
  // ends the slot. For example, not heard at 40 goes to 44, then heard at 44 goes to 42, and
  // CarryOverLevel gives the other ear 48. At a limit the search also ends, with no step.
  if (r == e.prevResponse[p]) {
    if (!(L >= kLevelCodeMax || L == kAutoLevelMin)) {
      L = Clamp(L + (r == kAutoNotHeard ? 4 : -4));
      e.prevResponse[p] = r;
      return Step::NextTone;
    }
  } else {
    L = Clamp(L + (r == kAutoNotHeard ? 2 : -2));
  }
  // The search at this frequency has ended.
  CarryOverLevel(e.position);
  e.prevResponse[p] = r;
  ++e.orderIndex;
  if (e.orderIndex < kAutoBands) e.position = kAutoOrder[static_cast<size_t>(m_ear)][static_cast<size_t>(e.orderIndex)];
  // The left ear always goes first, so the right ear's sixth slot is the last of the coarse phase.
  const bool coarseOver = m_ear == 1 && e.orderIndex >= kAutoBands;
  m_ear = 1 - m_ear;
  if (coarseOver) {
    m_ear = 0;
    m_phase = AutoPhase::Fine;
    ResetPhase();
  }
  return Step::NextTone;
}

void AutoTestProcedure::Advance(int ear) {
  AutoEarState &e = m_ears[static_cast<size_t>(ear)];
  for (int k = 0; k < kAutoBands; ++k) {
    // Scans forward from the order index, wrapping, to the first slot not done; if every slot is
    // done, the position is left unchanged.
    const int idx = (e.orderIndex + k) % kAutoBands;
    const int slot = kAutoOrder[static_cast<size_t>(ear)][static_cast<size_t>(idx)];
    if (!e.done[static_cast<size_t>(slot)]) {
      e.orderIndex = idx;
      e.position = slot;
      return;
    }
  }
}

AutoTestProcedure::Step AutoTestProcedure::StepFine() {
  const int self = m_ear, other = 1 - m_ear;
  AutoEarState &e = m_ears[static_cast<size_t>(self)];
  const size_t p = static_cast<size_t>(e.position);
  const int r = e.response[p];
  int &L = e.level[p];
  if (r == e.prevResponse[p]) {
    const int next = L + (r == kAutoNotHeard ? 2 : -2);
    L = Clamp(next);
    if (next != L) {  // ran into a limit: the slot is done without a reversal
      e.done[p] = 1;
      ++e.doneCount;
    }
    e.prevResponse[p] = r;
    e.orderIndex = (e.orderIndex + 1) % kAutoBands;
    e.position = kAutoOrder[static_cast<size_t>(self)][static_cast<size_t>(e.orderIndex)];
  } else {
    // A reversal steps 1 toward the latest answer and closes the slot. orderIndex stays, so
    // Advance then skips past the closed slot.
    L = Clamp(L + (r == kAutoNotHeard ? 1 : -1));
    e.done[p] = 1;
    ++e.doneCount;
    e.prevResponse[p] = r;
  }

  AutoEarState &o = m_ears[static_cast<size_t>(other)];
  if (e.doneCount < kAutoBands) {
    Advance(self);
    // The ears alternate until one finishes, then the other ear is presented in every window.
    m_ear = o.finished ? self : other;
    return Step::NextTone;
  }
  e.finished = 1;
  if (o.finished) {
    m_phase = AutoPhase::Stopped;
    m_ear = 0;
    return Step::Finished;
  }
  Advance(other);
  m_ear = other;
  return Step::NextTone;
}

std::array<uint8_t, 5> AutoTestProcedure::ToneParams() const {
  if (!Running()) return {0, 0, 0, 0, 0};
  const AutoEarState &e = m_ears[static_cast<size_t>(m_ear)];
  // The frequency code is slot + 1. The pair fills the first two bytes for the left ear and the
  // next two for the right.
  const uint8_t code = static_cast<uint8_t>(e.position + 1);
  const uint8_t level = static_cast<uint8_t>(e.level[static_cast<size_t>(e.position)] & 0xFF);
  if (m_ear == 0) return {code, level, 0, 0, 1};
  return {0, 0, code, level, 1};
}

// Picks the six tested slots through kAutoBandSlots, with the left ear in entries 0..5 and the
// right ear in 6..11.
std::array<uint8_t, 12> AutoTestProcedure::SixBandLevels() const {
  std::array<uint8_t, 12> out{};
  for (int ear = 0; ear < 2; ++ear)
    for (int b = 0; b < kAutoBands; ++b)
      out[static_cast<size_t>(ear * kAutoBands + b)] =
          static_cast<uint8_t>(m_ears[static_cast<size_t>(ear)].level[static_cast<size_t>(kAutoBandSlots[static_cast<size_t>(b)])] & 0xFF);
  return out;
}
