// Help screens from the help file "ZN4HELP.DTA".
#ifndef SHELL_HELP_H_
#define SHELL_HELP_H_

#include <cstdint>

#include "shell/shell.h"

void ShowHelp(Shell& sh, int16_t group, int16_t topic);

#endif  // SHELL_HELP_H_
