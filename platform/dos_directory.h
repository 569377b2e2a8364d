// The DOS-style calls on names and directories rather than on a file's
// bytes: rename and erase a closed file, make a directory, list a
// directory's ordinary files, and tell whether a file could be written back.
// As with every call of platform/files.h, the outcome is kept in the
// FileSystem record, the first failure first.
#ifndef PLATFORM_DOS_DIRECTORY_H_
#define PLATFORM_DOS_DIRECTORY_H_

#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/host_config.h"

// Renames the closed file f to new_name, as DOS does: never over an existing
// file (code 5). f is bound to the new name afterwards.
void DosRename(FileSystem& fs, const HostConfig& host, DosFile& f, std::string_view new_name);
// Erases the closed file f.
void DosErase(FileSystem& fs, DosFile& f);

// Makes the directory name (its parent must exist). One that exists already,
// or any other file by that name, is code 5, as on DOS.
void DosMakeDirectory(FileSystem& fs, const HostConfig& host, std::string_view name);

// The ordinary files (no directories, nothing that is not a regular file) of
// the DOS directory dir, sorted by name. The caller picks the names it wants.
void DosListFiles(FileSystem& fs, const HostConfig& host, std::string_view dir,
                  std::vector<DirEntry>& out);

// Whether the file can be opened for reading and writing (closed again at
// once, no result left): a file the program could not write back is as good
// as missing to it.
bool DosFileExists(FileSystem& fs, const HostConfig& host, std::string_view name);

#endif  // PLATFORM_DOS_DIRECTORY_H_
