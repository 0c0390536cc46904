// The hearing aid's 23-byte frames: one band frame per equaliser band with its five
// coefficient words, the begin frame that precedes every upload and the settings frame;
// and the reading of the aid's mask of applied bands. Window-free.
#pragma once

#include "fitting/eq_math.h"

#include <array>
#include <cstdint>

constexpr uint8_t kCmdAidBegin = 0x5A;
constexpr uint8_t kCmdAidSettings = 0x25;

// What the settings frame carries.
struct AidSettings {
  uint8_t programMode = 1;  // 0 Conductive, 1 Neural, 2 Sensory
  uint8_t btAudio = 0;      // 1 enabled
  uint8_t voicePrompt = 0;  // 1 only in the frame of "Voice prompt change"
  uint8_t preAtt = 0;       // 0..7: "0", "-1" .. "-7"
};

// The 20 parameter bytes of band frames: the five words, most significant byte first.
std::array<uint8_t, 20> BandFrameParams(const EqCoeffWords &w);
std::array<uint8_t, 20> SettingsFrameParams(const AidSettings &s);

// Senders through SendFrame: the frame is built in g_TxFrame in every case and written
// unless the write-failure latch is set. true when it was written.
bool SendBandCoeffs(int bandIndex, const EqCoeffWords &w);
bool SendEqBegin();
bool SendModeSettings(const AidSettings &s);

// Whether the LED of band index k (0..8) is lit by the aid's value: bands 0..7 are the bits
// of the low byte, band 8 bit 0 of the high byte.
bool AidBandApplied(uint32_t aidValue, int bandIndex);
