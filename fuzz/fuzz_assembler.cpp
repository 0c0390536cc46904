// The frame assembler fed arbitrary chunks. The first byte chooses the expected reply
// length, the second how the rest is cut into reads. Whatever the cut, the same frames come
// out; every frame starts with a start byte and has the length it was assembled with.
#include <cstdint>
#include <vector>

#include "fuzz_check.h"
#include "link/comport.h"
#include "link/frame.h"
#include "shared/globals.h"

namespace {
using Frames = std::vector<std::vector<uint8_t>>;

Frames Assemble(const uint8_t *data, size_t size, size_t cut) {
  FrameAssembler assembler;
  Frames out;
  size_t pos = 0;
  while (pos < size) {
    const size_t n = cut == 0 ? size - pos : std::min(cut, size - pos);
    assembler.Feed(data + pos, static_cast<int>(n), [&](const uint8_t *raw, int frameLen) {
      FUZZ_CHECK(frameLen >= 2 && frameLen < FrameAssembler::kRawSize);
      FUZZ_CHECK(frameLen == std::max(2, std::min<int>(g_nRxFrameLen.load(), FrameAssembler::kRawSize - 1)));
      FUZZ_CHECK(raw[1] == kReplyStartZ || raw[1] == kReplyStartB);
      FUZZ_CHECK(raw[0] == static_cast<uint8_t>(n));  // the size of the chunk it completed in (a read is at most 32)
      out.emplace_back(raw + 1, raw + 1 + frameLen);
    });
    pos += n;
  }
  return out;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 2) return 0;
  g_nRxFrameLen = data[0] % 104;  // 0..103: below 2 and above the buffer included
  const size_t cut = data[1] % 40;
  const Frames whole = Assemble(data + 2, size - 2, 0);
  const Frames pieces = Assemble(data + 2, size - 2, cut);
  FUZZ_CHECK(whole == pieces);
  return 0;
}
