#include "platform/virtual_repeater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <span>
#include <utility>

#include "platform/platform.h"

namespace {

// The repeater's own check, computed as its firmware does: CRC-8, reflected
// polynomial 0xCF, starting from 0.
uint8_t Check(std::span<const uint8_t> bytes) {
  uint8_t c = 0;
  for (uint8_t b : bytes) {
    c ^= b;
    for (int i = 0; i < 8; ++i) c = (c & 1) ? static_cast<uint8_t>((c >> 1) ^ 0xCF) : c >> 1;
  }
  return c;
}

// splitmix64: small, fast, and the same sequence on every host.
uint64_t NextRandom(VirtualRepeater& r) {
  uint64_t z = (r.random_state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

bool Chance(VirtualRepeater& r, double p) {
  if (p <= 0) return false;
  return static_cast<double>(NextRandom(r) >> 11) * 0x1.0p-53 < p;
}

uint8_t FlipOneBit(VirtualRepeater& r, uint8_t b) {
  return static_cast<uint8_t>(b ^ (1u << (NextRandom(r) % 8)));
}

uint8_t Noisy(VirtualRepeater& r, uint8_t b) {
  return Chance(r, r.settings.noise) ? FlipOneBit(r, b) : b;
}

// What a receiver set to other settings than the sender makes of a byte.
uint8_t Garbled(VirtualRepeater& r) { return static_cast<uint8_t>(NextRandom(r)); }

uint64_t BusCharacterUs() { return CharacterTimeUs(kBusLineSettings); }

void Deliver(VirtualRepeater& r, uint64_t at, uint8_t value) {
  auto pos = std::upper_bound(r.to_pc.begin(), r.to_pc.end(), at,
                              [](uint64_t t, const BusByte& b) { return t < b.at; });
  r.to_pc.insert(pos, BusByte{at, value});
}

// A reply whose time has come goes onto the bus; the repeater holds the busy
// line while it talks.
void Advance(VirtualRepeater& r, uint64_t t) {
  if (!r.reply.active || r.reply.start_us > t) return;
  r.reply.active = false;
  uint64_t ct = BusCharacterUs();
  bool pc_in_step = r.pc_line == kBusLineSettings;
  for (size_t k = 0; k < r.reply.bytes.size(); ++k) {
    if (r.reply.lost[k]) continue;
    uint8_t value = pc_in_step ? r.reply.bytes[k] : Garbled(r);
    Deliver(r, r.reply.start_us + (k + 1) * ct, value);
  }
  r.hold_from = r.reply.start_us;
  r.hold_until = r.reply.start_us + r.reply.bytes.size() * ct;
}

uint16_t FrameAddress(const std::array<uint8_t, 5>& f) {
  return static_cast<uint16_t>(f[0] << 8 | f[1]);
}

void ScheduleReply(VirtualRepeater& r, uint64_t end, uint8_t data) {
  const VirtualSettings& s = r.settings;
  PendingReply& reply = r.reply;
  reply = PendingReply{};
  reply.active = true;
  reply.start_us = end + static_cast<uint64_t>(std::max(s.reply_delay_ms, 0)) * 1000u;
  uint8_t code = kReadReplyCode;
  if (r.test.wrong_code_replies > 0) {
    --r.test.wrong_code_replies;
    code = r.test.wrong_code;
  }
  reply.bytes = {r.frame[0], r.frame[1], data, code, 0};
  reply.bytes[4] = Check(std::span(reply.bytes).first(4));
  if (Chance(r, s.bad_check)) reply.bytes[4] = FlipOneBit(r, reply.bytes[4]);
  for (size_t k = 0; k < reply.bytes.size(); ++k) {
    reply.bytes[k] = Noisy(r, reply.bytes[k]);
    reply.lost[k] = Chance(r, s.drop);
  }
  if (r.test.cut_replies > 0) {
    --r.test.cut_replies;
    for (size_t k = static_cast<size_t>(std::max(r.test.cut_after, 0)); k < 5; ++k) {
      reply.lost[k] = true;
    }
  }
}

void ReadFrame(VirtualRepeater& r, uint64_t end) {
  ++r.counters.reads;
  if (FrameAddress(r.frame) == r.test.unanswered_read_address) return;
  ScheduleReply(r, end, r.memory[FrameAddress(r.frame)]);
}

void WriteFrame(VirtualRepeater& r, uint64_t) {
  ++r.counters.writes;
  uint8_t& cell = r.memory[FrameAddress(r.frame)];
  if (cell != r.frame[2]) r.memory_dirty = true;
  cell = r.frame[2];
}

void ControlFrame(VirtualRepeater& r, uint64_t) {
  ++r.counters.controls;
  std::copy_n(r.frame.begin(), 4, r.last_control.begin());
  // The transfer start and end frames differ in byte 1 only.
  if (r.frame[0] == 0x01 && r.frame[2] == 0x03) r.in_transfer = r.frame[1] == 0x01;
}

// Which value an alignment frame names, and its step code; false for a frame
// that names none.
bool DecodeAlignment(const std::array<uint8_t, 5>& f, int& target, uint8_t& step) {
  if (f[2] != kAlignmentParameter) return false;
  for (size_t t = 0; t < kAlignmentTargets.size(); ++t) {
    const AlignmentTarget& a = kAlignmentTargets[t];
    if (f[0] == a.target_byte && (f[1] & 0xF0) == a.code_offset) {
      target = static_cast<int>(t);
      step = f[1] & 0x0F;
      return true;
    }
  }
  return false;
}

// Up, down, save and exit act on the value being adjusted only; start takes
// up any value, leaving an adjustment of another one unsaved.
void AlignmentFrame(VirtualRepeater& r, uint64_t) {
  ++r.counters.alignments;
  std::copy_n(r.frame.begin(), 4, r.last_alignment.begin());
  VirtualAlignment& al = r.alignment;
  int target = -1;
  uint8_t step = 0;
  bool known = DecodeAlignment(r.frame, target, step);
  if (known && step == kAlignStepStart) {
    al.target = target;
    al.temporary = kAlignmentTargets[static_cast<size_t>(target)].start;
    return;
  }
  if (!known || target != al.target) {
    ++al.ignored;
    return;
  }
  const AlignmentTarget& a = kAlignmentTargets[static_cast<size_t>(target)];
  uint8_t& saved = r.memory[kAlignmentAddress + static_cast<size_t>(target)];
  switch (step) {
    case kAlignStepUp:
      if (al.temporary < a.high) ++al.temporary;
      break;
    case kAlignStepDown:
      if (al.temporary > a.low) --al.temporary;
      break;
    case kAlignStepSave:
      if (saved != al.temporary) r.memory_dirty = true;
      saved = al.temporary;
      break;
    case kAlignStepExit:
      al.target = -1;
      break;
    default:
      ++al.ignored;
      break;
  }
}

struct FrameHandler {
  uint8_t opcode;
  void (*handle)(VirtualRepeater&, uint64_t end);
};

constexpr std::array<FrameHandler, 4> kFrameHandlers = {{
    {kReadOpcode, ReadFrame},
    {kWriteOpcode, WriteFrame},
    {kControlOpcode, ControlFrame},
    {kAlignmentOpcode, AlignmentFrame},
}};

void HandleFrame(VirtualRepeater& r, uint64_t end) {
  ++r.counters.frames;
  if (Check(r.frame) != 0) {
    ++r.counters.refused;
    return;
  }
  uint8_t opcode = r.frame[3];
  for (const FrameHandler& h : kFrameHandlers) {
    if (h.opcode == opcode) h.handle(r, end);
  }
  if ((opcode & 0x80) == 0 && r.settings.busy == VirtualBusy::kAfterWrite) {
    r.hold_from = end;
    r.hold_until = end + kAfterWriteHoldUs;
  }
}

// The repeater hears a byte that was on the bus from start to end.
void Hear(VirtualRepeater& r, uint8_t b, uint64_t start, uint64_t end) {
  Advance(r, start);
  if (r.reply.active) r.reply.active = false;  // someone else talks first
  if (r.frame_length > 0 && start > r.last_heard_at + 2 * BusCharacterUs()) r.frame_length = 0;
  r.frame[static_cast<size_t>(r.frame_length++)] = b;
  r.last_heard_at = end;
  if (r.frame_length == 5) {
    r.frame_length = 0;
    HandleFrame(r, end);
  }
}

std::string MemoryNotice(const VirtualRepeater& r, const std::string& what) {
  return "VIRTUAL.MEMORY = " + r.settings.memory_file + ": " + what;
}

void LoadMemory(VirtualRepeater& r) {
  r.memory = FactoryRepeaterMemory();
  const std::string& path = r.settings.memory_file;
  if (path.empty()) return;
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // No file yet: the first write-back makes it.
    if (errno != ENOENT) {
      r.memory_file_usable = false;
      r.notices->push_back(MemoryNotice(r, std::strerror(errno)));
    }
    return;
  }
  struct stat st {};
  std::vector<uint8_t> bytes(kRepeaterMemorySize);
  bool right_size = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                    st.st_size == static_cast<off_t>(kRepeaterMemorySize);
  size_t got = 0;
  while (right_size && got < bytes.size()) {
    ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<size_t>(n);
  }
  close(fd);
  if (!right_size || got != bytes.size()) {
    // Not a memory file of ours: leave it as it is and start from the factory.
    r.memory_file_usable = false;
    r.notices->push_back(MemoryNotice(r, "not 65536 bytes, factory contents used"));
    return;
  }
  r.memory = std::move(bytes);
}

bool WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = ENOSPC;  // a write that takes nothing is a full disk
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

class VirtualBackend final : public SerialBackend {
 public:
  VirtualBackend(const VirtualSettings& settings, const LineSettings& pc_line,
                 std::vector<std::string>& notices) {
    InitVirtualRepeater(r_, settings, pc_line, notices);
  }
  ~VirtualBackend() override { SaveRepeaterMemory(r_); }

  void SetLine(const LineSettings& s, LineEvent e, uint64_t) override { RepeaterSetLine(r_, s, e); }
  void SetDtr(bool on, uint64_t) override { RepeaterSetDtr(r_, on); }
  void Transmit(uint8_t byte, uint64_t t) override { RepeaterTransmit(r_, byte, t); }
  bool TakeByte(uint64_t t, uint8_t& byte) override { return RepeaterTakeByte(r_, t, byte); }
  uint8_t ModemStatus(uint64_t t) override { return RepeaterRing(r_, t) ? 0x40 : 0x00; }
  uint64_t WaitForByte(Platform& p, uint64_t from, uint64_t deadline) override {
    uint64_t t = std::min(deadline, std::max(from, RepeaterNextArrival(r_)));
    if (t > NowMicros(p) + SleepSlackUs()) p.clock->SleepUntil(t);
    return t;
  }
  // Lateness of a few milliseconds is made good within the frame; only a
  // pause between requests brings bus time forward.
  uint64_t MaxLagUs() const override { return 20000; }
  // One sleep for every millisecond of bus time rather than one for every
  // wait: the CPU a transfer costs drops sixfold, and the clock still never
  // trails the bus by more than this.
  uint64_t SleepSlackUs() const override { return 1000; }
  bool QueuesReceivedBytes() const override { return false; }
  VirtualRepeater* Repeater() override { return &r_; }

 private:
  VirtualRepeater r_;
};

}  // namespace

std::vector<uint8_t> FactoryRepeaterMemory() {
  std::vector<uint8_t> m(kRepeaterMemorySize, 0xFF);
  uint8_t* cp = m.data() + kCodeplugAddress;
  std::fill_n(cp, kCodeplugAreaSize, 0);
  // Global block: frequency range, mode count, Cloakwire and secure options.
  constexpr std::array<uint8_t, 9> kGlobal = {0, 0, 1, kFactoryModeCount, 1, 1, 0, 1, 0};
  std::copy(kGlobal.begin(), kGlobal.end(), cp);
  struct FactoryMode {
    char name[9];
    std::array<uint8_t, 8> options;  // bytes 8 to 15
    std::array<uint8_t, 4> tail;     // bytes 28 to 31
  };
  constexpr std::array<FactoryMode, kFactoryModeCount> kModes = {{
      {"RPT 1   ", {2, 1, 0, 1, 0, 2, 1, 1}, {0x12, 0x34, 0x00, 0x7F}},
      {"TALKARND", {0, 0, 1, 0, 1, 0, 2, 0}, {0x01, 0x02, 0x03, 0x04}},
      {"SITE B  ", {1, 1, 2, 1, 1, 1, 0, 1}, {0xA0, 0x0B, 0xFF, 0x10}},
      {"SECURE  ", {2, 0, 1, 0, 0, 2, 2, 1}, {0x55, 0xAA, 0x00, 0x01}},
  }};
  // The mode-wide bytes 22 to 27 (PTT order, delays, tones) are alike in
  // every mode record.
  constexpr std::array<uint8_t, 6> kModeWide = {3, 0x64, 0xC8, 1, 1, 0};
  for (size_t i = 0; i < kModes.size(); ++i) {
    uint8_t* block = cp + (i + 1) * 32;
    std::copy_n(kModes[i].name, 8, block);
    std::copy(kModes[i].options.begin(), kModes[i].options.end(), block + 8);
    std::copy(kModeWide.begin(), kModeWide.end(), block + 22);
    std::copy(kModes[i].tail.begin(), kModes[i].tail.end(), block + 28);
  }
  uint16_t sum = 0;
  for (size_t i = 2; i < size_t{kFactoryModeCount + 1} * 32; ++i) {
    sum = static_cast<uint16_t>(sum + cp[i]);
  }
  cp[0] = static_cast<uint8_t>(sum >> 8);
  cp[1] = static_cast<uint8_t>(sum & 0xFF);
  m[kVersionMajorAddress] = kFactoryVersionMajor;
  m[kVersionMinorAddress] = kFactoryVersionMinor;
  for (size_t t = 0; t < kAlignmentTargets.size(); ++t) {
    m[kAlignmentAddress + t] = kAlignmentTargets[t].factory;
  }
  return m;
}

void InitVirtualRepeater(VirtualRepeater& r, const VirtualSettings& settings,
                         const LineSettings& pc_line, std::vector<std::string>& notices) {
  VirtualRepeater fresh;
  fresh.settings = settings;
  fresh.notices = &notices;
  fresh.random_state = settings.seed;
  fresh.pc_line = pc_line;
  LoadMemory(fresh);
  r = std::move(fresh);
}

bool SaveRepeaterMemory(VirtualRepeater& r) {
  if (!r.memory_dirty || r.settings.memory_file.empty() || !r.memory_file_usable) return true;
  std::string temp = r.settings.memory_file + ".XXXXXX";
  int fd = mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) {
    r.notices->push_back(MemoryNotice(r, std::string("cannot write: ") + std::strerror(errno)));
    return false;
  }
  // Each step keeps the reason of its own failure; a later step's errno
  // must not stand in for it.
  int error = 0;
  if (fchmod(fd, 0644) != 0 || !WriteAll(fd, r.memory) || fsync(fd) != 0) error = errno;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(temp.c_str(), r.settings.memory_file.c_str()) != 0) error = errno;
  if (error != 0) {
    unlink(temp.c_str());
    r.notices->push_back(MemoryNotice(r, std::string("cannot write: ") + std::strerror(error)));
    return false;  // still dirty: the next close or the end of the run tries again
  }
  r.memory_dirty = false;
  ++r.counters.memory_saves;
  return true;
}

