#include "ctl/line_grants.h"

#include "serial/serial_port.h"

LabelledLines LineGrantLines(const HostConfig& host, bool whole, const LatencyGrants& g) {
  LabelledLines lines;
  std::string form = whole ? "whole: one write a frame" : "paced: each byte after its echo";
  form += host.frames == FrameForm::kByLine ? " (by the line)" : " (HOST.INI FRAMES)";
  lines.emplace_back("frames", form);
  if (host.latency == LatencyHold::kOff) {
    lines.emplace_back("real time", "off (HOST.INI LATENCY = off)");
    lines.emplace_back("wake-up latency", "off (HOST.INI LATENCY = off)");
    return lines;
  }
  if (!g.asked) {
    lines.emplace_back("real time", "not asked for in this run");
    lines.emplace_back("wake-up latency", "not asked for in this run");
    return lines;
  }
  lines.emplace_back("real time", g.realtime ? "priority " + std::to_string(g.priority) +
                                                   " while a line is open"
                                             : "not granted (see LATENCY in man HOST.INI)");
  lines.emplace_back("wake-up latency", g.dma_latency
                                            ? "held at 0 while a line is open"
                                            : "not held: /dev/cpu_dma_latency is not writable");
  return lines;
}

bool WholeFramesFor(const HostConfig& host, std::string_view device) {
  if (host.frames != FrameForm::kByLine) return host.frames == FrameForm::kWhole;
  std::string model;
  return !(IsVirtualLine(device, model) && model.empty());
}
