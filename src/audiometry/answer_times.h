// How soon a client's press can be an answer, for the automatic threshold runs of the 6-band
// and 72-band windows and for the automatic test alike.
#pragma once

// Nobody reacts to a tone faster than this. A press sooner after a band's first tone answers
// the tone before (the run has moved on meanwhile) and would record a threshold the client
// did not give.
inline constexpr int kAnswerReactionMs = 250;

// A press this soon after a taken answer is that answer again: a double tap, a bouncing key,
// a client making sure. People tap twice up to 400 or 500 ms apart, longer than any reaction,
// so the reaction time alone cannot tell the second tap from an answer to the tone that
// followed. The trade is deliberate: a real answer this soon after the last one is lost, and
// the client's next press records that band a step higher; a second tap taken as an answer
// would record it 12 or more codes below what the client hears.
inline constexpr int kSameAnswerMs = 500;
