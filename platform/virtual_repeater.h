// The virtual repeater: the other station on the serial bus and its interface
// box, simulated on bus time, as the backend of a port whose HOST.INI entry
// is "virtual".
//
// - The bus carries bytes at the speed and framing the PC's UART is set to.
//   Every byte comes back to the PC as its echo one character time after it
//   was written; the repeater understands only 9600 baud 8N1, so at any other
//   setting it hears garbage, and its replies reach the PC garbled.
// - The busy line is the PC's DTR or the repeater's own hold; the repeater
//   holds it while it replies.
// - Five bytes make a frame; a gap of more than two character times, or the
//   PC claiming the bus, starts a new one. A frame whose check byte is wrong is
//   ignored. Read frames (0x87) get a five-byte reply after the reply delay:
//   address high, address low, the byte, 0x07, the check byte. Write frames
//   (0x07) go into memory; control (0x08) frames are taken, and alignment
//   frames (0x5A) adjust the three alignment values (VirtualAlignment). A new
//   frame from the PC drops a reply that has not begun yet.
// - Memory is 65536 bytes by bus address. VIRTUAL.MEMORY keeps it in a file
//   between runs: read when the repeater is made, written back (through a
//   temporary file and a rename) when the line is closed after a write and
//   when the program ends.
// - The faults of HOST.INI come from a random source of our own, seeded by
//   VIRTUAL.SEED, so a run repeats exactly. A corrupted byte has one bit
//   flipped, as a burst of noise on the line does.
#ifndef PLATFORM_VIRTUAL_REPEATER_H_
#define PLATFORM_VIRTUAL_REPEATER_H_

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/host_config.h"
#include "platform/serial_backend.h"

// Memory map.
constexpr size_t kRepeaterMemorySize = 65536;
constexpr uint16_t kCodeplugAddress = 0x2000;
constexpr uint16_t kBlockCountAddress = 0x2003;
constexpr size_t kCodeplugAreaSize = 132 * 32;
constexpr uint16_t kVersionMajorAddress = 0x8002;
constexpr uint16_t kVersionMinorAddress = 0x8003;
// The three saved alignment values: low power, coded deviation, decrypted
// audio.
constexpr uint16_t kAlignmentAddress = 0x8010;
constexpr int kAlignmentValueCount = 3;

constexpr uint8_t kFactoryVersionMajor = 2;
constexpr uint8_t kFactoryVersionMinor = 5;
constexpr uint8_t kFactoryModeCount = 4;

// How long VIRTUAL.BUSY = after-write holds the busy line after a frame that
// expects no reply, as an EEPROM write cycle would.
constexpr uint64_t kAfterWriteHoldUs = 10000;

constexpr uint8_t kReadOpcode = 0x87;
constexpr uint8_t kWriteOpcode = 0x07;
constexpr uint8_t kControlOpcode = 0x08;
constexpr uint8_t kAlignmentOpcode = 0x5A;
constexpr uint8_t kReadReplyCode = 0x07;

// A byte on its way to the PC's UART.
struct BusByte {
  uint64_t at;
  uint8_t value;
};

// A reply scheduled but not yet begun; it becomes bus bytes at start_us.
struct PendingReply {
  bool active = false;
  uint64_t start_us = 0;
  std::array<uint8_t, 5> bytes{};
  std::array<bool, 5> lost{};
};

// The alignment values as the repeater keeps them. An alignment frame (0x5A)
// names a value by its target byte and the offset on its step code: 03/00 low
// power, 04/00 coded deviation, 04/10 decrypted audio; byte 2 is 0x03.
// Start resets the value temporarily to its start and applies it; up and down
// step it by one within its range (at a limit it stays); save writes it to
// memory at kAlignmentAddress + target, where VIRTUAL.MEMORY keeps it; exit
// ends the adjustment, dropping a value not saved.
struct AlignmentTarget {
  uint8_t target_byte;
  uint8_t code_offset;
  uint8_t low;
  uint8_t high;
  uint8_t start;
  uint8_t factory;  // the saved value of a repeater fresh from the factory
};
constexpr std::array<AlignmentTarget, kAlignmentValueCount> kAlignmentTargets = {{
    {0x03, 0x00, 0, 30, 0, 15},
    {0x04, 0x00, 0, 99, 50, 50},
    {0x04, 0x10, 0, 99, 50, 50},
}};
enum AlignmentStep : uint8_t {
  kAlignStepDown = 0x00, kAlignStepUp = 0x01, kAlignStepStart = 0x02,
  kAlignStepExit = 0x04, kAlignStepSave = 0x05,
};
constexpr uint8_t kAlignmentParameter = 0x03;

