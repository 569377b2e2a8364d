#include "files/archive_record.h"

#include <algorithm>

#include "platform/files.h"
#include "shell/io_check.h"

namespace {

// The extension of the temporary file a save writes first; not a name the
// listing shows or a technician can type.
constexpr std::string_view kTemporaryExtension = "$$$";

// Closes f if it is open and erases it, keeping no result: the clean-up
// after a failed save, whose message is already on the screen.
void Abandon(FileSystem& fs, DosFile& f) {
  if (f.mode != DosFileMode::kClosed) DosClose(fs, f);
  DosErase(fs, f);
  TakeIoResult(fs);
}

}  // namespace

void SetSystemDescription(ArchiveRecord& rec, std::string_view text) {
  text = text.substr(0, kMaxDescription);
  rec.description = std::string(text);
  std::copy(text.begin(), text.end(), rec.description_field.begin());
}

void EncodeArchiveRecord(const ArchiveRecord& rec, ArchiveBytes& out) {
  std::copy(rec.image.bytes.begin(), rec.image.bytes.end(), out.begin() + kArchiveImageOffset);
  const size_t length = std::min(rec.description.size(), kMaxDescription);
  out[kArchiveDescriptionLengthOffset] = static_cast<uint8_t>(length);
  for (size_t i = 0; i < kMaxDescription; ++i) {
    out[kArchiveDescriptionOffset + i] =
        i < length ? static_cast<uint8_t>(rec.description[i]) : rec.description_field[i];
  }
}

void DecodeArchiveRecord(const ArchiveBytes& in, ArchiveRecord& rec) {
  std::copy_n(in.begin() + kArchiveImageOffset, kImageSize, rec.image.bytes.begin());
  const size_t length = std::min<size_t>(in[kArchiveDescriptionLengthOffset], kMaxDescription);
  std::copy_n(in.begin() + kArchiveDescriptionOffset, kMaxDescription, rec.description_field.begin());
  rec.description.assign(rec.description_field.begin(), rec.description_field.begin() + length);
}

bool ReadArchiveRecord(Shell& sh, ArchiveRecord& rec, std::string_view path) {
  Platform& p = *sh.platform;
  FileSystem& fs = p.files;
  DosFile f;
  DosBind(fs, p.host, f, path);
  if (CheckIo(sh, true)) return true;
  DosOpenExisting(fs, f, kArchiveRecordSize);
  if (CheckIo(sh, true)) return true;
  ArchiveBytes bytes{};
  DosReadRecord(fs, f, bytes);
  if (CheckIo(sh, true)) {
    DosClose(fs, f);
    TakeIoResult(fs);
    return true;
  }
  DecodeArchiveRecord(bytes, rec);
  DosClose(fs, f);
  return CheckIo(sh, true);
}

std::string TemporaryPathOf(std::string_view path) {
  const size_t name_start = path.find_last_of("\\/:") + 1;  // npos + 1 is 0
  const size_t dot = path.rfind('.');
  std::string out(path.substr(0, dot != std::string_view::npos && dot >= name_start ? dot : path.size()));
  out += '.';
  out += kTemporaryExtension;
  if (out == path) out.back() = '1';  // never the target itself
  return out;
}

bool WriteArchiveRecord(Shell& sh, const ArchiveRecord& rec, std::string_view path) {
  Platform& p = *sh.platform;
  FileSystem& fs = p.files;
  ArchiveBytes bytes{};
  EncodeArchiveRecord(rec, bytes);

  // Creating over a file the host would not let us write is refused on DOS;
  // a rename over it would not be, so ask first.
  DosFile target;
  DosBind(fs, p.host, target, path);
  if (CheckIo(sh, true)) return true;
  DosOpenExisting(fs, target, kArchiveRecordSize);
  if (fs.result == kIoFileNotFound) {
    TakeIoResult(fs);
  } else if (CheckIo(sh, true)) {
    return true;
  } else {
    DosClose(fs, target);
    if (CheckIo(sh, true)) return true;
  }

  DosFile tmp;
  DosBind(fs, p.host, tmp, TemporaryPathOf(path));
  if (CheckIo(sh, true)) return true;
  DosErase(fs, tmp);  // left over from a save that was cut short, if any
  TakeIoResult(fs);
  DosCreateNew(fs, tmp, kArchiveRecordSize);
  // A file being created cannot be missing: its directory is.
  if (fs.result == kIoFileNotFound) fs.result = kIoPathNotFound;
  if (CheckIo(sh, true)) return true;

  DosWriteRecord(fs, tmp, bytes);
  bool failed = CheckIo(sh, true);
  if (!failed) {
    DosFlush(fs, tmp);
    failed = CheckIo(sh, true);
  }
  if (!failed) {
    DosClose(fs, tmp);
    failed = CheckIo(sh, true);
  }
  if (!failed) {
    DosReplace(fs, p.host, tmp, path);
    failed = CheckIo(sh, true);
  }
  if (failed) Abandon(fs, tmp);
  return failed;
}
