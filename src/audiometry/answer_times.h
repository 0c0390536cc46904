// How soon a client's press can be an answer, for the automatic threshold runs of the 6-band
// and 72-band windows and for the automatic test alike.
#pragma once

// Nobody reacts to a tone faster than this. A press sooner after a band's first tone answers
// the tone before (the run has moved on meanwhile) and would record a threshold the client
// did not give.
inline constexpr int kAnswerReactionMs = 250;

// A press this soon after a taken answer is that answer again: a double tap, a bouncing key,
// a client making sure. People tap twice 100 to 400 ms apart, longer than any reaction, so
// the reaction time alone cannot tell the second tap from an answer to the tone that
// followed. Since nobody answers a new tone within kAnswerReactionMs of its start anyway,
// this costs a quick client at most a quarter of a second on the next tone.
inline constexpr int kSameAnswerMs = 500;
