/*
 * Both functions work on one FullScreenRun that the caller keeps alive, since the start leaves
 * platform holding raw pointers to the clock and the terminal inside it.
 */
#include "shell/full_screen.h"

#include <clocale>
#include <string>
#include <vector>

#include "platform/exit_guard.h"
#include "platform/host_config.h"
#include "serial/serial_port.h"

void StartFullScreen(FullScreenRun& run, std::string_view program, PlugInVirtualLine plug) {
  std::setlocale(LC_ALL, "");
  ExitGuardAskOnInterrupt();  // Ctrl+C asks before anything is lost
  run.program = program;
  run.terminal.emplace();
  InstallExitGuard();
  Platform& platform = run.platform;
  platform.clock = &run.clock;
  platform.realtime.wanted = true;
  platform.serial.program = std::string(program);
  platform.terminal = &*run.terminal;
  plug(platform);
  LoadHostConfig(platform.host, "HOST.INI", platform.serial.virtual_keys);
}

int EndFullScreen(FullScreenRun& run) {
  Platform& platform = run.platform;
  // Needs platform.terminal, so it comes before that pointer is cleared.
  Present(platform);
  CloseSerialPorts(platform);
  // Collected after the ports close, so that warnings from the closing are included.
  const std::vector<std::string> lost = TakeSerialWarnings(platform);
  platform.terminal = nullptr;
  run.terminal.reset();
  return ReportWarningsAtExit(run.program, lost);
}
