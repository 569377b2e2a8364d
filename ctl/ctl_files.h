// The files rptctl reads and writes: codeplugs as archive files (.UDT) or in
// the text form (.toml, or "-" for the standard streams), and any output
// written safely, so that an interrupted or failed run never leaves a file
// half written.
//
// A file name may be a DOS path with a drive letter ("C:\ARCHIVE\SHOP.UDT"):
// it means what it means to rptprog, through HOST.INI's drives.
#ifndef CTL_CTL_FILES_H_
#define CTL_CTL_FILES_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ctl/codeplug_overlay.h"
#include "files/archive_record.h"
#include "platform/files.h"
#include "platform/host_config.h"

enum class CodeplugFileKind : uint8_t { kArchive, kText, kStandardStream, kUnknown };

struct ServeLink;

// Where a run's files are: this computer's, through HOST.INI's drives. A run
// served to a far rptctl has its link too (ctl/ctl_serve.h): a file its
// command line names ("-" too) is then the near side's, read and written
// over the connection and never kept here, and the listing warning is the
// near side's; any other file, such as its own history, is this computer's.
struct FileRoute {
  FileRoute(const HostConfig& h, ServeLink* l = nullptr) : host(h), link(l) {}  // NOLINT
  const HostConfig& host;
  ServeLink* link;
};

// By the name's ending, ".UDT" and ".toml" in any case; "-" is a stream.
CodeplugFileKind CodeplugFileKindOf(std::string_view name);

// Text and archive files larger than this are refused unread.
constexpr size_t kMaxInputFileSize = 4 * 1024 * 1024;

// The whole of a file (of the standard input for "-"); false with why set.
bool ReadWholeFile(const FileRoute& route, std::string_view name, std::string& out,
                   std::string& why);

// A codeplug from an archive or a text file. False after naming what is
// wrong, one message a line (a text file's problems each with its line).
bool LoadCodeplug(const FileRoute& route, std::string_view name, ArchiveBytes& out,
                  std::vector<std::string>& messages);

// The codeplug a list of files makes, for every verb that reads one. One
// file is read as LoadCodeplug reads it. Several are read as one codeplug,
// each later file laid over those before it (codeplug_overlay.h); each must
// be a text form, and "-" may stand for one of them. False after naming what
// is wrong, a text file's problems each with its file and line.
//
// Names are taken as they are given: a caller that makes each unit's names
// from a pattern does so before it calls this.
bool LoadCodeplugFiles(const FileRoute& route, std::span<const std::string> names,
                       ArchiveBytes& out, std::vector<std::string>& messages);

// The text forms of a list of files, read whole, each named as messages
// name it. False after naming every file that is not a text form or cannot
// be read.
bool ReadTextFiles(const FileRoute& route, std::span<const std::string> names,
                   std::vector<TextFile>& out, std::vector<std::string>& messages);

// A list of files as messages name it: "base.toml + site.toml"; one file
// by its name as given.
std::string FilesName(std::span<const std::string> names);

// Whether an output of that name can be written at all, asked before any
// work is done for it: its folder exists and may be written in, and the name
// is no folder. False with why set.
bool OutputWritable(const FileRoute& route, std::string_view name, std::string& why);

// Writes data to the file through platform's one safe write: a temporary
// file beside it, flushed and renamed over the target. False with why set;
// the old file, if any, is left as it was.
bool WriteOutputFile(FileSystem& fs, const FileRoute& route, std::string_view name,
                     std::span<const uint8_t> data, std::string& why);

// rptprog's file list shows only names of 1 to 8 capitals and digits with
// .UDT, and only in its data directory (as INSTALL.DTA holds it). For an
// archive just written under name: the warning that says so when the list
// will not show it, once whatever the reasons; empty when it will.
std::string ArchiveListingWarning(const FileRoute& route, const std::string& data_directory,
                                  std::string_view name);

// The bytes a codeplug file of that kind holds: the archive record, or the
// text form.
std::vector<uint8_t> CodeplugFileBytes(const ArchiveBytes& a, CodeplugFileKind kind);

#endif  // CTL_CTL_FILES_H_
