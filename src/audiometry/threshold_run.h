// The automatic threshold run of the 6-band and the 72-band windows, without a window.
//
// A run plays the bands of one or more sections (the 6-band run: a coarse and a fine pass over
// the six frequencies of one ear; the 72-band run: the twelve semitones of each octave whose
// box is checked). Each band starts some way below a reference level and rises once a step
// until the client answers (or the level passes the top, which counts as the answer); the
// level in force at the answer is the band's threshold, and the next band starts below it.
//
//   Idle --Start--> StartDelay1 (790 ms) --> StartDelay2 (800 ms) --> SectionStart (10 ms)
//   SectionStart --step--> Presenting (the section's first band at its start level)
//   Presenting --step--> Presenting (one rise)   --answer, or the top--> Answered (10 ms)
//   Answered --step--> Presenting (the next band), or after a section's last band:
//            72-band --> SectionPause;
//            6-band  --> SectionStart of the next section, its step a pause away; Idle after the last
//   SectionPause --step--> Presenting (the next section's first band), or Idle when none is left
//   StartDelay1/2 --Stop, a failed write, damaged replies (6-band)--> Idle, called off: no frame,
//            the selection from before START shown again
//   any other active state --the same--> Idle
//
// So the 6-band run spends the pause between its passes with the fine pass already taken
// (its window shows 250 Hz then), and the 72-band run in SectionPause, where the octave just
// played is still the current section and the next one is sought when the pause ends.
//
// An answer is taken in Presenting only: before a section's first tone, in the pause between
// sections and once a band is answered there is no tone it could answer. (The 72-band rules
// let it cut the pause between sections short, and that press counts as a taken answer.) It
// is taken only once the band's first tone has sounded for kAnswerReactionMs, and never within
// kAnswerBurstGapMs of the press of the last answer taken: such a press is that answer again,
// in the run, its pauses and after its end. The second counts from the taken press alone, so
// presses that keep coming cannot hold the run off; every later press is an answer by the
// rules above, a making-sure press more than a second after the answer among them. The window
// hands every press after a run to PressIsSameAnswer before it lets Enter step.
//
// The window owns the controls, the tables and the frames' bytes; the run tells it, through
// ThresholdRunHost, which band to send and show, what to write, when to pause, and which of
// its two timers to set; the window hands the timers' ticks, START/STOP, the answer and the
// link's state back to the run. Rules (ThresholdRunRules) say where the two runs differ.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "audiometry/answer_times.h"
#include "results/band_tables.h"

// A band of the run: `row` is the 6-band run's ear or the 72-band run's band-table row,
// `note` the frequency (0..5) or the semitone (0..11).
struct RunBand {
  int row = 0;
  int note = 0;
  bool operator==(const RunBand &) const = default;
};

// One pass over the bands of a row: each band starts `drop` below its reference level and
// rises by `rise` a step.
struct RunSection {
  int row = 0;
  int rise = 0;
  int drop = 0;
  bool operator==(const RunSection &) const = default;
};

enum class RunTimer { StartDelay, Step };
// Why a run ended before its end; the window tells the operator.
enum class RunFailure { WriteFailed, LinkDamaged };

struct ThresholdRunRules {
  int bandsPerSection = 0;
  int firstDelayMs = 790;
  int secondDelayMs = 800;
  int immediateMs = 10;  // the step after an answer or the level cap
  int stepMs = 1000;
  int sectionPauseMs = 0;
  // START lowers the first band's level by this much before the delay (the 6-band run).
  int startLowering = 0;
  // The next band of a section starts below the previous band's threshold (72-band), or below
  // its own level (6-band).
  bool nextBandFromPrevious = false;
  // A section whose row directly follows the row just finished starts below that row's last
  // threshold (72-band).
  bool carryIntoNextRow = false;
  // The pause follows every section, the last too, as SectionPause, and the next section is
  // taken at its end (72-band); otherwise the next section is taken at once and waits the
  // pause in SectionStart, and the last one has no pause (6-band).
  bool pauseAfterLastSection = false;
  // An answer in the pause between sections ends the pause at once (72-band); otherwise it is
  // not taken.
  bool answerCutsPause = false;
  // Each tone goes out after the tone-type frame (72-band: the run plays the pure tone).
  bool signalTypeWithTone = false;
  // The answer turns the tone off at once (72-band).
  bool answerTurnsToneOff = false;
  // Damaged replies end an active run and say why (6-band, whose window takes no Enter then);
  // otherwise the run takes no notice of them.
  bool damagedRepliesEndRun = false;
  // STOP returns to the selection from before the run (72-band); otherwise the selection
  // stays where the run was and only the end of the last section returns.
  bool stopReturnsToStart = false;
  // The end sends the tone-off of the band that played, then waits this long before the stop
  // frame (6-band); without it the window's return to the selection sends what it sends.
  bool toneOffBeforeReturn = false;
  int endPauseMs = 0;
};

ThresholdRunRules SixBandRunRules();
ThresholdRunRules Band72RunRules();
// The 6-band run's two passes over `ear`: coarse (30 below, +6), then fine (12 below, +2).
std::vector<RunSection> SixBandRunSections(int ear);
// The 72-band run's octaves: box k checked gives row k (left ear) or k + 7 (right ear).
std::vector<RunSection> Band72RunSections(const std::array<bool, kBandTestedOctaves> &boxes, bool leftEar);
// Start level of a band: `reference` (clamped to 0..103) less `drop`, not below 0.
int32_t RunStartLevel(int32_t reference, int drop);

