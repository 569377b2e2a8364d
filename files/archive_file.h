// Archive files: the codeplug with a system description, saved and loaded.
#ifndef FILES_ARCHIVE_FILE_H_
#define FILES_ARCHIVE_FILE_H_

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "codeplug/codeplug_image.h"
#include "shell/shell.h"

struct ArchiveRecord {
  ArchiveImage image;
  std::string description;  // the program's SystemDescription
};

// The directory of the archive files, as the installation file names it.
struct DataDirectory {
  std::string text;
  int16_t field_offset = 1;
};

using ArchiveExtension = std::array<char, 3>;
constexpr ArchiveExtension kArchiveExtension = {'U', 'D', 'T'};

bool GetArchiveFile(Shell& sh, ArchiveRecord& rec, const DataDirectory& dir, ArchiveExtension ext);
void EnterSystemDescription(Shell& sh, ArchiveRecord& rec);
bool SaveArchiveFile(Shell& sh, ArchiveRecord& rec, const DataDirectory& dir, ArchiveExtension ext);
bool RenameArchiveFile(Shell& sh, const DataDirectory& dir, ArchiveExtension ext);
bool DeleteArchiveFile(Shell& sh, const DataDirectory& dir, ArchiveExtension ext);

#endif  // FILES_ARCHIVE_FILE_H_
