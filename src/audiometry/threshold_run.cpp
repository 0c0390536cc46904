#include "audiometry/threshold_run.h"

#include "shared/level_code.h"

#include <algorithm>
#include <utility>

// A press within a step of the taken answer is that answer again: see answer_times.h.
static_assert(ThresholdRunRules{}.stepMs == kAnswerBurstGapMs);

ThresholdRunRules SixBandRunRules() {
  ThresholdRunRules r;
  r.bandsPerSection = kSemiBands;
  r.sectionPauseMs = 1000;  // the fine pass starts after a second without tone
  r.startLowering = 15;
  r.damagedRepliesEndRun = true;
  r.toneOffBeforeReturn = true;
  r.endPauseMs = 100;
  return r;
}

ThresholdRunRules Band72RunRules() {
  ThresholdRunRules r;
  r.bandsPerSection = kBandSemitones;
  r.sectionPauseMs = 1500;
  r.nextBandFromPrevious = true;
  r.carryIntoNextRow = true;
  r.pauseAfterLastSection = true;
  r.answerCutsPause = true;
  r.signalTypeWithTone = true;
  r.answerTurnsToneOff = true;
  r.stopReturnsToStart = true;
  return r;
}

std::vector<RunSection> SixBandRunSections(int ear) { return {{ear, 6, 30}, {ear, 2, 12}}; }

std::vector<RunSection> Band72RunSections(const std::array<bool, kBandTestedOctaves> &boxes, bool leftEar) {
  std::vector<RunSection> sections;
  for (int k = 0; k < kBandTestedOctaves; ++k)
    if (boxes[static_cast<size_t>(k)]) sections.push_back({leftEar ? k : k + kBandRowsPerEar, 3, 12});
  return sections;
}

int32_t RunStartLevel(int32_t reference, int drop) { return std::max(0, ClampLevelCode(reference) - drop); }

RunBand ThresholdRun::Band() const {
  if (m_sections.empty()) return {};
  return {m_sections[static_cast<size_t>(m_section)].row, m_note};
}

bool ThresholdRun::Start(std::vector<RunSection> sections, RunBand selection) {
  // A run under way is the client's test: a second START must not restart it over the
  // levels it is writing, whoever calls. (The windows' button is STOP by then.)
  if (Active()) return true;
  if (sections.empty()) return false;
  m_remembered.reset();
  m_sections = std::move(sections);
  m_section = 0;
  m_note = 0;
  m_return = selection;
  m_state = State::StartDelay1;
  const RunBand first = Band();
  if (m_rules.startLowering > 0) {
    m_startLevel = m_host.Level(first);
    m_startModified = m_host.Modified();
    Remember(first);  // STOP gives back the level from before the lowering
    SetLevel(first, RunStartLevel(m_startLevel, m_rules.startLowering));
  }
  m_host.RunActiveChanged(true);
  m_host.ShowSection(first);
  m_host.SendTone(first, false);
  m_host.SendStopFrame();
  if (FailIfWriteLatched()) return false;
  m_host.SetTimer(RunTimer::StartDelay, m_rules.firstDelayMs);
  return true;
}

bool ThresholdRun::Answer() {
  if (PressIsSameAnswer()) return false;
  switch (m_state) {
    case State::Presenting:
      if (m_host.NowMs() - m_bandToneAt < kAnswerReactionMs) return false;
      m_takenPressAt = m_host.NowMs();
      Settle();
      if (m_rules.answerTurnsToneOff) m_host.SendTone(Band(), false);
      m_host.SetTimer(RunTimer::Step, m_rules.immediateMs);
      return true;
    case State::SectionPause:
      if (!m_rules.answerCutsPause) return false;
      m_takenPressAt = m_host.NowMs();
      if (m_rules.answerTurnsToneOff) m_host.SendTone(Band(), false);
      m_host.SetTimer(RunTimer::Step, m_rules.immediateMs);
      return true;
    case State::Idle:
    case State::StartDelay1:
    case State::StartDelay2:
    case State::SectionStart:
    case State::Answered:
      // No tone of the band is out (the start delay, before a section's first tone, the band
      // already answered): there is nothing to answer.
      return false;
  }
  return false;
}

bool ThresholdRun::PressIsSameAnswer() {
  const int64_t now = m_host.NowMs();
  // Counted from the taken press only: a press of the burst must not move it, or a client who
  // presses at every tone, or taps on, would have every press after the first ignored.
  if (m_takenPressAt && now - *m_takenPressAt < kAnswerBurstGapMs) return true;
  m_takenPressAt.reset();
  return false;
}

void ThresholdRun::Stop() {
  if (!Active()) return;
  if (Starting()) {
    // Nothing has played yet: STOP means the run never happened.
    Cancel();
    return;
  }
  // The level being climbed is no threshold: it gets back its level from before.
  if (m_remembered) m_host.WriteLevel(*m_remembered, m_rememberedLevel);
  End(false);
}

void ThresholdRun::LinkDamaged() {
  if (Active() && m_rules.damagedRepliesEndRun) Fail(RunFailure::LinkDamaged);
}

bool ThresholdRun::Abandon() {
  const bool wasActive = Active();
  Reset();
  m_takenPressAt.reset();
  return wasActive;
}