void RepeaterSetLine(VirtualRepeater& r, const LineSettings& s, LineEvent e) {
  r.pc_line = s;
  if (e == LineEvent::kClose) SaveRepeaterMemory(r);
}

void RepeaterSetDtr(VirtualRepeater& r, bool on) {
  if (on && !r.pc_dtr) r.frame_length = 0;  // a claim of the bus starts a frame
  r.pc_dtr = on;
}

void RepeaterTransmit(VirtualRepeater& r, uint8_t byte, uint64_t t) {
  if (!r.settings.power) return;
  uint64_t start = std::max(t, r.pc_sending_until);
  uint64_t end = start + CharacterTimeUs(r.pc_line);
  r.pc_sending_until = end;
  uint8_t on_bus = Noisy(r, byte);
  // The PC's UART reads its own signal right whatever the setting.
  Deliver(r, end, on_bus);
  Hear(r, r.pc_line == kBusLineSettings ? on_bus : Garbled(r), start, end);
}

bool RepeaterTakeByte(VirtualRepeater& r, uint64_t t, uint8_t& byte) {
  Advance(r, t);
  if (r.to_pc.empty() || r.to_pc.front().at > t) return false;
  byte = r.to_pc.front().value;
  r.to_pc.pop_front();
  return true;
}

bool RepeaterRing(VirtualRepeater& r, uint64_t t) {
  if (!r.settings.power) return false;  // an unpowered box drives no line
  Advance(r, t);
  if (r.settings.busy == VirtualBusy::kStuck || r.pc_dtr) return true;
  return r.hold_from <= t && t < r.hold_until;
}

uint64_t RepeaterNextArrival(VirtualRepeater& r) {
  uint64_t next = r.to_pc.empty() ? UINT64_MAX : r.to_pc.front().at;
  if (r.reply.active) {
    for (size_t k = 0; k < r.reply.lost.size(); ++k) {
      if (!r.reply.lost[k]) {
        next = std::min(next, r.reply.start_us + (k + 1) * BusCharacterUs());
        break;
      }
    }
  }
  return next;
}

std::unique_ptr<SerialBackend> MakeVirtualBackend(const VirtualSettings& settings,
                                                  const LineSettings& pc_line,
                                                  std::vector<std::string>& notices) {
  return std::make_unique<VirtualBackend>(settings, pc_line, notices);
}
