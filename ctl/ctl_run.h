// rptctl's run: parses argv and runs its verb, here, on each unit of the
// fleet form, through a far rptctl (--remote) or as that far side (--serve).
#ifndef CTL_CTL_RUN_H_
#define CTL_CTL_RUN_H_

#include "ctl/ctl.h"

// Parses argv and runs the verb; returns the exit status.
int RunCtl(Ctl& ctl, int argc, const char* const* argv);

#endif  // CTL_CTL_RUN_H_
