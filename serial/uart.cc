/*
 * Turns register reads and writes into calls on the line's backend and entries in the bus trace.
 * Reads of LSR and RBR pull arrived bytes in from the backend, while THR writes and DTR changes go
 * straight out to it. Divisor and framing collect in the registers until a write to LCR puts them
 * into effect, and the first such change opens the line. Trace times count from that opening.
 */
#include "serial/uart.h"

#include <string>


// A divisor of 0 counts as 65536, which also keeps the division defined; adding half the divisor
// rounds to the nearest baud.
uint32_t LineBaud(const LineSettings& s) {
  uint32_t divisor = s.divisor == 0 ? 65536u : s.divisor;
  return (kUartBaseBaud + divisor / 2) / divisor;
}

int LineDataBits(const LineSettings& s) { return 5 + (s.framing & 0x03); }

bool LineTwoStopBits(const LineSettings& s) { return (s.framing & 0x04) != 0; }

char LineParity(const LineSettings& s) {
  if ((s.framing & 0x08) == 0) return 'N';
  static constexpr char kParity[] = {'O', 'E', 'M', 'S'};
  // Bits 4 and 5 pick the letter once bit 3 turns parity on: framing 0x1B gives index 1, 'E'.
  return kParity[(s.framing >> 4) & 0x03];
}

uint32_t CharacterTimeUs(const LineSettings& s) {
  // In half bits, for the one and a half stop bits of a five-bit word.
  uint64_t half_bits = 2u * (1u + static_cast<uint32_t>(LineDataBits(s)));
  if (LineParity(s) != 'N') half_bits += 2;
  half_bits += !LineTwoStopBits(s) ? 2 : (LineDataBits(s) == 5 ? 3 : 4);
  uint64_t divisor = s.divisor == 0 ? 65536u : s.divisor;
  uint64_t denominator = 2u * kUartBaseBaud;
  // 8N1 at divisor 48 (2400 baud) is 20 half bits, so 4166.67 rounds to 4167 us. The product needs
  // 64 bits: at divisor 65536 it would overflow 32.
  return static_cast<uint32_t>((half_bits * divisor * 1000000u + denominator / 2) / denominator);
}

std::string LineFramingText(const LineSettings& s) {
  std::string text = std::to_string(LineDataBits(s));
  text += LineParity(s);
  if (!LineTwoStopBits(s)) {
    text += '1';
  } else {
    text += LineDataBits(s) == 5 ? "1.5" : "2";
  }
  return text;
}

LineSettings UartLineSettings(const Uart& u) {
  // The mask drops the latch and break bits, so they never make two settings differ.
  return LineSettings{static_cast<uint16_t>(u.dlm << 8 | u.dll),
                      static_cast<uint8_t>(u.lcr & kLcrFramingBits)};
}

namespace {

uint64_t TraceTime(const UartBus& ports, const SerialLine& line) {
  return ports.bus_time_us - line.opened_at_us;
}

void Trace(const UartBus& ports, SerialLine& line, std::string_view event) {
  TraceEvent(ports.trace, TraceTime(ports, line), event, ports.notices);
}

// The line takes the settings now in the divisor latch and LCR. The first
// time since it was put back this is OPEN; getting the old settings back is
// CLOSE.
void ApplySettings(const UartBus& ports, SerialLine& line) {
  LineSettings s = UartLineSettings(line.uart);
  uint64_t t = ports.bus_time_us;
  std::string text = "OPEN " + std::to_string(LineBaud(s)) + " " + LineFramingText(s);
  if (!line.open) {
    line.open = true;
    // Saved before active is overwritten, because CLOSE is recognised by comparing with it.
    // opened_at_us is likewise set before the trace call, so OPEN stands at time 0.
    line.before_open = line.active;
    line.opened_at_us = t;
    line.active = s;
    Trace(ports, line, text);
    line.backend->SetLine(s, LineEvent::kOpen, t);
  } else if (s == line.before_open) {
    line.active = s;
    line.open = false;
    Trace(ports, line, "CLOSE");
    FlushTrace(ports.trace);
    line.backend->SetLine(s, LineEvent::kClose, t);
  } else if (!(s == line.active)) {
    // Settings equal to the active ones reach neither the trace nor the backend.
    line.active = s;
    Trace(ports, line, text);
    line.backend->SetLine(s, LineEvent::kChange, t);
  }
}

}  // namespace

