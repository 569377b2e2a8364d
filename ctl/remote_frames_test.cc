/*
 * Checks the frame format byte by byte, then the reader with streams cut into pieces of different
 * sizes, and last the refusals. Streams are built with FrameBytes, or by hand where the sender
 * could not produce them, and are read as the near side reads: magic first, then kinds of the far
 * side. Payload fields are tested apart from the stream, through a cursor of their own.
 */
#include "ctl/remote_frames.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Far(FrameKind kind, const std::string& payload) { return FrameBytes(kind, payload); }

// Every frame a stream holds, as the near side takes them.
FrameTake TakeAll(const std::string& stream, std::vector<Frame>& frames, size_t piece = 1) {
  FrameReader r;
  r.valid_kind = FarFrameKind;
  FrameTake t = FrameTake::kNone;
  // Fed a few bytes at a time, as a connection hands them over.
  for (size_t at = 0; at < stream.size(); at += piece) {
    // substr stops at the stream's end, so the last piece may be shorter than the others.
    FeedFrameReader(r, std::string_view(stream).substr(at, piece));
    Frame f;
    while ((t = TakeFrame(r, f, true)) == FrameTake::kFrame) frames.push_back(f);
    if (t == FrameTake::kBad) return t;
  }
  // kNone here means the stream ran out without an error; a frame cut short would end the same
  // way, so callers count the frames as well.
  return t;
}

TEST(RemoteFrames, TheHeaderIsAKindAndABigEndianLength) {
  // The length 6 is given because the text holds zero bytes, at which a plain literal would end.
  EXPECT_EQ(FrameBytes(FrameKind::kExit, std::string(1, '\x03')),
            std::string("X\x00\x00\x00\x01\x03", 6));
  std::string payload;
  PutByte(payload, 7);
  PutNumber(payload, 0x01020304);
  PutText(payload, "ab");
  // The literal is split before "ab" because a and b are hex digits and would be read as part of
  // \x02.
  EXPECT_EQ(payload, std::string("\x07\x01\x02\x03\x04\x00\x00\x00\x02" "ab", 11));
  PayloadCursor c{payload};
  EXPECT_EQ(TakeByte(c), 7);
  EXPECT_EQ(TakeNumber(c), 0x01020304u);
  // The bound of 2 is just the text's length, which is still accepted.
  EXPECT_EQ(TakeText(c, 2), "ab");
  EXPECT_TRUE(CursorDone(c));
}

TEST(RemoteFrames, FramesArriveWholeHoweverTheBytesAreCut) {
  // 70000 is 0x00011170, so the length needs three of its four bytes. The kError frame has no
  // payload and must still arrive as a frame.
  const std::string stream = "Welcome to the hill\n" + std::string(kRemoteMagic) +
                             Far(FrameKind::kHello, "h") + Far(FrameKind::kError, "") +
                             Far(FrameKind::kOutput, std::string(70000, 'x')) +
                             Far(FrameKind::kExit, "\x01");
  // One byte at a time cuts every header and the magic itself; a million takes the whole stream in
  // one feed, with all four frames waiting in the buffer.
  for (size_t piece : {1u, 3u, 4096u, 1000000u}) {
    SCOPED_TRACE(piece);
    std::vector<Frame> frames;
    EXPECT_EQ(TakeAll(stream, frames, piece), FrameTake::kNone);
    ASSERT_EQ(frames.size(), 4u);
    EXPECT_EQ(frames[0].kind, FrameKind::kHello);
    EXPECT_EQ(frames[1].payload, "");
    EXPECT_EQ(frames[2].payload.size(), 70000u);
    EXPECT_EQ(frames[3].kind, FrameKind::kExit);
  }
}

