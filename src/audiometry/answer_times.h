// How soon a client's press can be an answer: the reaction and burst times of the automatic
// threshold runs of the 6-band and 72-band windows, and the same-answer time of the automatic
// test.
#pragma once

// Runs: nobody reacts to a tone faster than this. A press sooner after a band's first tone
// answers the tone before (the run has moved on meanwhile) and would record a threshold the
// client did not give.
inline constexpr int kAnswerReactionMs = 250;

// Runs: a burst of presses is one answer. After a taken answer, every press that comes within
// this long of the press before it is that answer again, and carries the burst on: a double
// tap, a bouncing key, and an elderly client's making-sure press 600 to 900 ms later alike.
// It is the runs' step period: the next band starts 12 to 30 codes below the threshold just
// found and climbs one step a second, so no client hears it within a second of the last
// answer. The trade is deliberate: a real answer within a second of the press before it is
// lost, and the client's next press records that band one step higher; a second press taken
// as an answer would record it 12 to 30 codes below what the client hears.
inline constexpr int kAnswerBurstGapMs = 1000;

// Automatic test: a press this soon after a counted answer is that answer again, also when it
// falls into the next presentation. Its up-down search corrects an answer lost or counted
// twice, so the short time costs little there; people tap twice up to 400 or 500 ms apart.
inline constexpr int kSameAnswerMs = 500;
