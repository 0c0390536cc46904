/*
 * Packs coefficient words and settings into the 20 parameter bytes of aid frames, sends them
 * through SendFrame, and reads band bits from the aid's applied mask.
 */
#include "fitting/aid_frames.h"

#include "link/frame.h"

namespace {
// Big-endian packing: 0x01020304 becomes 01 02 03 04, and -1 goes through unsigned to FF FF FF FF.
void PutWord(uint8_t *at, int32_t v) {
  const uint32_t u = static_cast<uint32_t>(v);
  at[0] = static_cast<uint8_t>(u >> 24);
  at[1] = static_cast<uint8_t>(u >> 16);
  at[2] = static_cast<uint8_t>(u >> 8);
  at[3] = static_cast<uint8_t>(u);
}
}  // namespace

std::array<uint8_t, 20> BandFrameParams(const EqCoeffWords &w) {
  std::array<uint8_t, 20> p{};
  PutWord(&p[0], w.b0);
  PutWord(&p[4], w.b1);
  PutWord(&p[8], w.b2);
  PutWord(&p[12], w.a1);
  PutWord(&p[16], w.a2);
  return p;
}

// Only the first four bytes carry settings; bytes 4 to 19 stay zero.
std::array<uint8_t, 20> SettingsFrameParams(const AidSettings &s) {
  std::array<uint8_t, 20> p{};
  p[0] = s.programMode;
  p[1] = s.btAudio;
  p[2] = s.voicePrompt;
  p[3] = s.preAtt;
  return p;
}

bool SendBandCoeffs(int bandIndex, const EqCoeffWords &w) {
  const std::array<uint8_t, 20> p = BandFrameParams(w);
  // The band index itself is used as the frame's command byte.
  return SendFrame(static_cast<uint8_t>(bandIndex), p.data(), kLongFrameLen);
}

bool SendEqBegin() {
  const std::array<uint8_t, 20> p{};
  return SendFrame(kCmdAidBegin, p.data(), kLongFrameLen);
}

bool SendModeSettings(const AidSettings &s) {
  const std::array<uint8_t, 20> p = SettingsFrameParams(s);
  return SendFrame(kCmdAidSettings, p.data(), kLongFrameLen);
}

bool AidBandApplied(uint32_t aidValue, int bandIndex) {
  if (bandIndex < 0 || bandIndex > 8) return false;
  // Band 8 reads bit 8, the lowest bit of the second byte, so 0x100 lights band 8 alone.
  if (bandIndex == 8) return ((aidValue >> 8) & 1u) != 0;
  return ((aidValue >> bandIndex) & 1u) != 0;
}