TEST(RemoteFrames, WhatCameBeforeTheMagicIsKeptApart) {
  FrameReader r;
  r.valid_kind = FarFrameKind;
  // These are 9 bytes, fewer than the 13 the reader holds back, so nothing goes to before_magic
  // until the rest of the magic arrives.
  FeedFrameReader(r, "motd\n" + std::string(kRemoteMagic).substr(0, 4));
  Frame f;
  EXPECT_EQ(TakeFrame(r, f, true), FrameTake::kNone);
  FeedFrameReader(r, std::string(kRemoteMagic).substr(4) + Far(FrameKind::kHello, ""));
  EXPECT_EQ(TakeFrame(r, f, true), FrameTake::kFrame);
  EXPECT_EQ(r.before_magic, "motd\n");
}

struct BadStream {
  const char* what;
  std::string bytes;
};

// Each is refused as soon as it can be told, before anything is taken for
// it: no reader waits for, or keeps, what an unbounded length announces.
TEST(RemoteFrames, AStreamThatMakesNoSenseIsRefused) {
  const std::string magic(kRemoteMagic);
  // 0x01000001 is 16777217, one more than kMaxFramePayload, and the header alone is enough to
  // refuse it. The last case goes 100 bytes over because the reader holds back 13 that may begin
  // the magic and does not count them.
  const BadStream cases[] = {
      {"an unknown kind", magic + "Z\x00\x00\x00\x00"},
      {"a kind only the near side sends", magic + Far(FrameKind::kSetup, "")},
      {"a length past the bound", magic + std::string("O\x01\x00\x00\x01", 5)},
      {"the largest length there is", magic + std::string("O\xff\xff\xff\xff", 5)},
      {"no magic in the first 64 KiB", std::string(kMaxBytesBeforeMagic + 100, 'j')},
  };
  for (const BadStream& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<Frame> frames;
    EXPECT_EQ(TakeAll(c.bytes, frames, 7), FrameTake::kBad);
    EXPECT_TRUE(frames.empty());
  }
}

TEST(RemoteFrames, AFieldThatIsNotAllThereGivesNothing) {
  std::string payload;
  PutText(payload, "name");
  // The payload is 00 00 00 04 and then "name": three bytes cut the length, six leave only "na".
  // In the last case the bound lets 2147483647 through, and the three bytes really there are what
  // refuses it.
  const struct {
    const char* what;
    std::string bytes;
    size_t bound;
  } cases[] = {
      {"cut in its length", payload.substr(0, 3), 100},
      {"cut in its text", payload.substr(0, 6), 100},
      {"longer than its bound", payload, 3},
      {"a length past the payload", std::string("\x7f\xff\xff\xff", 4) + "abc", 1u << 31},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    PayloadCursor cursor{c.bytes};
    EXPECT_EQ(TakeText(cursor, c.bound), "");
    EXPECT_TRUE(cursor.bad);
    // Bytes may be left in the cursor, as "name" is after the failed bound, but a bad cursor gives
    // none of them out.
    EXPECT_EQ(TakeByte(cursor), 0);
    EXPECT_FALSE(CursorDone(cursor));
  }
  // A named string, because the cursor only views its bytes.
  const std::string longer = payload + "!";
  PayloadCursor extra{longer};
  TakeText(extra, 100);
  EXPECT_FALSE(CursorDone(extra));
}

TEST(RemoteFrames, EachSideSendsItsOwnKinds) {
  for (FrameKind k : {FrameKind::kHello, FrameKind::kRecord, FrameKind::kExit}) {
    EXPECT_TRUE(FarFrameKind(static_cast<uint8_t>(k)));
    EXPECT_FALSE(NearFrameKind(static_cast<uint8_t>(k)));
  }
  for (FrameKind k : {FrameKind::kSetup, FrameKind::kInterrupt, FrameKind::kFile}) {
    EXPECT_TRUE(NearFrameKind(static_cast<uint8_t>(k)));
    EXPECT_FALSE(FarFrameKind(static_cast<uint8_t>(k)));
  }
  // 0 and 0xFF have no row in the table of kinds; 0 would pass as a far kind if a row were left
  // unfilled.
  EXPECT_FALSE(FarFrameKind(0));
  EXPECT_FALSE(NearFrameKind(0xFF));
}

}  // namespace
