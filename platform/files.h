// DOS-style file calls on the host's files, because the programs' file
// handling was built around them: bind a name, open or create, read and write
// fixed-size records or text lines, close. Renaming, erasing and listing are
// in platform/dos_directory.h, replacing a whole file safely in
// platform/dos_safe_write.h; both keep their outcome here the same way.
//
// A call's outcome stays in the FileSystem record until taken, and the first
// failure is kept while later calls still run, so a clean-up after a failed
// step never hides why it failed. Names are DOS paths mapped onto host paths
// through HOST.INI's drives; nothing here runs a shell or expands a pattern.
//
// Every open refuses what is not a regular file (a directory, FIFO or
// device) with code 5, and never waits for one to open.
#ifndef PLATFORM_FILES_H_
#define PLATFORM_FILES_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/host_config.h"

// IoResultCode values. 2 to 17 are DOS error codes of the failing call, 100
// to 106 the file layer's own state errors; kIoUnknown stands for every host
// error without a DOS counterpart ("Unknown I/O error").
enum IoCode : int16_t {
  kIoOk = 0,
  kIoFileNotFound = 2,
  kIoPathNotFound = 3,
  kIoTooManyOpenFiles = 4,
  kIoAccessDenied = 5,
  kIoInvalidHandle = 6,
  kIoInvalidAccessCode = 12,
  kIoInvalidDrive = 15,
  kIoCannotRemoveCurrentDir = 16,
  kIoNotSameDevice = 17,
  kIoFileExists = 80,  // a safe write that may not replace the file it found
  kIoDiskRead = 100,
  kIoDiskWrite = 101,
  kIoFileNotAssigned = 102,
  kIoFileNotOpen = 103,
  kIoNotOpenForInput = 104,
  kIoNotOpenForOutput = 105,
  kIoInvalidNumeric = 106,
  kIoUnknown = 255,
};

// The message of an IoResultCode, as every program shows or prints it: the
// table's text, "Unknown I/O error" for any other non-zero code, empty for 0.
std::string_view IoResultMessage(int16_t code);

// A name is cut to this many characters when it is bound for a look.
constexpr size_t kMaxDosName = 79;
// Longest text line kept; the overflow of a longer one is dropped, never
// read as a line of its own.
constexpr size_t kMaxTextLine = 255;
// A text file is read this far at most; what lies beyond counts as past its
// end, so that no file can keep a reader busy for long.
constexpr uint64_t kMaxTextFile = 1 << 20;

// Faults the host would produce for an unprivileged user or a full disk.
// Tests set them because CI runs as root, where permission bits do not stop
// an open for writing: a fault makes the layer refuse the way the host would
// for anyone else. Each errno field, when non-zero, fails every such call
// with that errno.
struct FileFaults {
  int open_write_errno = 0;  // opens that ask for write access (EACCES: a read-only
                             // file), creations and new directories too
  int open_read_errno = 0;   // opens for reading only
  int read_errno = 0;        // reads of records and text
  int64_t space_left = -1;   // bytes that may still be written, then ENOSPC; -1: no limit
  int sync_errno = 0;        // DosFlush, and DosWriteFileSafely's flush (which then
                             // skips the directory's)
  int rename_errno = 0;      // DosRename and the safe writes (DosSafeWrite)
  int erase_errno = 0;       // DosErase
  int close_errno = 0;       // DosClose (the file is closed all the same)
  // Runs in a safe write just before its rename: what another program
  // does meanwhile, so that a race is a test of its own, not of timing.
  std::function<void()> before_replace{};
};

// What the layer has done, for tests.
struct FileCounters {
  int opens = 0;            // files opened
  uint64_t bytes_read = 0;  // bytes read from them
};

struct FileSystem {
  int16_t result = kIoOk;  // the first failure since the last TakeIoResult
  // Why the last safe write refused its file, where the code alone cannot
  // say it (whose file it is); empty otherwise.
  std::string refusal;
  // The host directory that stands for the current directory: bare names and
  // drives without a directory of their own resolve there. Empty: the
  // process's own current directory.
  std::string current_directory;
  FileFaults faults;
  FileCounters counters;
};

