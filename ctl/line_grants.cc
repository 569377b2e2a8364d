/*
 * Turns the host's settings and the outcome of the latency request into a LineGrants, and that
 * into labelled text. LineGrantsOf takes the frame form as given; WholeFramesFor is what works it
 * out for a device. The text is picked from tables by the value of GrantState.
 */
#include "ctl/line_grants.h"

#include "serial/serial_port.h"

LineGrants LineGrantsOf(const HostConfig& host, bool whole, const LatencyGrants& g) {
  LineGrants out;
  out.whole = whole;
  out.by_line = host.frames == FrameForm::kByLine;
  // A setting of off wins over a request not made, and both leave priority at 0.
  if (host.latency == LatencyHold::kOff || !g.asked) {
    const GrantState why =
        host.latency == LatencyHold::kOff ? GrantState::kOff : GrantState::kNotAsked;
    out.real_time = why;
    out.wake_up = why;
    return out;
  }
  out.real_time = g.realtime ? GrantState::kGranted : GrantState::kRefused;
  out.priority = g.priority;
  out.wake_up = g.dma_latency ? GrantState::kGranted : GrantState::kRefused;
  return out;
}

LabelledLines LineGrantLines(const LineGrants& grants) {
  // Indexed by GrantState; a granted real time names its priority.
  static constexpr std::string_view kRealTime[] = {
      "off (HOST.INI LATENCY = off)", "not asked for in this run", "priority ",
      "not granted (see LATENCY in man HOST.INI)"};
  // The order must follow GrantState: off, not asked, granted, refused.
  static constexpr std::string_view kWakeUp[] = {
      "off (HOST.INI LATENCY = off)", "not asked for in this run",
      "held at 0 while a line is open", "not held: /dev/cpu_dma_latency is not writable"};
  LabelledLines lines;
  std::string form = grants.whole ? "whole: one write a frame" : "paced: each byte after its echo";
  form += grants.by_line ? " (by the line)" : " (HOST.INI FRAMES)";
  lines.emplace_back("frames", form);
  // The granted entry is only a beginning: with priority 10 it becomes "priority 10 while a line
  // is open".
  std::string real_time(kRealTime[static_cast<size_t>(grants.real_time)]);
  if (grants.real_time == GrantState::kGranted)
    real_time += std::to_string(grants.priority) + " while a line is open";
  lines.emplace_back("real time", real_time);
  lines.emplace_back("wake-up latency", std::string(kWakeUp[static_cast<size_t>(grants.wake_up)]));
  return lines;
}

bool WholeFramesFor(const HostConfig& host, std::string_view device) {
  // A form fixed by HOST.INI wins, and the device is not looked at. Otherwise only a virtual line
  // with an empty model gets paced frames.
  if (host.frames != FrameForm::kByLine) return host.frames == FrameForm::kWhole;
  std::string model;
  return !(IsVirtualLine(device, model) && model.empty());
}
