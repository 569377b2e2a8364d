#include "platform/exit_guard.h"

void InstallExitGuard() {}
void ExitGuardAddSerialDevice(int, const termios&) {}
void ExitGuardRemoveSerialDevice(int) {}
