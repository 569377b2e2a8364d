// The virtual repeater: the other station on the serial bus and its
// interface box, simulated on bus time. It is the backend of every port whose
// HOST.INI entry is "virtual": the demo, training, and the bench of every bus
// test. This record holds its whole state; the concepts live beside it:
//   repeater_line     the line and its echo, the busy line, replies on the bus
//   repeater_frames   what a heard frame does
//   repeater_memory   the memory and VIRTUAL.MEMORY
//   repeater_alignment  the three alignment values
//   repeater_faults   the seeded faults
//   virtual_backend   the SerialBackend a program plugs in
#ifndef REPEATER_VIRTUAL_REPEATER_H_
#define REPEATER_VIRTUAL_REPEATER_H_

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "repeater/virtual_settings.h"
#include "serial/serial_backend.h"
#include "protocol/bus_protocol.h"
#include "repeater/repeater_alignment.h"
#include "repeater/repeater_faults.h"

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

struct RepeaterCounters {
  int frames = 0;         // five-byte frames heard
  int refused = 0;        // of them, with a wrong check byte
  int broken = 0;         // frames begun and cut off by a gap: never heard whole
  int reads = 0;
  int writes = 0;
  int controls = 0;
  int alignments = 0;
  int memory_saves = 0;
};

struct VirtualRepeater {
  VirtualSettings settings;
  std::vector<uint8_t> memory;
  bool memory_dirty = false;
  bool memory_file_usable = true;  // false: the file is not ours to write
  // The lock of VIRTUAL.MEMORY (repeater/memory_lock.h), held while the
  // memory is this program's: from the line's open until what changed is
  // safely written back.
  int memory_lock_fd = -1;
  std::string memory_lock_path;
  bool memory_held_elsewhere = false;  // another program has it: the line is dead until closed
  // Why the line could not be used at its last open: the memory is another
  // program's ("VIRTUAL.MEMORY = repeater.mem: in use by rptalign (PID 42)").
  std::string refusal;
  // Failures that lose work, when the program keeps them apart; else notices.
  std::vector<std::string>* warnings = nullptr;
  FaultRandom random;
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

#endif  // REPEATER_VIRTUAL_REPEATER_H_
