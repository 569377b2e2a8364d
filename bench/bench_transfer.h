// What the benchmarks of whole codeplug transfers share: the protocol's own
// minimum for a codeplug of N modes, the codeplug they move, its transfer
// over one platform, and how many bytes a read-back got wrong.
//
// The minimum, in bus time (unit 132 us, character 1042 us at 9600 baud 8N1
// = 10 bits, one microsecond per look at the busy line):
//   frame without reply (writes, start and end frames):
//     12 settle units + 5 characters + 24 units + 1 unit + 3 looks
//   read frame: 12 settle units + 5 characters + reply delay + 5 characters
//     + 2 looks
//   program: (blocks x 32 + 2) frames without reply + 500 + 600 + 250 ms
//   read:    2 frames without reply + (3 + blocks x 32) read frames
//            + 500 + 250 + 250 + 250 ms
#ifndef BENCH_BENCH_TRANSFER_H_
#define BENCH_BENCH_TRANSFER_H_

#include <algorithm>
#include <cstdlib>
#include <string>

#include "bench/bench_time.h"
#include "bus/bus_driver.h"
#include "bus/bus_report.h"
#include "bus/bus_requests.h"
#include "bus/codeplug_transfer.h"
#include "bus/frame_request.h"
#include "codeplug/codeplug_image.h"
#include "serial/serial_backend.h"
#include "serial/uart.h"

struct ProtocolMinimum {
  int blocks = 0;
  int frames = 0;           // codeplug bytes, one frame each
  double write_frame_us = 0;  // a frame without reply
  double read_frame_us = 0;
  double program_us = 0;
  double read_us = 0;
};

constexpr double kProgramWaitsUs = (500 + 600 + 250) * 1e3;
constexpr double kReadWaitsUs = (500 + 250 + 250 + 250) * 1e3;

inline ProtocolMinimum MinimumFor(int modes, double reply_delay_us) {
  const double u = kWaitUnitUs;
  const double c = CharacterTimeUs(kBusLineSettings);
  ProtocolMinimum m;
  m.blocks = modes + 1;
  m.frames = m.blocks * kBlockSize;
  m.write_frame_us = (kSettleUnits + kTimeoutByte + 1) * u + 5 * c + 3 * kMsrLookUs;
  m.read_frame_us = kSettleUnits * u + 10 * c + reply_delay_us + 2 * kMsrLookUs;
  m.program_us = (m.frames + 2) * m.write_frame_us + kProgramWaitsUs;
  m.read_us = 2 * m.write_frame_us + (m.frames + 3) * m.read_frame_us + kReadWaitsUs;
  return m;
}

// A codeplug of `modes` modes whose mode bytes differ from one run's to the
// next's by `salt`, so that a read-back of an old one shows.
inline void BenchImage(CodeplugImage& image, int modes, int salt) {
  InitCodeplugBlocks(image, 0, kLastBlock, 0, kBlockSize - 1);
  image.bytes[kModeCountByte] = static_cast<uint8_t>(modes);
  for (int b = 1; b <= modes; ++b) {
    for (int j = 8; j < kBlockSize; ++j) ImageByte(image, b, j) = static_cast<uint8_t>(b * 7 + j + salt);
  }
}

inline int DifferingBytes(const CodeplugImage& a, const CodeplugImage& b, int blocks) {
  int n = 0;
  for (int i = 0; i < blocks * kBlockSize; ++i) n += a.bytes[static_cast<size_t>(i)] != b.bytes[static_cast<size_t>(i)];
  return n;
}

// The first failure a transfer reports.
struct FirstFailure final : BusReport {
  void TransferFailed(int16_t c) override {
    if (code == 0) code = c;
  }
  int16_t code = 0;
};

// One program and read-back over p, with their wall and CPU seconds.
struct TransferRun {
  bool programmed = false, read = false;
  int16_t failure = 0;
  double program_s = 0, program_cpu_s = 0, read_s = 0, read_cpu_s = 0;
  int differing = -1;  // bytes the read-back got other than programmed; -1: no read-back
};

inline TransferRun ProgramAndReadBack(BusHost& p, BusVariables& bus, const CodeplugImage& image,
                                      int blocks, bool read_back = true) {
  static CodeplugImage programmed, back;
  FirstFailure report;
  bus.report = &report;
  programmed = image;
  ControllerVersion version;
  TransferRun run;
  double t0 = Seconds(), c0 = CpuSeconds();
  run.programmed = RunCodeplugTransfer(p, bus, programmed, TransferDirection::kProgram, version);
  run.program_s = Seconds() - t0;
  run.program_cpu_s = CpuSeconds() - c0;
  if (run.programmed && read_back) {
    InitCodeplugBlocks(back, 0, kLastBlock, 0, kBlockSize - 1);
    t0 = Seconds();
    c0 = CpuSeconds();
    run.read = RunCodeplugTransfer(p, bus, back, TransferDirection::kRead, version);
    run.read_s = Seconds() - t0;
    run.read_cpu_s = CpuSeconds() - c0;
    if (run.read) run.differing = DifferingBytes(programmed, back, blocks);
  }
  run.failure = report.code;
  bus.report = nullptr;
  return run;
}

// "--name N" among the arguments, or the default.
inline int IntOption(int argc, char** argv, const std::string& name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (argv[i] == name) return std::atoi(argv[i + 1]);
  }
  return fallback;
}

inline bool FlagOption(int argc, char** argv, const std::string& name) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] == name) return true;
  }
  return false;
}

#endif  // BENCH_BENCH_TRANSFER_H_
