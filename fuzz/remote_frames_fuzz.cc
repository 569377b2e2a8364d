// The frames of a remote run from any bytes, as either side reads its
// connection: whatever comes, a reader takes whole frames within their
// bound or refuses the stream, and never takes a field past its payload.
#include <cstdint>
#include <string>
#include <string_view>

#include "ctl/remote_frames.h"
#include "fuzz/fuzz_support.h"

// Enough for the magic, a greeting before it and a few large frames.
FUZZ_INPUT_LIMIT(1 << 20)

namespace {

// Feeds the bytes in pieces whose sizes come from the input itself.
void ReadAs(std::string_view bytes, bool (*kind)(uint8_t), bool magic) {
  FrameReader r;
  r.valid_kind = kind;
  size_t taken = 0;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t piece = 1 + static_cast<uint8_t>(bytes[at]) % 97;
    FeedFrameReader(r, bytes.substr(at, piece));
    at += piece;
    Frame f;
    FrameTake t;
    while ((t = TakeFrame(r, f, magic)) == FrameTake::kFrame) {
      FuzzCheck(f.payload.size() <= kMaxFramePayload, "a payload past its bound");
      FuzzCheck(kind(static_cast<uint8_t>(f.kind)), "a frame of a kind that side never sends");
      taken += kFrameHeaderSize + f.payload.size();
      // Every field, one kind after the other, until the payload is done.
      PayloadCursor c{f.payload};
      for (int field = 0; !c.bad && !c.rest.empty(); ++field) {
        const size_t before = c.rest.size();
        if (field % 3 == 0) TakeText(c, kMaxFrameName);
        if (field % 3 == 1) TakeNumber(c);
        if (field % 3 == 2) TakeByte(c);
        FuzzCheck(c.bad || c.rest.size() < before, "a field that took nothing");
      }
    }
    if (t == FrameTake::kBad) return;
    FuzzCheck(taken + r.buffer.size() + r.before_magic.size() <= at + kRemoteMagic.size() * 2,
              "a reader that holds more than it was given");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  ReadAs(bytes, FarFrameKind, true);
  ReadAs(bytes, NearFrameKind, false);
  return 0;
}
