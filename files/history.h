// The history folder: a copy of every codeplug that went to or came from a
// repeater, each in an archive file of its own named by its time and kind,
// and the alignment log. It is a safety net, never a step of a transfer: a
// history that cannot be kept is reported to the caller and nothing else.
//
// Files are never written over. A record goes to a temporary file in the
// folder, is flushed to the disk and then renamed to its name without
// replacing anything; a name that is taken gets the next free "-2", "-3"...
// Every record kept gets its line in the folder's index (history_index.h).
#ifndef FILES_HISTORY_H_
#define FILES_HISTORY_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "files/archive_record.h"
#include "files/history_result.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/host_config.h"

enum class HistoryKind : uint8_t {
  kRead,        // a complete read from the repeater
  kProgrammed,  // what a complete programming sent
  kBefore,      // what the repeater held before it was programmed over
};

struct HistoryEntry;

constexpr std::string_view kAlignLogName = "align.log";
// Past this many records of one kind in one second the folder is taken as
// broken rather than busy.
constexpr int kMaxHistoryClashes = 99;

// "20240131-235959-read.UDT"; the n-th clash of that name (n >= 2) is
// "20240131-235959-read-2.UDT". A record from a repeater at another
// computer carries its host: "20240131-235959-hill3-read.UDT" (a byte
// other than a letter, a digit, "." or "-" as "_"), which no search for
// this computer's newest record takes for one of its own.
std::string HistoryFileName(const DateTime& when, HistoryKind kind, int n,
                            std::string_view host = {});

// Keeps rec (image and description as they stand) as a new archive file of
// that kind in the history folder, making the folder when it is missing (its
// parent must exist), and adds its line to the index: entry, with the time,
// the record's checksum, mode count and file name filled in. The name
// carries entry's host when it has one. The file
// layer's result is left as the caller had it.
HistoryResult KeepHistoryRecord(FileSystem& fs, const HostConfig& host, const DateTime& when,
                                HistoryKind kind, const ArchiveRecord& rec,
                                const HistoryEntry& entry);

// The newest record of that kind in the history folder by the time and
// clash number in its name, as a host path; empty when there is none (or
// HISTORY = off).
std::string NewestHistoryRecord(FileSystem& fs, const HostConfig& host, HistoryKind kind);

// Appends one line to align.log in the history folder: the time
// ("2024-01-31 23:59:59") and text, with the line end added. A line end
// inside text is written as a blank, so one call is always one line.
HistoryResult AppendAlignLog(FileSystem& fs, const HostConfig& host, const DateTime& when,
                             std::string_view text);

// The notice line for a failure: "History not kept: " with io_message (the
// IoResultCode's text, as CheckIo would show it) and the file or folder,
// whose start is cut so that the whole fits in max_length characters.
std::string HistoryNotice(const HistoryResult& r, std::string_view io_message,
                          size_t max_length = 79);
// The same for an index line that could not be added to a record kept:
// "History index not updated: ".
std::string HistoryIndexNotice(const HistoryResult& r, std::string_view io_message,
                               size_t max_length = 79);

#endif  // FILES_HISTORY_H_
