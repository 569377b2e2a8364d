/*
 * Builds frames and their payload fields, and takes them out of a byte stream again. A sender
 * fills a payload field by field and wraps it in a frame; a reader appends what arrives to a
 * FrameReader, calls TakeFrame until it gives no more frames, and then takes the fields through a
 * PayloadCursor in the order they were put. A cursor that has gone bad stays bad, so several
 * fields can be taken before one check.
 */
#include "ctl/remote_frames.h"

#include <algorithm>
#include <array>

namespace {

enum class Sender : uint8_t { kFar, kNear };

struct KindSender {
  FrameKind kind;
  Sender sender;
};

// The array's size must match its rows: an unfilled row would be kind 0 from kFar, and
// FarFrameKind(0) would turn true. A kind with no row is refused in both directions.
constexpr std::array<KindSender, 16> kKinds = {{
    {FrameKind::kHello, Sender::kFar},
    {FrameKind::kOutput, Sender::kFar},
    {FrameKind::kError, Sender::kFar},
    {FrameKind::kFileWanted, Sender::kFar},
    {FrameKind::kOutputCheck, Sender::kFar},
    {FrameKind::kOutputSave, Sender::kFar},
    {FrameKind::kRecord, Sender::kFar},
    {FrameKind::kPutBack, Sender::kFar},
    {FrameKind::kInputWanted, Sender::kFar},
    {FrameKind::kExit, Sender::kFar},
    {FrameKind::kSetup, Sender::kNear},
    {FrameKind::kFile, Sender::kNear},
    {FrameKind::kOutputChecked, Sender::kNear},
    {FrameKind::kOutputSaved, Sender::kNear},
    {FrameKind::kInput, Sender::kNear},
    {FrameKind::kInterrupt, Sender::kNear},
}};

bool SentBy(uint8_t kind, Sender s) {
  for (const KindSender& k : kKinds) {
    if (static_cast<uint8_t>(k.kind) == kind) return k.sender == s;
  }
  return false;
}

// Writes the highest byte first: 258 in four bytes is 00 00 01 02.
void PutBigEndian(std::string& out, uint32_t v, size_t bytes) {
  for (size_t i = bytes; i-- > 0;) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

uint32_t BigEndian(std::string_view bytes) {
  uint32_t v = 0;
  // Without the cast a char of 0x80 or more could be negative and set all the bits above it.
  for (char c : bytes) v = v << 8 | static_cast<uint8_t>(c);
  return v;
}

}  // namespace

bool FarFrameKind(uint8_t kind) { return SentBy(kind, Sender::kFar); }
bool NearFrameKind(uint8_t kind) { return SentBy(kind, Sender::kNear); }

// The payload has to stay within kMaxFramePayload, as TakeFrame answers kBad to a longer one.
std::string FrameBytes(FrameKind kind, std::string_view payload) {
  std::string out;
  out.reserve(kFrameHeaderSize + payload.size());
  out += static_cast<char>(kind);
  PutBigEndian(out, static_cast<uint32_t>(payload.size()), kFrameLengthSize);
  out += payload;
  return out;
}

void PutByte(std::string& payload, uint8_t v) { payload += static_cast<char>(v); }

void PutNumber(std::string& payload, uint32_t v) { PutBigEndian(payload, v, 4); }

void PutText(std::string& payload, std::string_view text) {
  PutNumber(payload, static_cast<uint32_t>(text.size()));
  payload += text;
}

// The 0 given on failure is also a valid value; only c.bad tells them apart.
uint8_t TakeByte(PayloadCursor& c) {
  if (c.bad || c.rest.empty()) {
    c.bad = true;
    return 0;
  }
  const auto v = static_cast<uint8_t>(c.rest[0]);
  c.rest.remove_prefix(1);
  return v;
}

uint32_t TakeNumber(PayloadCursor& c) {
  if (c.bad || c.rest.size() < 4) {
    c.bad = true;
    return 0;
  }
  const uint32_t v = BigEndian(c.rest.substr(0, 4));
  c.rest.remove_prefix(4);
  return v;
}

std::string TakeText(PayloadCursor& c, size_t max_length) {
  const uint32_t n = TakeNumber(c);
  // Both bounds are tested before anything is copied. A text of exactly max_length passes.
  if (c.bad || n > max_length || n > c.rest.size()) {
    c.bad = true;
    return {};
  }
  std::string out(c.rest.substr(0, n));
  c.rest.remove_prefix(n);
  return out;
}

bool CursorDone(const PayloadCursor& c) { return !c.bad && c.rest.empty(); }

void FeedFrameReader(FrameReader& r, std::string_view bytes) { r.buffer += bytes; }

FrameTake TakeFrame(FrameReader& r, Frame& out, bool need_magic) {
  if (need_magic && !r.magic_seen) {
    const size_t at = r.buffer.find(kRemoteMagic);
    if (at == std::string::npos) {
      // Keep what could still be the start of the magic.
      const size_t keep = std::min(r.buffer.size(), kRemoteMagic.size() - 1);
      // The magic is 14 bytes, so up to 13 may be its beginning: of 20 bytes without it, 7 move to
      // before_magic and 13 wait for more.
      r.before_magic += r.buffer.substr(0, r.buffer.size() - keep);
      r.buffer.erase(0, r.buffer.size() - keep);
      return r.before_magic.size() > kMaxBytesBeforeMagic ? FrameTake::kBad : FrameTake::kNone;
    }
    r.before_magic += r.buffer.substr(0, at);
    r.buffer.erase(0, at + kRemoteMagic.size());
    r.magic_seen = true;
    // Tested here too, since one large feed can bring both too much text and the magic after it.
    if (r.before_magic.size() > kMaxBytesBeforeMagic) return FrameTake::kBad;
  }
  if (r.buffer.empty()) return FrameTake::kNone;
  const auto kind = static_cast<uint8_t>(r.buffer[kFrameKindOffset]);
  // The kind is judged from its single byte, before the rest of the header is there. A reader with
  // no valid_kind set accepts nothing.
  if (r.valid_kind == nullptr || !r.valid_kind(kind)) return FrameTake::kBad;
  if (r.buffer.size() < kFrameHeaderSize) return FrameTake::kNone;
  const uint32_t length =
      BigEndian(std::string_view(r.buffer).substr(kFrameLengthOffset, kFrameLengthSize));
  // Bounded before the wait for the payload, so a huge length fails at once and the sum below
  // cannot overflow.
  if (length > kMaxFramePayload) return FrameTake::kBad;
  if (r.buffer.size() < kFrameHeaderSize + length) return FrameTake::kNone;
  out.kind = static_cast<FrameKind>(kind);
  out.payload = r.buffer.substr(kFrameHeaderSize, length);
  r.buffer.erase(0, kFrameHeaderSize + length);
  return FrameTake::kFrame;
}
