/*
 * Answers the archive calls without touching the shell, the record or a file; those that return a
 * bool return true at once.
 */
#include "files/archive_file.h"

bool GetArchiveFile(Shell&, ArchiveRecord&, const DataDirectory&, ArchiveExtension) { return true; }
void EnterSystemDescription(Shell&, ArchiveRecord&) {}
bool SaveArchiveFile(Shell&, ArchiveRecord&, const DataDirectory&, ArchiveExtension) { return true; }
bool RenameArchiveFile(Shell&, const DataDirectory&, ArchiveExtension) { return true; }
bool DeleteArchiveFile(Shell&, const DataDirectory&, ArchiveExtension) { return true; }
