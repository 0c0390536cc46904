// The check-tone example's state and its one device command, 0xAC, kept apart from the
// window so that tests can drive the frame rules directly.
#pragma once

#include <cstdint>

// Case codes of the five answers, CASE 1..5.
constexpr uint8_t kCheckToneCaseCodes[5] = {0x00, 0x10, 0x20, 0x30, 0x40};
constexpr uint8_t kCheckToneCaseWithTypes = 0x40;  // CASE 5: the Type radios choose 0..3
constexpr int kCheckToneLevelMax = 97;             // slider range 0..97, sent as it stands
constexpr int kCheckToneStartLevel = 30;

// Bits of p1 (the flag byte).
constexpr uint8_t kCheckToneFlagToneOn = 0x80;
constexpr uint8_t kCheckToneFlagRightEar = 0x40;
constexpr uint8_t kCheckToneFlagSignal2 = 0x20;

struct CheckToneState {
  uint8_t level = kCheckToneStartLevel;  // slider position 0..97
  uint8_t caseCode = 0x00;
  bool signal2 = false;                  // signal (2) is playing
  bool toneOn = true;
  bool rightEar = false;
  bool controlsOn = false;               // the link watch has enabled the controls
};

// The state every opening and the closing start from: tone on, signal (1), CASE 1, left
// ear, level 30.
CheckToneState CheckToneDefaults();

// p1: tone, ear and signal bits.
uint8_t CheckToneFlags(const CheckToneState &st);

// Level of signal (2) for a case: 3 below (not below 0) for CASE 2, 6 above for CASE 3,
// the level itself otherwise. The sum may exceed 97: CASE 3 at 97 plays at 103.
int CheckToneSignal2Level(int level, uint8_t caseCode);

// Level byte of a frame: that of the signal selected. Signal (2) always carries its case's
// level, so moving the slider or flipping the ear while it plays does not demonstrate the
// wrong difference.
uint8_t CheckToneFrameLevel(const CheckToneState &st);

// Type for p3: 0 unless the case is CASE 5; then the checked Type radio (0..2 for
// Type1..Type3), 3 for Type4 or none (checkedType -1).
uint8_t CheckToneType(uint8_t caseCode, int checkedType);

// Sends 0xAC: p1 flags, p2 level, p3 case OR type, p4 = p5 = 0.
bool SendCheckToneExample(const CheckToneState &st, int checkedType);