enum class DosFileMode : uint8_t { kClosed, kText, kRecords };

// A file variable: bound to a name, then opened, used and closed.
struct DosFile {
  bool bound = false;
  std::string name;       // the DOS name as bound
  std::string host_path;  // where it lives on the host
  int fd = -1;
  DosFileMode mode = DosFileMode::kClosed;
  bool writable = false;
  size_t record_size = 0;
  // Read-ahead of a text file.
  std::vector<uint8_t> buffer;
  size_t buffer_pos = 0;
  uint64_t text_taken = 0;  // bytes read from the file so far
  bool at_end = false;
};

// One ordinary file found by DosListFiles.
struct DirEntry {
  std::string name;
  uint64_t size = 0;
};

// The code of the last failure, cleared; 0 when every call since succeeded.
int16_t TakeIoResult(FileSystem& fs);
// Keeps code as the call's outcome unless an earlier failure is waiting.
void KeepIoFailure(FileSystem& fs, int16_t code);
// The IoResultCode for a host errno.
int16_t IoCodeForErrno(int err);

// The result as the caller left it, taken aside for the life of this and
// put back on the way out: calls the caller did not ask for (keeping a
// history) neither hide nor add a failure of the caller's.
class IoResultAside {
 public:
  explicit IoResultAside(FileSystem& fs) : fs_(fs), code_(TakeIoResult(fs)) {}
  ~IoResultAside() { fs_.result = code_; }
  IoResultAside(const IoResultAside&) = delete;
  IoResultAside& operator=(const IoResultAside&) = delete;

 private:
  FileSystem& fs_;
  int16_t code_;
};
// The host refuses a name with a NUL byte in it at the NUL; a DOS name with
// one (a field read from a file) must not open a shorter name instead.
bool HostNameUsable(const std::string& host_path);

// Binds f to a DOS name; an open f is closed first.
void DosBind(FileSystem& fs, const HostConfig& host, DosFile& f, std::string_view name);
// Opens the existing file for reading and writing, as records of record_size.
void DosOpenExisting(FileSystem& fs, DosFile& f, size_t record_size);
// Opens the file for reading and writing, empty: made new, or an old one cut
// to nothing.
void DosCreate(FileSystem& fs, DosFile& f, size_t record_size);
// Creates a new file for reading and writing; a name that is taken already,
// even by a dangling link, is refused with code 5. For temporary files.
void DosCreateNew(FileSystem& fs, DosFile& f, size_t record_size);
// Opens the existing file for reading as text, lines ended by CR LF or LF.
void DosOpenText(FileSystem& fs, DosFile& f);

// Opens the file for writing text at its end, creating it when it is
// missing: a log that only ever grows.
void DosAppendText(FileSystem& fs, DosFile& f);

// Reads the next record into out (out.size() must be the record size) and
// returns how many bytes came; fewer than a record is code 100, with the
// bytes that came at the front of out and the rest of out as it was.
size_t DosReadRecord(FileSystem& fs, DosFile& f, std::span<uint8_t> out);
// Writes one record (data.size() must be the record size); a short write or
// a full disk is code 101.
void DosWriteRecord(FileSystem& fs, DosFile& f, std::span<const uint8_t> data);
// The next line without its line end, at most kMaxTextLine characters; false
// at the end of the file (or after a failure), with line empty.
bool DosReadLine(FileSystem& fs, DosFile& f, std::string& line);
// Writes text as it stands (line ends included) to a file DosAppendText
// opened; a short write or a full disk is code 101.
void DosWriteText(FileSystem& fs, DosFile& f, std::string_view text);
// Flushes what was written to the disk itself, for a file that must outlast
// a power cut (platform/safe_file.h does the flushing).
void DosFlush(FileSystem& fs, DosFile& f);
void DosClose(FileSystem& fs, DosFile& f);

#endif  // PLATFORM_FILES_H_
