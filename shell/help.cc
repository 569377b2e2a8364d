#include "shell/help.h"

void ShowHelp(Shell&, int16_t, int16_t) {}
