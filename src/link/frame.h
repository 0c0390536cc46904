// The device frame layer: the one transmit buffer, the check byte, the receive buffers and
// the builders of the audiometer commands. Knows nothing of windows.
// This folder may use src/shared, the C++ and POSIX libraries and Qt Core.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "shared/level_code.h"

constexpr uint8_t kFrameStart = 0xA5;
constexpr uint8_t kReplyStartZ = 0x5A;   // 'Z'
constexpr uint8_t kReplyStartB = 0x5B;   // '['
constexpr uint8_t kSeedDefault = 0x52;
constexpr uint8_t kSeedManager = 0x38;
constexpr int kShortFrameLen = 8;        // audiometer and hearing-manager commands
constexpr int kLongFrameLen = 23;        // hearing-aid commands

// CRC-8 of one byte, bit-reflected, polynomial 0xB2 (reflected form), init 0, no final XOR.
constexpr std::array<uint8_t, 256> MakeCheckTable() {
  std::array<uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) {
    uint8_t c = static_cast<uint8_t>(i);
    for (int b = 0; b < 8; ++b) c = (c & 1) ? static_cast<uint8_t>((c >> 1) ^ 0xB2) : static_cast<uint8_t>(c >> 1);
    t[static_cast<size_t>(i)] = c;
  }
  return t;
}
inline constexpr std::array<uint8_t, 256> g_CheckTable = MakeCheckTable();

// The check byte is one table look-up of the seeded byte sum, not a CRC over the frame.
constexpr uint8_t CheckByte(const uint8_t *bytes, size_t count, uint8_t seed) {
  unsigned sum = seed;
  for (size_t i = 0; i < count; ++i) sum += bytes[i];
  return g_CheckTable[sum & 0xFF];
}

// The transmit buffer: byte 0 is the length L (not sent), bytes 1..L go on the line.
// Bytes past L keep what a longer frame left there and are never sent.
extern uint8_t g_TxFrame[100];

// The receive buffer of the frame handler on the UI thread: byte 0 the chunk size the frame
// completed in, bytes 1..length the frame from its start byte to its check byte.
extern uint8_t g_RxFrame[100];

// Where frames are written. The port in normal use; tests put a recorder here.
class IFrameWriter {
 public:
  virtual ~IFrameWriter() = default;
  // Returns the number of bytes written, 0 on failure.
  virtual int Write(const uint8_t *bytes, int count) = 0;
};
// Replaces the writer (nullptr restores the serial port); returns the previous one.
IFrameWriter *SetFrameWriter(IFrameWriter *writer);

// The four steps every sender follows: fill bytes 0..L-1, sum seed and bytes 1..L-1, store
// the check byte in byte L, and write bytes 1..L unless g_bTxError is set; a write of 0
// bytes sets g_bTxError. `params` holds L-3 bytes. Returns true when the frame was written.
bool SendFrame(uint8_t command, const uint8_t *params, int frameLen, uint8_t seed = kSeedDefault);
bool SendShortFrame(uint8_t command, std::array<uint8_t, 5> params, uint8_t seed = kSeedDefault);

// Audiometer commands.
constexpr uint8_t kCmdQuery = 0x12;
constexpr uint8_t kCmdAutoTone = 0xA1;
constexpr uint8_t kCmdTone = 0xA3;
constexpr uint8_t kCmdSignalType = 0xA5;
constexpr uint8_t kCmdModeFlag = 0xAA;
constexpr uint8_t kCmdCheckTone = 0xAC;

// 0x12: p1 0x55 while the fitting mode is confirmed, else 0xAA; p2 the transducer code.
bool SendQueryFrame();
// 0xA1 with all five parameters 0: stops the automatic threshold runs.
bool SendAutoStopFrame();
// 0xA3 tone: per ear frequency code and level, pair of the ear not played 0; tone on/off.
bool SendToneFrame(uint8_t leftFreq, uint8_t leftLevel, uint8_t rightFreq, uint8_t rightLevel, bool on);
// 0xA5 signal type: 0 pure tone, 1 DIZU tone; option byte as the sender says.
bool SendSignalTypeFrame(uint8_t signal, uint8_t option);
// 0xAA mode flag.
bool SendModeFlagFrame(uint8_t flag);
// 0xAC check tone: switch flags (bits 7..5), level code, case code OR tone type.
bool SendCheckToneFrame(uint8_t flags, uint8_t level, uint8_t caseAndType);

// Frequency code of the 72-band tables: 0x10 * (octave + 1) + semitone; 0x10 is 260 Hz.
constexpr uint8_t BandFreqCode(int octave, int semitone) {
  return static_cast<uint8_t>(0x10 * (octave + 1) + semitone);
}
