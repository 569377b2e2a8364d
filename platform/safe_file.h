// Replacing a whole file so that neither a failed step nor a power cut costs
// the file that was there: the new bytes go to a temporary file in the
// target's directory and reach the disk before the temporary takes the
// target's name; the directory is flushed last, so the new name lasts too.
//
// Archive saves, the virtual repeater's memory file and rptinst all write
// through here; it is the one place that flushes files to disk.
//
// Where the file goes (platform/write_target.h): a link is followed to the
// file it names, which is replaced in its own directory; a new file gets the
// permissions the umask leaves, a replaced one keeps its own and its owner
// and group (a writer that cannot give the file back to its owner leaves
// it as it is), and a read-only file or anything but a regular file is
// refused. Two writers of one name never meet: each temporary is a name of
// its own, created exclusively, and a signal that ends the program
// meanwhile removes it (the exit guard). A write may also be told to take
// a free name only, or to replace one file only, the one a technician
// agreed to write over; any other file found at the name is left alone.
#ifndef PLATFORM_SAFE_FILE_H_
#define PLATFORM_SAFE_FILE_H_

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include <functional>

#include "platform/status.h"
#include "platform/write_target.h"

enum class SafeWriteStep : uint8_t {
  kNone, kTarget, kCreate, kOwner, kMode, kWrite, kSync, kClose, kRename
};

// A file as it stood when looked at, to tell later whether it is still the
// same one: replaced by another save (a new file), or written in place.
struct FileIdentity {
  bool present = false;
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  int64_t modified_ns = 0;
};

// The file at path now, links followed; not present when there is none.
FileIdentity FileIdentityOf(const std::string& path);
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// Faults a test asks for, as the host would give them to an unprivileged
// user or on a full disk; 0 (or null) asks for none.
struct SafeWriteFaults {
  int create_errno = 0;
  int64_t* space_left = nullptr;  // bytes that may still be written, then ENOSPC
  int sync_errno = 0;             // the file's flush fails; the directory's is skipped
  int close_errno = 0;
  int rename_errno = 0;
  int dir_sync_errno = 0;         // the directory's flush fails (never reported)
  // Runs just before the rename: what another program does meanwhile.
  std::function<void()> before_rename{};
};

struct SafeWrite {
  std::string target;
  // Where the bytes go first, in the target's directory. With unique_temp
  // a template whose last "XXXXXX" becomes a name nobody else has;
  // otherwise the name itself, created new, so that a name already taken
  // (even by a link) is refused. When the target is a link, the temporary
  // goes to the directory of the file it names.
  std::string temp;
  bool unique_temp = false;
  // The target is a new name that must not replace anything: no link is
  // followed, the file gets the umask's permissions, and a commit onto a
  // name that is taken fails with EEXIST, keeping the temporary so that
  // another destination can be tried.
  bool no_replace = false;
  // The one file the commit may replace: a file it finds there that is not
  // this one (or a name that was free when looked at and is taken now) fails
  // with EEXIST, keeping the temporary. Null: whatever stands there.
  const FileIdentity* replace_only = nullptr;
  int mode = -1;  // the file's permission bits; -1: as the target says (above)
  SafeWriteFaults faults;

  // Set by the steps: the file replaced (links followed), the first step
  // that failed and why. The status's reason is the text for a message:
  // "read-only", "not a regular file", whose file it is ("owned by tech
  // (group tech), who would lose it") or the host's text for the errno.
  std::string destination;
  SafeWriteStep failed = SafeWriteStep::kNone;
  Status status;
  // The owner and group of the file replaced; with kOwner, of the file that
  // could not be replaced keeping them.
  uid_t owner = static_cast<uid_t>(-1);
  gid_t group = static_cast<gid_t>(-1);
  bool temp_written = false;  // a prepared temporary waits for its commit
};

// Each step returns the write's status (also kept in w.status).

// Creates the temporary, writes bytes, flushes and closes it. On a failure
// the temporary is removed and failed and status tell why.
Status PrepareSafeWrite(SafeWrite& w, std::span<const uint8_t> bytes);
// Renames the prepared temporary over the target, then flushes the
// directory; that last flush is best effort, as the target has already been
// replaced. A failed rename removes the temporary, except a no_replace or
// replace_only one's that found a file it may not replace (above).
Status CommitSafeWrite(SafeWrite& w);
// Renames from to to unless to exists (EEXIST); 0 or the errno.
int RenameNoReplace(const std::string& from, const std::string& to);
// Removes a prepared temporary that is not to be committed.
void AbandonSafeWrite(SafeWrite& w);
// Prepare, then commit.
Status WriteFileSafely(SafeWrite& w, std::span<const uint8_t> bytes);

// Flushes a file's written bytes to the disk itself; false with errno set.
// The other file writers that must outlast a power cut come here too.
bool FlushToDisk(int fd);

// Writes all of data across partial and interrupted writes. False with errno
// set; a write that takes nothing counts as a full disk (ENOSPC). written,
// when given, receives how many bytes went out.
bool WriteAll(int fd, std::span<const uint8_t> data, size_t* written = nullptr);

#endif  // PLATFORM_SAFE_FILE_H_
