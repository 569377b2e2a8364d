// What both ends of the serial bus agree on: where things sit in the
// repeater's memory and what byte 3 of a frame asks for. The bus driver and
// the virtual repeater both take them from here, so the two can never drift.
#ifndef PROTOCOL_BUS_PROTOCOL_H_
#define PROTOCOL_BUS_PROTOCOL_H_

#include <cstddef>
#include <cstdint>

// The repeater's memory, by bus address.
constexpr size_t kBusMemorySize = 65536;
// The codeplug lies here byte for byte, 132 blocks of 32 bytes; its block
// count N is byte 3.
constexpr uint16_t kCodeplugBusAddress = 0x2000;
constexpr size_t kCodeplugBusBytes = size_t{132} * 32;
constexpr uint16_t kBlockCountBusAddress = kCodeplugBusAddress + 3;
// The controller's version, major and minor.
constexpr uint16_t kVersionMajorBusAddress = 0x8002;
constexpr uint16_t kVersionMinorBusAddress = 0x8003;

// Byte 3 of a frame. A set top bit asks for a reply.
constexpr uint8_t kReadOpcode = 0x87;
constexpr uint8_t kWriteOpcode = 0x07;
constexpr uint8_t kControlOpcode = 0x08;
constexpr uint8_t kAlignmentOpcode = 0x5A;
constexpr uint8_t kOpcodeReplyBit = 0x80;
// Byte 3 of the reply to a read.
constexpr uint8_t kReadReplyCode = 0x07;

#endif  // PROTOCOL_BUS_PROTOCOL_H_
