#include "platform/exit_guard.h"

void InstallExitGuard() {}
