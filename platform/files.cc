/*
 * Carries out DOS-style file calls with host system calls. The opening calls all go through Open,
 * which checks the binding, the name and the faults before it touches the host, then sets the mode
 * that later calls test. Records are read straight from the descriptor, while text passes through
 * a read-ahead buffer in the DosFile, one byte at a time. Failures end in KeepIoFailure, where the
 * first one stays until TakeIoResult clears it, so a function may report several and the earliest
 * wins.
 */
#include "platform/files.h"

#include "platform/regular_file.h"
#include "platform/safe_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

namespace {

struct ErrnoCode {
  int err;
  int16_t code;
};

// An errno without a row becomes kIoUnknown. EEXIST gives code 5, so code 80 never comes from this
// table.
constexpr ErrnoCode kErrnoCodes[] = {
    {ENOENT, kIoFileNotFound},      {ENOTDIR, kIoPathNotFound},
    {ENAMETOOLONG, kIoPathNotFound}, {EMFILE, kIoTooManyOpenFiles},
    {ENFILE, kIoTooManyOpenFiles},   {EACCES, kIoAccessDenied},
    {EPERM, kIoAccessDenied},        {EEXIST, kIoAccessDenied},
    {EROFS, kIoAccessDenied},        {ETXTBSY, kIoAccessDenied},
    {EISDIR, kIoAccessDenied},
    {EBADF, kIoInvalidHandle},       {EXDEV, kIoNotSameDevice},
    {ENOSPC, kIoDiskWrite},          {EDQUOT, kIoDiskWrite},
};

constexpr size_t kTextChunk = 4096;

void Fail(FileSystem& fs, int16_t code) { KeepIoFailure(fs, code); }

void FailErrno(FileSystem& fs, int err) { Fail(fs, IoCodeForErrno(err)); }

// Leaves bound, name and host_path alone, so a closed file can be opened again without a new
// DosBind.
void ResetFile(DosFile& f) {
  f.fd = -1;
  f.mode = DosFileMode::kClosed;
  f.writable = false;
  f.record_size = 0;
  f.buffer.clear();
  f.buffer_pos = 0;
  f.text_taken = 0;
  f.at_end = false;
}

// Shared by the three opens; true when f is open.
bool Open(FileSystem& fs, DosFile& f, int flags, DosFileMode mode, size_t record_size) {
  if (!f.bound) {
    Fail(fs, kIoFileNotAssigned);
    return false;
  }
  // Tested first because DosClose on a closed file records code 103.
  if (f.mode != DosFileMode::kClosed) DosClose(fs, f);
  if (!HostNameUsable(f.host_path)) {
    Fail(fs, kIoPathNotFound);
    return false;
  }
  // The access mode is a field to be masked out, not a set of bits: O_RDONLY is 0 on Linux and
  // cannot be tested with a plain AND.
  bool writes = (flags & O_ACCMODE) != O_RDONLY;
  int fault = writes ? fs.faults.open_write_errno : fs.faults.open_read_errno;
  // Faults act before the host is asked, so a refused creation leaves no file and a refused
  // truncation keeps the old content.
  if (fault != 0) {
    FailErrno(fs, fault);
    return false;
  }
  // A directory, FIFO or device is no file to DOS, and is never waited for.
  RegularFile opened = OpenRegularFile(f.host_path, flags);
  if (opened.not_regular != 0) {
    Fail(fs, kIoAccessDenied);
    return false;
  }
  if (opened.fd < 0) {
    FailErrno(fs, opened.status.sys_errno());
    return false;
  }
  const int fd = opened.fd;
  ++fs.counters.opens;
  // Drops read-ahead and end marks of an earlier use, which would otherwise be served as this
  // file's text.
  ResetFile(f);
  f.fd = fd;
  f.mode = mode;
  f.writable = writes;
  f.record_size = record_size;
  return true;
}

// Reads up to n bytes, retrying interrupted and partial reads; -1 on error
// with errno set.
ssize_t ReadFully(FileSystem& fs, int fd, uint8_t* data, size_t n) {
  if (fs.faults.read_errno != 0) {
    errno = fs.faults.read_errno;
    return -1;
  }
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::read(fd, data + got, n - got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    // End of file is no error here: the caller sees a count below n, or 0.
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  fs.counters.bytes_read += got;
  return static_cast<ssize_t>(got);
}

bool FillBuffer(FileSystem& fs, DosFile& f) {
  // The last chunk is cut to the limit: with 1,048,000 bytes taken, 576 remain of 1,048,576, so
  // 576 are asked for. text_taken never passes the limit, so the subtraction cannot wrap.
  size_t want = std::min<uint64_t>(kTextChunk, kMaxTextFile - f.text_taken);
  if (want == 0) {
    f.at_end = true;  // the rest of an outsized text file is not read
    return false;
  }
  f.buffer.resize(want);
  ssize_t got = ReadFully(fs, f.fd, f.buffer.data(), want);
  if (got < 0) {
    FailErrno(fs, errno);
    f.buffer.clear();
    // A read error also ends the text, so later calls return -1 without reading again; the failure
    // itself waits in fs.result.
    f.at_end = true;
    return false;
  }
  f.buffer.resize(static_cast<size_t>(got));
  f.buffer_pos = 0;
  f.text_taken += static_cast<uint64_t>(got);
  if (got == 0) f.at_end = true;
  return got > 0;
}

// The next byte of a text file, or -1 at its end.
int NextByte(FileSystem& fs, DosFile& f) {
  if (f.buffer_pos >= f.buffer.size()) {
    if (f.at_end || !FillBuffer(fs, f)) return -1;
  }
  return f.buffer[f.buffer_pos++];
}

int PeekByte(FileSystem& fs, DosFile& f) {
  int b = NextByte(fs, f);
  // Stepping back works after a refill too: FillBuffer sets the position to 0, NextByte moves it
  // to 1 and this returns it to 0.
  if (b >= 0) --f.buffer_pos;
  return b;
}

}  // namespace

int16_t TakeIoResult(FileSystem& fs) {
  int16_t code = fs.result;
  fs.result = kIoOk;
  return code;
}

void KeepIoFailure(FileSystem& fs, int16_t code) {
  if (fs.result == kIoOk) fs.result = code;
}

bool HostNameUsable(const std::string& host_path) {
  return host_path.find('\0') == std::string::npos;
}

int16_t IoCodeForErrno(int err) {
  if (err == 0) return kIoOk;
  for (const ErrnoCode& e : kErrnoCodes) {
    if (e.err == err) return e.code;
  }
  return kIoUnknown;
}

void DosBind(FileSystem& fs, const HostConfig& host, DosFile& f, std::string_view name) {
  if (f.mode != DosFileMode::kClosed) DosClose(fs, f);
  f.bound = true;
  f.name = std::string(name);
  // The path is fixed here; a later change of current_directory does not move a file already
  // bound.
  f.host_path = HostPathOf(host, name, fs.current_directory);
}

void DosOpenExisting(FileSystem& fs, DosFile& f, size_t record_size) {
  // Asks for write access even if the caller will only read, so a file that may not be written
  // fails to open.
  Open(fs, f, O_RDWR, DosFileMode::kRecords, record_size);
}

void DosCreate(FileSystem& fs, DosFile& f, size_t record_size) {
  Open(fs, f, O_RDWR | O_CREAT | O_TRUNC, DosFileMode::kRecords, record_size);
}

void DosCreateNew(FileSystem& fs, DosFile& f, size_t record_size) {
  // O_EXCL makes the check for a free name and the creation one step, so no other program can take
  // the name in between.
  Open(fs, f, O_RDWR | O_CREAT | O_EXCL, DosFileMode::kRecords, record_size);
}

void DosOpenText(FileSystem& fs, DosFile& f) { Open(fs, f, O_RDONLY, DosFileMode::kText, 0); }

void DosAppendText(FileSystem& fs, DosFile& f) {
  Open(fs, f, O_WRONLY | O_CREAT | O_APPEND, DosFileMode::kText, 0);
}

size_t DosReadRecord(FileSystem& fs, DosFile& f, std::span<uint8_t> out) {
  if (f.mode == DosFileMode::kClosed) {
    Fail(fs, kIoFileNotOpen);
    return 0;
  }
  if (f.mode != DosFileMode::kRecords) {
    Fail(fs, kIoNotOpenForInput);
    return 0;
  }
  ssize_t got = ReadFully(fs, f.fd, out.data(), out.size());
  if (got < 0) {
    FailErrno(fs, errno);
    return 0;
  }
  // Reading at the very end, with 0 bytes, is code 100 as well. A 128-byte record with 50 bytes
  // left returns 50 and code 100.
  if (static_cast<size_t>(got) < out.size()) Fail(fs, kIoDiskRead);
  return static_cast<size_t>(got);
}

namespace {

// Writes every byte, as far as the disk (or its fault) lets it.
void WriteBytes(FileSystem& fs, DosFile& f, std::span<const uint8_t> data) {
  size_t want = data.size();
  bool disk_full = false;
  // With space_left at 10 and 16 bytes to write, 10 are written, space_left drops to 0 and the
  // call ends with code 101.
  if (fs.faults.space_left >= 0 && static_cast<uint64_t>(fs.faults.space_left) < want) {
    want = static_cast<size_t>(fs.faults.space_left);
    disk_full = true;
  }
  size_t done = 0;
  // Reported before the short-write check below, so a specific errno such as EBADF is not hidden
  // behind code 101.
  if (!WriteAll(f.fd, data.first(want), &done)) FailErrno(fs, errno);
  if (fs.faults.space_left >= 0) fs.faults.space_left -= static_cast<int64_t>(done);
  if (disk_full || done < data.size()) Fail(fs, kIoDiskWrite);
}

}  // namespace

void DosWriteRecord(FileSystem& fs, DosFile& f, std::span<const uint8_t> data) {
  if (f.mode == DosFileMode::kClosed) {
    Fail(fs, kIoFileNotOpen);
    return;
  }
  if (f.mode != DosFileMode::kRecords || !f.writable) {
    Fail(fs, kIoNotOpenForOutput);
    return;
  }
  WriteBytes(fs, f, data);
}

void DosWriteText(FileSystem& fs, DosFile& f, std::string_view text) {
  if (f.mode == DosFileMode::kClosed) {
    Fail(fs, kIoFileNotOpen);
    return;
  }
  // A file from DosOpenText has the right mode but is not writable, so it is refused here too.
  if (f.mode != DosFileMode::kText || !f.writable) {
    Fail(fs, kIoNotOpenForOutput);
    return;
  }
  WriteBytes(fs, f, {reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

void DosFlush(FileSystem& fs, DosFile& f) {
  if (f.mode == DosFileMode::kClosed) {
    Fail(fs, kIoFileNotOpen);
    return;
  }
  if (fs.faults.sync_errno != 0) {
    FailErrno(fs, fs.faults.sync_errno);
    return;
  }
  if (!FlushToDisk(f.fd)) FailErrno(fs, errno);
}

bool DosReadLine(FileSystem& fs, DosFile& f, std::string& line) {
  line.clear();
  if (f.mode == DosFileMode::kClosed) {
    Fail(fs, kIoFileNotOpen);
    return false;
  }
  if (f.mode != DosFileMode::kText) {
    Fail(fs, kIoNotOpenForInput);
    return false;
  }
  int b = NextByte(fs, f);
  // Only an end before the first byte returns false. "AB\r\n\nC" gives "AB", an empty line and
  // "C", each with true, then false.
  if (b < 0) return false;
  for (; b >= 0; b = NextByte(fs, f)) {
    if (b == '\n') break;
    // A CR without an LF after it is kept as an ordinary character.
    if (b == '\r' && PeekByte(fs, f) == '\n') {
      NextByte(fs, f);
      break;
    }
    // Bytes past the limit are still consumed: a line of 300 characters keeps 255, and the next
    // call starts after its line end.
    if (line.size() < kMaxTextLine) line += static_cast<char>(b);
  }
  return true;
}

void DosClose(FileSystem& fs, DosFile& f) {
  if (f.mode == DosFileMode::kClosed) {
    Fail(fs, kIoFileNotOpen);
    return;
  }
  int rc = ::close(f.fd);
  // Saved at once, since the clean-up that follows may change errno.
  int err = errno;
  ResetFile(f);
  if (fs.faults.close_errno != 0) {
    FailErrno(fs, fs.faults.close_errno);
  } else if (rc != 0 && err != EINTR) {
    FailErrno(fs, err);
  }
}

namespace {

struct IoMessage {
  int16_t code;
  std::string_view text;
};

constexpr IoMessage kIoMessages[] = {
    {kIoFileNotFound, "File not found"},
    {kIoPathNotFound, "Path not found"},
    {kIoTooManyOpenFiles, "Too many open files"},
    {kIoAccessDenied, "File access denied"},
    {kIoInvalidHandle, "Invalid file handle"},
    {kIoInvalidAccessCode, "Invalid access code"},
    {kIoInvalidDrive, "Invalid drive number"},
    {kIoCannotRemoveCurrentDir, "Cannot remove current directory"},
    {kIoNotSameDevice, "Cannot rename across drives"},
    {kIoFileExists, "File exists"},
    {kIoDiskRead, "Disk read error"},
    {kIoDiskWrite, "Disk write error"},
    {kIoFileNotAssigned, "File not assigned"},
    {kIoFileNotOpen, "File not open"},
    {kIoNotOpenForInput, "File not open for input"},
    {kIoNotOpenForOutput, "File not open for output"},
    {kIoInvalidNumeric, "Invalid numeric format"},
};

constexpr std::string_view kUnknownIoError = "Unknown I/O error";

}  // namespace

std::string_view IoResultMessage(int16_t code) {
  if (code == kIoOk) return {};
  // Codes without a row, kIoUnknown among them, fall through to the general text.
  for (const IoMessage& m : kIoMessages) {
    if (m.code == code) return m.text;
  }
  return kUnknownIoError;
}