struct VirtualAlignment {
  int target = -1;        // the value being adjusted, -1: none
  uint8_t temporary = 0;  // its present value, in force but not saved
  int ignored = 0;        // alignment frames that asked for nothing it could do
};

struct RepeaterCounters {
  int frames = 0;         // five-byte frames heard
  int refused = 0;        // of them, with a wrong check byte
  int reads = 0;
  int writes = 0;
  int controls = 0;
  int alignments = 0;
  int memory_saves = 0;
};

// Faults that HOST.INI cannot ask for, for tests: the next cut_replies
// replies stop after cut_after bytes; the next wrong_code_replies carry
// wrong_code as their reply code (with a check byte that fits); reads of
// unanswered_read_address get no reply at all.
struct RepeaterTestFaults {
  int cut_replies = 0;
  int cut_after = 2;
  int wrong_code_replies = 0;
  uint8_t wrong_code = 0x06;
  // Read frames of this bus address are never answered, on every attempt,
  // as a memory cell that cannot be read (-1: none).
  int32_t unanswered_read_address = -1;
};

struct VirtualRepeater {
  VirtualSettings settings;
  std::vector<uint8_t> memory;
  bool memory_dirty = false;
  bool memory_file_usable = true;  // false: the file is not ours to write
  uint64_t random_state = 0;
  std::vector<std::string>* notices = nullptr;

  LineSettings pc_line;       // the PC's UART settings
  bool pc_dtr = false;
  uint64_t pc_sending_until = 0;  // the PC's transmitter is busy until then
  uint64_t hold_from = 0;     // the repeater holds the busy line in
  uint64_t hold_until = 0;    // [hold_from, hold_until)
  std::deque<BusByte> to_pc;  // in arrival order
  std::array<uint8_t, 5> frame{};
  int frame_length = 0;
  uint64_t last_heard_at = 0;
  PendingReply reply;

  bool in_transfer = false;   // between the transfer start and end frames
  std::array<uint8_t, 4> last_control{};
  std::array<uint8_t, 4> last_alignment{};
  VirtualAlignment alignment;
  RepeaterCounters counters;
  RepeaterTestFaults test;
};

// Factory contents: a valid codeplug of four modes with its checksum, the
// controller version, the alignment values; 0xFF elsewhere.
std::vector<uint8_t> FactoryRepeaterMemory();

// Sets the repeater up from its settings, reading VIRTUAL.MEMORY when given.
void InitVirtualRepeater(VirtualRepeater& r, const VirtualSettings& settings,
                         const LineSettings& pc_line, std::vector<std::string>& notices);
// Writes the memory to VIRTUAL.MEMORY when it changed; false on a failure,
// which is also named in the notices.
bool SaveRepeaterMemory(VirtualRepeater& r);

// The repeater's side of the line, on bus time.
void RepeaterSetLine(VirtualRepeater& r, const LineSettings& s, LineEvent e);
void RepeaterSetDtr(VirtualRepeater& r, bool on);
void RepeaterTransmit(VirtualRepeater& r, uint8_t byte, uint64_t t);
bool RepeaterTakeByte(VirtualRepeater& r, uint64_t t, uint8_t& byte);
bool RepeaterRing(VirtualRepeater& r, uint64_t t);
// When the next byte reaches the PC, or UINT64_MAX when none is on its way.
uint64_t RepeaterNextArrival(VirtualRepeater& r);

std::unique_ptr<SerialBackend> MakeVirtualBackend(const VirtualSettings& settings,
                                                  const LineSettings& pc_line,
                                                  std::vector<std::string>& notices);

#endif  // PLATFORM_VIRTUAL_REPEATER_H_
