// rptctl's command line, with CLI11: the options every command takes, one
// subcommand a verb, and the help CLI11 builds from them.
#ifndef CTL_CTL_COMMAND_LINE_H_
#define CTL_CTL_COMMAND_LINE_H_

#include "ctl/ctl.h"

// The verbs, in the order the help lists them.
inline constexpr const char* kCtlVerbs[] = {"read",   "program", "verify", "restore",
                                            "history", "export", "import", "diff",
                                            "trace",  "info",    "probe"};

// Fills ctl.opt from argv. Returns -1 when the verb is to run, or the exit
// status to end with: 0 after help or the version, 2 after naming what is
// wrong with the command line.
int ParseCtlCommandLine(Ctl& ctl, int argc, const char* const* argv);

#endif  // CTL_CTL_COMMAND_LINE_H_
