// The verbs of rptctl, each run on the program's record once the command
// line is parsed and the folder's HOST.INI read; each returns the exit
// status.
#ifndef CTL_CTL_VERBS_H_
#define CTL_CTL_VERBS_H_

#include <span>
#include <string>

#include "ctl/ctl.h"
#include "ctl/ctl_files.h"
#include "files/archive_record.h"

// The files a verb's command line names, as ctl/ctl_files.h takes them:
// this computer's, or the near side's for a run served over a link.
inline FileRoute CommandLineFiles(const Ctl& ctl) { return {ctl.host, ctl.io.link}; }

// Reads the codeplug that a list of files makes (one file, or a base and
// the files laid over it) for a verb; each thing wrong is reported as a
// usage failure.
bool LoadForVerb(Ctl& ctl, std::span<const std::string> names, ArchiveBytes& out);

// What read checks before it touches the line: the output's name and the
// description. -1 when it may go on, else the exit status after saying why.
int CheckReadOutput(Ctl& ctl, const std::string& output);

int VerbExport(Ctl& ctl);
int VerbImport(Ctl& ctl);
int VerbDiff(Ctl& ctl);
int VerbTrace(Ctl& ctl);
int VerbInfo(Ctl& ctl);
int VerbRead(Ctl& ctl);
int VerbProgram(Ctl& ctl);
int VerbRestore(Ctl& ctl);
int VerbHistory(Ctl& ctl);
int VerbVerify(Ctl& ctl);
int VerbProbe(Ctl& ctl);

#endif  // CTL_CTL_VERBS_H_
