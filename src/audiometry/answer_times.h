// How soon a client's press can be an answer: the reaction and burst times of the automatic
// threshold runs of the 6-band and 72-band windows, and the same-answer time of the automatic
// test.
#pragma once

// Runs: nobody reacts to a tone faster than this. A press sooner after a band's first tone
// answers the tone before (the run has moved on meanwhile) and would record a threshold the
// client did not give.
inline constexpr int kAnswerReactionMs = 250;

// Runs: a press this soon after the press of a taken answer is that answer again: a double
// tap, a bouncing key, an elderly client's making-sure press 600 to 900 ms later. It counts
// from the taken press only, never from a later press, so no chain of presses can hold a run
// off: a client who presses at every tone, or taps on and on, has a press taken every second
// or two, and no band climbs while he presses. It is the runs' step period: the next band starts 12 to
// 30 codes below the threshold just found and climbs one step a second, so no client hears it
// within a second of the last answer. The trade is deliberate: a making-sure press more than a
// second after the answer is taken as the next band's answer (if its first tone has sounded
// kAnswerReactionMs), and records that band below what the client hears.
inline constexpr int kAnswerBurstGapMs = 1000;

// Automatic test: a press this soon after a counted answer is that answer again, also when it
// falls into the next presentation. Its up-down search corrects an answer lost or counted
// twice, so the short time costs little there; people tap twice up to 400 or 500 ms apart.
inline constexpr int kSameAnswerMs = 500;
