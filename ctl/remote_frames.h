// What the two rptctl of a remote run say to each other over the remote
// shell's standard input and output: framed messages, so that the verb's
// output, its questions, the files it reads and writes and its history
// records share one connection without a byte of one being taken for
// another.
//
// The far side (rptctl --serve, beside the repeater) begins with kMagic,
// then every message each way is one frame: a kind byte, the payload's
// length (four bytes, most significant first) and the payload. A payload's
// fields are bytes, 32-bit numbers (most significant first) and texts (a
// 32-bit length, then the bytes). Every length read from the connection is
// bounded before anything is taken for it.
#ifndef CTL_REMOTE_FRAMES_H_
#define CTL_REMOTE_FRAMES_H_

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Raised whenever a frame's meaning or layout changes; the far side is
// started with it and answers with its own.
constexpr uint16_t kRemoteProtocol = 1;

// The far side writes this first. Whatever a remote shell prints before it
// (a login script's greeting) is not part of the conversation.
constexpr std::string_view kRemoteMagic = "\x01RPTCTL-SERVE\n";
// At most this much is passed over while looking for kRemoteMagic.
constexpr size_t kMaxBytesBeforeMagic = 64 * 1024;

constexpr size_t kFrameKindOffset = 0;
constexpr size_t kFrameLengthOffset = 1;
constexpr size_t kFrameLengthSize = 4;
constexpr size_t kFrameHeaderSize = 5;
static_assert(kFrameKindOffset + 1 == kFrameLengthOffset);
static_assert(kFrameLengthOffset + kFrameLengthSize == kFrameHeaderSize);

// The largest payload either side accepts: an input file (at most 4 MiB, as
// every codeplug file) or a bus trace, with room for their names.
constexpr size_t kMaxFramePayload = 16 * 1024 * 1024;
// The most a text field in a payload may hold but for file contents.
constexpr size_t kMaxFrameName = 64 * 1024;

enum class FrameKind : uint8_t {
  // From the far side.
  kHello = 'H',        // u32 protocol, text version
  kOutput = 'O',       // bytes for the standard output
  kError = 'E',        // bytes for the standard error
  kFileWanted = 'F',   // text name: an input file the command line names
  kOutputCheck = 'W',  // text name: can this output be written?
  kOutputSave = 'S',   // u8 append, text name, text contents
  kRecord = 'R',       // u8 kind, text far path, text index line, text archive
  kPutBack = 'P',      // text far path: the copy that puts the repeater back
  kInputWanted = 'I',  // u32 at most: what is typed at the near side's input
  kExit = 'X',         // u8 exit status; the last frame
  // From the near side.
  kSetup = 'U',          // u8 flags, text version, text host (the far one)
  kFile = 'f',           // u8 found, text contents or why not
  kOutputChecked = 'w',  // u8 writable, text why not
  kOutputSaved = 's',    // u8 written, text why not, text listing warning
  kInput = 'i',          // bytes typed; none: the input has ended
  kInterrupt = 'C',      // Ctrl+C at the near side
};

// Whether a byte is a kind the given side may send.
bool FarFrameKind(uint8_t kind);
bool NearFrameKind(uint8_t kind);

struct Frame {
  FrameKind kind = FrameKind::kExit;
  std::string payload;
};

// The frame's bytes, header and payload.
std::string FrameBytes(FrameKind kind, std::string_view payload);

// Payload fields.
void PutByte(std::string& payload, uint8_t v);
void PutNumber(std::string& payload, uint32_t v);
void PutText(std::string& payload, std::string_view text);

// Takes fields off the front of a payload. A field that is not all there,
// or a text longer than its bound, makes the cursor bad and gives nothing.
struct PayloadCursor {
  std::string_view rest;
  bool bad = false;
};
uint8_t TakeByte(PayloadCursor& c);
uint32_t TakeNumber(PayloadCursor& c);
std::string TakeText(PayloadCursor& c, size_t max_length);
// Whether the whole payload was taken, and well.
bool CursorDone(const PayloadCursor& c);

// Frames out of a byte stream as it arrives, for the side that reads kinds
// valid_kind accepts.
struct FrameReader {
  bool (*valid_kind)(uint8_t) = nullptr;
  bool magic_seen = false;   // for the near side: kRemoteMagic was found
  std::string buffer;        // bytes arrived, not yet a whole frame
  std::string before_magic;  // what came before kRemoteMagic
};

enum class FrameTake : uint8_t {
  kNone,   // no whole frame yet
  kFrame,  // out holds the next frame
  kBad,    // an unknown kind, a length past its bound, or no magic in time
};

// Appends bytes to what the reader holds.
void FeedFrameReader(FrameReader& r, std::string_view bytes);
// The next whole frame, when there is one. With need_magic the bytes up to
// kRemoteMagic are moved to before_magic first.
FrameTake TakeFrame(FrameReader& r, Frame& out, bool need_magic);

#endif  // CTL_REMOTE_FRAMES_H_