void UartReceive(const UartBus& ports, SerialLine& line) {
  Uart& u = line.uart;
  bool queues = line.backend->QueuesReceivedBytes();
  // A queuing backend keeps its bytes until RBR is free, so none is overwritten.
  if (queues && (u.lsr & kLsrDataReady) != 0) return;
  uint8_t byte = 0;
  while (line.backend->TakeByte(ports.bus_time_us, byte)) {
    // Without a queue the loop takes all arrived bytes: with 0x41 then 0x42 waiting, RBR ends at
    // 0x42 with overrun set.
    if ((u.lsr & kLsrDataReady) != 0) u.lsr |= kLsrOverrun;
    u.rbr = byte;
    u.lsr |= kLsrDataReady;
    TraceByte(ports.trace, TraceTime(ports, line), "RX", byte, ports.notices);
    if (queues) break;
  }
}

uint8_t UartRead(const UartBus& ports, SerialLine& line, int offset) {
  Uart& u = line.uart;
  bool latch = (u.lcr & kLcrDivisorLatch) != 0;
  switch (offset) {
    case kUartData: {
      if (latch) return u.dll;
      UartReceive(ports, line);
      // RBR itself keeps its value, so a read with nothing new returns the last byte again.
      u.lsr &= static_cast<uint8_t>(~kLsrDataReady);
      return u.rbr;
    }
    case kUartIer:
      return latch ? u.dlm : u.ier;
    case kUartIir:
      return u.iir;
    case kUartLcr:
      return u.lcr;
    case kUartMcr:
      return u.mcr;
    case kUartLsr: {
      UartReceive(ports, line);
      uint8_t value = u.lsr;
      u.lsr &= static_cast<uint8_t>(~kLsrOverrun);  // error bits clear when read
      return value;
    }
    case kUartMsr: {
      u.msr = line.backend->ModemStatus(ports.bus_time_us);
      bool ring = (u.msr & kMsrRing) != 0;
      if (ring != line.ring_seen) {
        line.ring_seen = ring;
        Trace(ports, line, ring ? "RI 1" : "RI 0");
      }
      // Added after the look, so a loop that polls MSR moves bus time on by itself.
      ports.bus_time_us += kMsrLookUs;
      return u.msr;
    }
    default:
      return u.scratch;
  }
}

void UartTransmitBurst(const UartBus& ports, SerialLine& line, std::span<const uint8_t> bytes) {
  if (bytes.empty()) return;
  line.uart.thr = bytes.back();
  TraceBytes(ports.trace, TraceTime(ports, line), "TX", bytes, ports.notices);
  line.backend->TransmitBurst(bytes, ports.bus_time_us);
}

void UartWrite(const UartBus& ports, SerialLine& line, int offset, uint8_t value) {
  Uart& u = line.uart;
  bool latch = (u.lcr & kLcrDivisorLatch) != 0;
  switch (offset) {
    case kUartData:
      if (latch) {
        u.dll = value;
      } else {
        u.thr = value;
        TraceByte(ports.trace, TraceTime(ports, line), "TX", value, ports.notices);
        line.backend->Transmit(value, ports.bus_time_us);
      }
      break;
    case kUartIer:
      if (latch) {
        u.dlm = value;
      } else {
        u.ier = value & 0x0F;
      }
      break;
    case kUartLcr: {
      uint8_t framing_before = u.lcr & kLcrFramingBits;
      u.lcr = value;
      // New settings take effect when the latch closes, or when the framing
      // changes with the latch left closed.
      bool latch_now = (value & kLcrDivisorLatch) != 0;
      bool closes_latch = latch && !latch_now;
      bool framing_changed = !latch && !latch_now && (value & kLcrFramingBits) != framing_before;
      // Writing 0x83, the divisor bytes, then 0x03 closes the latch and applies divisor and
      // framing together.
      if (closes_latch || (framing_changed && line.open)) {
        ApplySettings(ports, line);
      } else if (framing_changed) {
        // On a line not open the backend is not told; the next OPEN saves this framing in
        // before_open.
        line.active = UartLineSettings(u);
      }
      break;
    }
    case kUartMcr: {
      bool dtr_before = (u.mcr & kMcrDtr) != 0;
      u.mcr = value & kMcrOutputs;
      bool dtr = (u.mcr & kMcrDtr) != 0;
      // Only an edge is passed on; rewriting MCR with DTR unchanged makes no backend call.
      if (dtr != dtr_before) {
        Trace(ports, line, dtr ? "DTR 1" : "DTR 0");
        line.backend->SetDtr(dtr, ports.bus_time_us);
      }
      break;
    }
    case kUartScratch:
      u.scratch = value;
      break;
    default:
      // IIR (FCR on later UARTs), LSR and MSR: nothing to write on an 8250.
      break;
  }
}
