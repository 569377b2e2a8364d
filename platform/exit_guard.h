// Restores the host on every way out of a program.
#ifndef PLATFORM_EXIT_GUARD_H_
#define PLATFORM_EXIT_GUARD_H_

void InstallExitGuard();

#endif  // PLATFORM_EXIT_GUARD_H_
