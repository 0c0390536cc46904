/*
 * Builds each audiometer command in g_TxFrame, stamps it with the seeded check byte and writes
 * bytes 1..L through the current frame writer, which is the serial port unless a test has swapped
 * it. Every SendXxxFrame helper packs its five parameters and goes through SendShortFrame into
 * SendFrame, so all of them share the one transmit buffer and the g_bTxError latch. Once that
 * latch is set, frames are still built but none go out.
 */
#include "link/frame.h"

#include "link/comport.h"
#include "shared/globals.h"

#include <cstring>

uint8_t g_TxFrame[100];
uint8_t g_RxFrame[100];

namespace {
class PortWriter final : public IFrameWriter {
 public:
  int Write(const uint8_t *bytes, int count) override { return g_ComPort.WriteComm(bytes, count); }
};
PortWriter s_portWriter;
// Never null: SetFrameWriter maps nullptr back to the port writer, so SendFrame may call through
// it unchecked.
IFrameWriter *s_writer = &s_portWriter;
}  // namespace

IFrameWriter *SetFrameWriter(IFrameWriter *writer) {
  IFrameWriter *old = s_writer;
  s_writer = writer ? writer : &s_portWriter;
  return old;
}

bool SendFrame(uint8_t command, const uint8_t *params, int frameLen, uint8_t seed) {
  g_TxFrame[0] = static_cast<uint8_t>(frameLen);
  g_TxFrame[1] = kFrameStart;
  g_TxFrame[2] = command;
  // For a short frame (L = 8) the five parameters fill bytes 3..7. The check byte then goes into
  // byte 8, summed with the seed over bytes 1..7.
  std::memcpy(&g_TxFrame[3], params, static_cast<size_t>(frameLen - 3));
  g_TxFrame[frameLen] = CheckByte(&g_TxFrame[1], static_cast<size_t>(frameLen - 1), seed);
  if (g_bTxError) return false;  // latched: the frame stays built, nothing goes out
  // Any result other than 0, including a short count, is taken as sent.
  if (s_writer->Write(&g_TxFrame[1], frameLen) == 0) {
    g_bTxError = 1;
    return false;
  }
  return true;
}

bool SendShortFrame(uint8_t command, std::array<uint8_t, 5> params, uint8_t seed) {
  return SendFrame(command, params.data(), kShortFrameLen, seed);
}

bool SendQueryFrame() {
  return SendShortFrame(kCmdQuery, {static_cast<uint8_t>(g_bModeConfirmed ? 0x55 : 0xAA),
                                    static_cast<uint8_t>(g_nTransducer & 0xFF), 0, 0, 0});
}

bool SendAutoStopFrame() { return SendShortFrame(kCmdAutoTone, {0, 0, 0, 0, 0}); }

bool SendToneFrame(uint8_t leftFreq, uint8_t leftLevel, uint8_t rightFreq, uint8_t rightLevel, bool on) {
  return SendShortFrame(kCmdTone, {leftFreq, ClampLevelCode(leftLevel), rightFreq, ClampLevelCode(rightLevel),
                                   static_cast<uint8_t>(on ? 1 : 0)});
}

bool SendSignalTypeFrame(uint8_t signal, uint8_t option) {
  return SendShortFrame(kCmdSignalType, {signal, option, 0, 0, 0});
}

bool SendModeFlagFrame(uint8_t flag) { return SendShortFrame(kCmdModeFlag, {flag, 0, 0, 0, 0}); }

bool SendCheckToneFrame(uint8_t flags, uint8_t level, uint8_t caseAndType) {
  return SendShortFrame(kCmdCheckTone, {flags, ClampLevelCode(level), caseAndType, 0, 0});
}
