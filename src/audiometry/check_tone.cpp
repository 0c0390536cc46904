/*
 * Builds the 0xAC check-tone frame from a CheckToneState. The flag byte comes from three booleans.
 * The level is that of the signal playing, clamped. The third byte is the case code ORed with the
 * CASE 5 type.
 */
#include "audiometry/check_tone.h"

#include "link/frame.h"

CheckToneState CheckToneDefaults() { return CheckToneState{}; }

uint8_t CheckToneFlags(const CheckToneState &st) {
  uint8_t flags = 0;
  if (st.toneOn) flags |= kCheckToneFlagToneOn;
  if (st.rightEar) flags |= kCheckToneFlagRightEar;
  if (st.signal2) flags |= kCheckToneFlagSignal2;
  return flags;
}

int CheckToneSignal2Level(int level, uint8_t caseCode) {
  // For example, CASE 2 at level 30 plays at 27, and at level 2 it plays at 0. CASE 3 at 97 gives
  // 103, which the clamp in CheckToneFrameLevel still lets through.
  if (caseCode == 0x10) return level < 3 ? 0 : level - 3;
  if (caseCode == 0x20) return level + 6;
  return level;
}

uint8_t CheckToneFrameLevel(const CheckToneState &st) {
  return ClampLevelCode(st.signal2 ? CheckToneSignal2Level(st.level, st.caseCode) : st.level);
}

uint8_t CheckToneType(uint8_t caseCode, int checkedType) {
  if (caseCode != kCheckToneCaseWithTypes) return 0;
  return (checkedType >= 0 && checkedType <= 2) ? static_cast<uint8_t>(checkedType) : 3;
}

bool SendCheckToneExample(const CheckToneState &st, int checkedType) {
  return SendCheckToneFrame(CheckToneFlags(st), CheckToneFrameLevel(st),
                            static_cast<uint8_t>(st.caseCode | CheckToneType(st.caseCode, checkedType)));
}