void ThresholdRun::Tick(RunTimer timer) {
  if (timer == RunTimer::StartDelay) {
    m_host.KillTimer(RunTimer::StartDelay);
    if (!Starting()) return;
    if (FailIfWriteLatched()) return;
    if (m_state == State::StartDelay1) {
      m_host.SendTone(Band(), false);
      m_state = State::StartDelay2;
      m_host.SetTimer(RunTimer::StartDelay, m_rules.secondDelayMs);
      return;
    }
    m_state = State::SectionStart;
    m_host.SetTimer(RunTimer::Step, m_rules.immediateMs);
    return;
  }

  if (!Running()) {
    m_host.KillTimer(RunTimer::Step);
    return;
  }
  if (FailIfWriteLatched()) return;
  switch (m_state) {
    case State::SectionStart: StartSection(); break;
    case State::Presenting: Climb(); break;
    case State::Answered: NextBand(); break;
    case State::SectionPause:
      if (!TakeNextSection()) {
        End(true);
        return;
      }
      StartSection();
      break;
    case State::Idle:
    case State::StartDelay1:
    case State::StartDelay2:
      break;  // not running: left above
  }
}

void ThresholdRun::StartSection() {
  const RunSection &section = m_sections[static_cast<size_t>(m_section)];
  const RunBand band = Band();
  // A section whose row directly follows the one just played starts below that row's last
  // threshold.
  const bool carry = m_rules.carryIntoNextRow && m_section > 0 &&
                     m_sections[static_cast<size_t>(m_section - 1)].row == band.row - 1;
  const int32_t reference = carry ? m_host.Level({band.row - 1, m_rules.bandsPerSection - 1}) : m_host.Level(band);
  // START already kept the first band's level from before its lowering.
  if (!(m_rules.startLowering > 0 && m_section == 0 && m_note == 0)) Remember(band);
  SetLevel(band, RunStartLevel(reference, section.drop));
  Present(band, true);
}

void ThresholdRun::Climb() {
  const RunBand band = Band();
  const int32_t raised = ClampLevelCode(m_host.Level(band)) + m_sections[static_cast<size_t>(m_section)].rise;
  if (raised > kLevelCodeMax) {
    // The loudest level counts as the answer: recorded, and the run moves on at once.
    SetLevel(band, kLevelCodeMax);
    Settle();
    m_host.SendTone(band, false);
    m_host.ShowPlaying(band, false);
    m_host.SetTimer(RunTimer::Step, m_rules.immediateMs);
    return;
  }
  SetLevel(band, raised);
  Present(band, false);
}

void ThresholdRun::NextBand() {
  if (m_note + 1 >= m_rules.bandsPerSection) {
    EndSection();
    return;
  }
  const RunBand answered = Band();
  ++m_note;
  const RunBand next = Band();
  Remember(next);
  const int32_t reference = m_rules.nextBandFromPrevious ? m_host.Level(answered) : m_host.Level(next);
  SetLevel(next, RunStartLevel(reference, m_sections[static_cast<size_t>(m_section)].drop));
  Present(next, true);
}

void ThresholdRun::EndSection() {
  const bool more = m_section + 1 < static_cast<int>(m_sections.size());
  if (!more && !m_rules.pauseAfterLastSection) {
    End(true);
    return;
  }
  // Silence for the band just played, then the next section.
  m_host.SendTone(Band(), false);
  if (m_rules.pauseAfterLastSection) {
    m_state = State::SectionPause;
  } else {
    TakeNextSection();
    m_state = State::SectionStart;
  }
  m_host.SetTimer(RunTimer::Step, m_rules.sectionPauseMs);
}

bool ThresholdRun::TakeNextSection() {
  if (m_section + 1 >= static_cast<int>(m_sections.size())) return false;
  ++m_section;
  m_note = 0;
  m_host.ShowSection(Band());
  return true;
}

void ThresholdRun::Present(RunBand band, bool firstOfBand) {
  m_state = State::Presenting;
  if (firstOfBand) m_bandToneAt = m_host.NowMs();
  if (m_rules.signalTypeWithTone) m_host.SendSignalType();
  m_host.SendTone(band, true);
  m_host.ShowPlaying(band, true);
  // Checked at once: an answer to a tone that never went out must not become a threshold.
  if (FailIfWriteLatched()) return;
  m_host.SetTimer(RunTimer::Step, m_rules.stepMs);
}

void ThresholdRun::Settle() {
  m_state = State::Answered;
  m_remembered.reset();
}

void ThresholdRun::End(bool finished) {
  const RunBand played = Band();
  Reset();
  if (m_rules.toneOffBeforeReturn) m_host.SendTone(played, false);
  m_host.ReturnTo(finished || m_rules.stopReturnsToStart ? m_return : played);
  if (m_rules.endPauseMs > 0) m_host.Pause(m_rules.endPauseMs);
  m_host.SendStopFrame();
  m_host.RunActiveChanged(false);
}

void ThresholdRun::Cancel() {
  Reset();
  if (m_rules.startLowering > 0 && !m_sections.empty()) {
    m_host.WriteLevel({m_sections.front().row, 0}, m_startLevel);
    m_host.SetModified(m_startModified);
  }
  m_host.ReturnQuietly(m_return);
  m_host.RunActiveChanged(false);
}

void ThresholdRun::Reset() {
  m_state = State::Idle;
  m_remembered.reset();
  m_host.KillTimer(RunTimer::Step);
  m_host.KillTimer(RunTimer::StartDelay);
}

void ThresholdRun::Fail(RunFailure failure) {
  Stop();
  m_host.ReportFailure(failure);
}

bool ThresholdRun::FailIfWriteLatched() {
  // A failed write latches: nothing more reaches the device, so the run cannot go on.
  if (!m_host.WriteLatched() || !Active()) return false;
  Fail(RunFailure::WriteFailed);
  return true;
}

void ThresholdRun::Remember(RunBand band) {
  m_remembered = band;
  m_rememberedLevel = m_host.Level(band);
}

void ThresholdRun::SetLevel(RunBand band, int32_t level) {
  m_host.WriteLevel(band, level);
  m_host.SetModified(true);
}
