// DOS-like file operations on the host's files.
#ifndef PLATFORM_FILES_H_
#define PLATFORM_FILES_H_

struct FileSystem {};

#endif  // PLATFORM_FILES_H_
