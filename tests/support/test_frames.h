// The eight-byte frames that tests expect the audiometer windows to write, each closed with
// its check byte. Command bytes are written out rather than taken from the program's
// constants, so that a wrong constant fails the tests.
#pragma once

#include "link/frame.h"

#include <array>
#include <cstdint>
#include <vector>

namespace test_frames {

inline std::vector<uint8_t> Make(uint8_t cmd, std::array<uint8_t, 5> p, uint8_t seed = kSeedDefault) {
  std::vector<uint8_t> f{0xA5, cmd, p[0], p[1], p[2], p[3], p[4]};
  f.push_back(CheckByte(f.data(), f.size(), seed));
  return f;
}
// A tone on one ear (0 left, 1 right), the other ear's bytes zero.
inline std::vector<uint8_t> Tone(int ear, uint8_t code, uint8_t level, bool on) {
  const uint8_t o = on ? 1 : 0;
  return ear == 0 ? Make(0xA3, {code, level, 0, 0, o}) : Make(0xA3, {0, 0, code, level, o});
}
// 0xA5 signal type: 0 pure tone, 1 DIZU tone; the option byte as the sender sets it.
inline std::vector<uint8_t> Signal(uint8_t type, uint8_t option = 0) { return Make(0xA5, {type, option, 0, 0, 0}); }
// 0xAA mode flag.
inline std::vector<uint8_t> Mode(uint8_t flag) { return Make(0xAA, {flag, 0, 0, 0, 0}); }
// 0xA1 with all parameters zero: the frame that stops the automatic runs.
inline std::vector<uint8_t> Ahl() { return Make(0xA1, {0, 0, 0, 0, 0}); }
inline bool IsToneOn(const std::vector<uint8_t> &f) { return f.size() == 8 && f[1] == 0xA3 && f[6] == 1; }

}  // namespace test_frames