// What the run needs from its window.
class ThresholdRunHost {
 public:
  virtual ~ThresholdRunHost() = default;
  // The level tables (6-band: by ear and frequency; 72-band: by row and semitone).
  virtual int32_t Level(RunBand band) const = 0;
  virtual void WriteLevel(RunBand band, int32_t level) = 0;
  virtual bool Modified() const = 0;
  virtual void SetModified(bool modified) = 0;
  // Frames. The tone frame names `band` at its level; the window's selection follows it.
  virtual void SendTone(RunBand band, bool on) = 0;
  virtual void SendSignalType() = 0;  // 0xA5 as the window's tone-type controls say
  virtual void SendStopFrame() = 0;   // 0xA1 with all parameters 0
  // Whether a write has failed: the latch stops every later write.
  virtual bool WriteLatched() const = 0;
  virtual void Pause(int ms) = 0;  // a blocking pause between frames
  virtual int64_t NowMs() const = 0;  // the clock the timers run on
  virtual void SetTimer(RunTimer timer, int ms) = 0;
  virtual void KillTimer(RunTimer timer) = 0;
  // Display: the run has moved to a section whose first band is `first`; the band `band`
  // plays (toneOn) or has just been silenced at its level.
  virtual void ShowSection(RunBand first) = 0;
  virtual void ShowPlaying(RunBand band, bool toneOn) = 0;
  // The run is over: the selection goes back to `band` (the 72-band window refreshes it as a
  // band choice does, with its frames).
  virtual void ReturnTo(RunBand band) = 0;
  // The start was called off: the selection goes back to `band` and shows what it was before
  // START, with no frame. The device was told only that nothing plays.
  virtual void ReturnQuietly(RunBand band) = 0;
  // The run became active (START) or idle (its end, STOP, a cancel).
  virtual void RunActiveChanged(bool active) = 0;
  virtual void ReportFailure(RunFailure failure) = 0;
};

class ThresholdRun {
 public:
  // Where the run stands; the diagram above draws the moves.
  enum class State {
    Idle,
    StartDelay1,   // the first band silenced; START's delay, first stage
    StartDelay2,   // second stage
    SectionStart,  // the section's first band is neither lowered nor played yet
    Presenting,    // a tone of the band is out and climbs a step at a time
    Answered,      // the band's threshold is taken; the next step moves on
    SectionPause,  // silence after a section, which is still the current one (72-band)
  };

  ThresholdRun(ThresholdRunRules rules, ThresholdRunHost &host) : m_rules(rules), m_host(host) {}

  // ---- Inputs ----
  // START with the sections to play and the selection to return to. Without sections it does
  // nothing. While a run is under way (its start delay too) START is refused and changes
  // nothing: only STOP ends it. Returns whether a run is under way afterwards.
  bool Start(std::vector<RunSection> sections, RunBand selection);
  // The client's press during a run: taken as the answer only while a tone is out (or, by the
  // rules, cutting the pause between sections short), not within kAnswerReactionMs of the
  // band's first tone, and not within kAnswerBurstGapMs of the last taken press. Returns
  // whether it did anything.
  bool Answer();
  // The client's press when no run is active: whether it comes within kAnswerBurstGapMs of
  // the last taken press, as that answer again (it must do nothing then).
  bool PressIsSameAnswer();
  // STOP, a lost device, closing: ends an active run; during the start delay it calls the run
  // off.
  void Stop();
  // A tick of one of the run's timers.
  void Tick(RunTimer timer);
  // Replies arrive damaged: with damagedRepliesEndRun an active run ends and says why.
  void LinkDamaged();
  // The window goes away: the run is forgotten without a frame. Returns whether it was active.
  bool Abandon();

  // ---- State ----
  State state() const { return m_state; }
  bool Active() const { return m_state != State::Idle; }
  bool Starting() const { return m_state == State::StartDelay1 || m_state == State::StartDelay2; }
  bool Running() const { return Active() && !Starting(); }
  int Section() const { return m_section; }
  RunBand Band() const;
  const ThresholdRunRules &rules() const { return m_rules; }

 private:
  // The moves of the diagram.
  void StartSection();
  void Climb();
  void NextBand();
  void EndSection();
  // The next section becomes the current one; false when there is none.
  bool TakeNextSection();
  // `firstOfBand`: the band's first tone, from which an answer's reaction time counts.
  void Present(RunBand band, bool firstOfBand);
  // The band's level is its threshold: Answered, and STOP keeps it.
  void Settle();
  // The end of a run: Finish (the last section done) returns to the selection; Stop as the
  // rules say.
  void End(bool finished);
  void Cancel();
  void Fail(RunFailure failure);
  bool FailIfWriteLatched();
  void Remember(RunBand band);
  void SetLevel(RunBand band, int32_t level);
  // Idle, both timers killed, nothing to give back.
  void Reset();

  ThresholdRunRules m_rules;
  ThresholdRunHost &m_host;
  State m_state = State::Idle;
  std::vector<RunSection> m_sections;
  int m_section = 0;
  int m_note = 0;
  RunBand m_return;
  // The band being climbed and its level before the run touched it, for STOP.
  std::optional<RunBand> m_remembered;
  int32_t m_rememberedLevel = 0;
  // When the band's first tone went out, and the press of the last answer taken (empty once a
  // press came too late to be that answer again).
  int64_t m_bandToneAt = 0;
  std::optional<int64_t> m_takenPressAt;
  // What START's lowering changed, for a cancel.
  int32_t m_startLevel = 0;
  bool m_startModified = false;
};
