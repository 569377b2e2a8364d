// The lock that makes VIRTUAL.MEMORY one program's at a time. A flock needs
// no more than the right to read a file, so a lock on the memory file itself
// could be held by anyone who may read it, and would stop the technician
// who owns it. The lock is therefore taken on a file beside the memory,
// NAME.lock, whose mode gives read and write to exactly those the memory
// gives write (0644 memory, 0600 lock; 0664, 0660): only those who may change
// the memory can open it, and so hold it. It is made when missing, with the
// memory's owner and group where this user may give them, and removed when
// the lock is let go.
#ifndef REPEATER_MEMORY_LOCK_H_
#define REPEATER_MEMORY_LOCK_H_

#include <sys/types.h>

#include <string>

struct VirtualRepeater;

enum class MemoryLock {
  kTaken,     // ours until UnlockMemoryFile
  kInUse,     // another program holds it: held_by says whom
  kUnlocked,  // no lock can be had here (no file, no right to make one)
};

// The lock file of a memory file: beside the file a link leads to, so that
// every name of one memory has one lock.
std::string MemoryLockPath(const std::string& memory_file);
// The lock file's permission bits for a memory of memory_mode.
mode_t MemoryLockMode(mode_t memory_mode);

// Takes the lock of r's memory file without waiting. held_by becomes "in
// use by rptalign (PID 4242)", or "in use by another program" when the
// system does not say.
MemoryLock LockMemoryFile(VirtualRepeater& r, std::string& held_by);
// Lets it go and removes the lock file.
void UnlockMemoryFile(VirtualRepeater& r);

#endif  // REPEATER_MEMORY_LOCK_H_
