// Replacing a whole file so that neither a failed step nor a power cut costs
// the file that was there: the new bytes go to a temporary file in the
// target's directory and reach the disk before the temporary takes the
// target's name; the directory is flushed last, so the new name lasts too.
//
// Archive saves, the virtual repeater's memory file and rptinst all write
// through here; it is the one place that flushes files to disk.
#ifndef PLATFORM_SAFE_FILE_H_
#define PLATFORM_SAFE_FILE_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

enum class SafeWriteStep : uint8_t { kNone, kCreate, kMode, kWrite, kSync, kClose, kRename };

// Faults a test asks for, as the host would give them to an unprivileged
// user or on a full disk; 0 (or null) asks for none.
struct SafeWriteFaults {
  int create_errno = 0;
  int64_t* space_left = nullptr;  // bytes that may still be written, then ENOSPC
  int sync_errno = 0;             // the file's flush fails; the directory's is skipped
  int close_errno = 0;
  int rename_errno = 0;
  int dir_sync_errno = 0;         // the directory's flush fails (never reported)
};

struct SafeWrite {
  std::string target;
  // Where the bytes go first. With unique_temp a template whose trailing
  // "XXXXXX" becomes a name nobody else has; otherwise the name itself,
  // created new, so that a name already taken (even by a link) is refused.
  std::string temp;
  bool unique_temp = false;
  int mode = -1;  // the temporary's permission bits; -1 keeps them as created
  SafeWriteFaults faults;

  // Set by the steps: the first that failed, and its errno.
  SafeWriteStep failed = SafeWriteStep::kNone;
  int error = 0;
  bool temp_written = false;  // a prepared temporary waits for its commit
};

// Creates the temporary, writes bytes, flushes and closes it. On a failure
// the temporary is removed and failed and error tell why.
bool PrepareSafeWrite(SafeWrite& w, std::span<const uint8_t> bytes);
// Renames the prepared temporary over the target, then flushes the
// directory; that last flush is best effort, as the target has already been
// replaced. A failed rename removes the temporary.
bool CommitSafeWrite(SafeWrite& w);
// Removes a prepared temporary that is not to be committed.
void AbandonSafeWrite(SafeWrite& w);
// Prepare, then commit.
bool WriteFileSafely(SafeWrite& w, std::span<const uint8_t> bytes);

// Flushes a file's written bytes to the disk itself; false with errno set.
// The other file writers that must outlast a power cut come here too.
bool FlushToDisk(int fd);

// Writes all of data across partial and interrupted writes. False with errno
// set; a write that takes nothing counts as a full disk (ENOSPC). written,
// when given, receives how many bytes went out.
bool WriteAll(int fd, std::span<const uint8_t> data, size_t* written = nullptr);

#endif  // PLATFORM_SAFE_FILE_H_
