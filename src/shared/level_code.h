// The level code: one byte per ear and band, the level in dB HL + 5, as tables, tone frames,
// files and the test procedures hold it. Its range lives here, in the lowest folder, so that
// the frame builders, the audiogram chart, the band tables and the automatic test all stop at
// the same loudest level.
#pragma once

#include <cstdint>

using LevelCode = int32_t;
constexpr LevelCode kLevelCodeMin = 0;
// 98 dB HL: no test presents a louder tone, and no tone frame carries a higher byte.
constexpr LevelCode kLevelCodeMax = 103;

// A level code held to 0..kLevelCodeMax, as one byte: tone frames carry it, so a bad table
// or file value never reaches the device, and the runs climb from it.
constexpr uint8_t ClampLevelCode(int level) {
  return static_cast<uint8_t>(level < kLevelCodeMin ? kLevelCodeMin : (level > kLevelCodeMax ? kLevelCodeMax : level));
}
