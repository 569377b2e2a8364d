// An archive file: the codeplug image byte for byte and the system
// description, 4304 bytes with no header, so files written long ago read
// back unchanged. The record is what GET and SAVE pass through; reading and
// writing it report an I/O code and draw nothing.
#ifndef FILES_ARCHIVE_RECORD_H_
#define FILES_ARCHIVE_RECORD_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "codeplug/codeplug_image.h"
#include "platform/host.h"
#include "platform/safe_file.h"

constexpr size_t kArchiveRecordSize = 4304;
constexpr size_t kArchiveImageOffset = 0;
constexpr size_t kArchiveDescriptionLengthOffset = 4224;
constexpr size_t kArchiveDescriptionOffset = 4225;
constexpr size_t kMaxDescription = 79;
static_assert(kArchiveImageOffset + kImageSize == kArchiveDescriptionLengthOffset);
static_assert(kArchiveDescriptionLengthOffset + 1 == kArchiveDescriptionOffset);
static_assert(kArchiveDescriptionOffset + kMaxDescription == kArchiveRecordSize);

using ArchiveBytes = std::array<uint8_t, kArchiveRecordSize>;

struct ArchiveRecord {
  ArchiveImage image;
  std::string description;  // the SystemDescription, at most 79 characters
  // The field's 79 bytes as last read or entered. Those past the length are
  // not significant, but go back into the file as they stand, as the record
  // has always been written.
  std::array<uint8_t, kMaxDescription> description_field{};
};

// Makes text (cut to 79 characters) the description, in the field too.
void SetSystemDescription(ArchiveRecord& rec, std::string_view text);

// The file's bytes: the image, the length (at most 79), the description's
// characters and, past them, the field's bytes as they stand.
void EncodeArchiveRecord(const ArchiveRecord& rec, ArchiveBytes& out);
// The record from a file's bytes. A length byte above 79 counts as 79.
void DecodeArchiveRecord(const ArchiveBytes& in, ArchiveRecord& rec);

// Fills rec from the file at path: bind, open (for reading and writing),
// read one record, close. A file shorter than 4304 bytes is "Disk read
// error"; bytes past the first record are ignored. rec changes only when a
// whole record was read. Returns the IoResultCode of the first step that
// failed, 0 when none did; the file layer's result is left clear.
int16_t LoadArchiveRecord(Host& p, ArchiveRecord& rec, std::string_view path);

// Writes rec as the file's only record through the safe file write, with the
// temporary file beside it named as TemporaryPathOf says. A target that
// exists but could not be opened for writing is refused, as creating over it
// would be on DOS. A failure leaves the old file as it was and no temporary
// file. Returns the IoResultCode, 0 when the file was written.
int16_t StoreArchiveRecord(Host& p, const ArchiveRecord& rec, std::string_view path);

// The same for SAVE, which never replaces a file nobody agreed to lose:
// without agreed only a free name is taken; with it only that file (as it
// stood when the technician was asked) is replaced. A file the save may not
// replace gives kIoFileExists and is left as it was: the question is to be
// asked, about the file that stands there now.
int16_t SaveArchiveRecord(Host& p, const ArchiveRecord& rec, std::string_view path,
                          const FileIdentity* agreed);

// The temporary file a save writes first: the name with the extension $$$.
std::string TemporaryPathOf(std::string_view path);
#endif  // FILES_ARCHIVE_RECORD_H_
