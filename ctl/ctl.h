// rptctl: what a run prints goes through here, and how a run ends. The
// record itself is ctl/ctl_record.h's; parsing a command line and running
// its verb is ctl/ctl_run.h's.
#ifndef CTL_CTL_H_
#define CTL_CTL_H_

#include <string>

#include "ctl/ctl_record.h"

// The end of a run, after RunCtl, which puts the ports back (the virtual
// repeater's memory written back) in the folder it ran in: what failed
// there and was not told of yet is said, which makes a run that went
// through a bus failure (3). Returns the exit status.
int FinishCtl(Ctl& ctl, int status);

// What rptctl prints as text goes through these; every byte of a name or a
// setting in it from outside is shown visibly (platform/visible_text.h),
// but for the line ends of a message that goes on over indented lines, and
// every message goes to the error stream broken into lines that fit the
// terminal (platform/text_wrap.h).
void CtlSay(Ctl& ctl, const std::string& text);
//
// "rptctl: " and the message, on the error stream; returns code.
int CtlFail(Ctl& ctl, int code, const std::string& message);
// A note on the error stream unless --quiet.
void CtlNote(Ctl& ctl, const std::string& message);
// "rptctl: warning: " and the message, --quiet or not: a script that keeps
// the notes back must still learn that, say, no history was kept.
void CtlWarn(Ctl& ctl, const std::string& message);
// One line of a verb's answer on the standard output (diff, verify, info).
void CtlPrint(Ctl& ctl, const std::string& line);
// A command to paste into a shell, on the error stream behind indent: a
// line of its own that is never broken, however long.
void CtlSayCommand(Ctl& ctl, const std::string& indent, const std::string& command);

#endif  // CTL_CTL_H_
