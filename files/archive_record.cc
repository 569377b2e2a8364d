/*
 * Packs an archive record into its fixed-size bytes and back, and moves those bytes to and from a
 * file. The file layer holds the result of an operation until it is taken, so each step is
 * followed by Failed, and the first failure is what the caller gets. Both ways of storing go
 * through WriteRecord and differ only in the overwrite rule they pass.
 */
#include "files/archive_record.h"

#include <algorithm>

#include "platform/files.h"
#include "platform/dos_safe_write.h"

namespace {

// The extension of the temporary file a save writes first; not a name the
// listing shows or a technician can type.
constexpr std::string_view kTemporaryExtension = "$$$";

// The first failure, taken from the file layer.
bool Failed(FileSystem& fs, int16_t& code) {
  code = TakeIoResult(fs);
  return code != kIoOk;
}

}  // namespace

// Longer text is cut at kMaxDescription. Shorter text overwrites only the start of the field, and
// the bytes behind it stay as they were.
void SetSystemDescription(ArchiveRecord& rec, std::string_view text) {
  text = text.substr(0, kMaxDescription);
  rec.description = std::string(text);
  std::copy(text.begin(), text.end(), rec.description_field.begin());
}

void EncodeArchiveRecord(const ArchiveRecord& rec, ArchiveBytes& out) {
  std::copy(rec.image.bytes.begin(), rec.image.bytes.end(), out.begin() + kArchiveImageOffset);
  const size_t length = std::min(rec.description.size(), kMaxDescription);
  out[kArchiveDescriptionLengthOffset] = static_cast<uint8_t>(length);
  // Past the text the field's own bytes are written: with a length of 3, bytes 0 to 2 come from
  // the description and the rest from description_field. A record loaded and stored again thus
  // keeps them.
  for (size_t i = 0; i < kMaxDescription; ++i) {
    out[kArchiveDescriptionOffset + i] =
        i < length ? static_cast<uint8_t>(rec.description[i]) : rec.description_field[i];
  }
}

void DecodeArchiveRecord(const ArchiveBytes& in, ArchiveRecord& rec) {
  std::copy_n(in.begin() + kArchiveImageOffset, kImageSize, rec.image.bytes.begin());
  // The length byte comes from the file and may exceed the field, so it is limited before it
  // bounds the copy.
  const size_t length = std::min<size_t>(in[kArchiveDescriptionLengthOffset], kMaxDescription);
  std::copy_n(in.begin() + kArchiveDescriptionOffset, kMaxDescription, rec.description_field.begin());
  rec.description.assign(rec.description_field.begin(), rec.description_field.begin() + length);
}

int16_t LoadArchiveRecord(Host& p, ArchiveRecord& rec, std::string_view path) {
  FileSystem& fs = p.files;
  int16_t code = kIoOk;
  DosFile f;
  DosBind(fs, p.host, f, path);
  if (Failed(fs, code)) return code;
  DosOpenExisting(fs, f, kArchiveRecordSize);
  if (Failed(fs, code)) return code;
  ArchiveBytes bytes{};
  DosReadRecord(fs, f, bytes);
  if (Failed(fs, code)) {
    DosClose(fs, f);
    // Takes the close's result and drops it, so that it does not linger in fs; the read's failure
    // is the one returned, and rec is unchanged.
    TakeIoResult(fs);
    return code;
  }
  DecodeArchiveRecord(bytes, rec);
  DosClose(fs, f);
  Failed(fs, code);
  return code;
}

std::string TemporaryPathOf(std::string_view path) {
  const size_t name_start = path.find_last_of("\\/:") + 1;  // npos + 1 is 0
  // A dot counts only inside the name: "C:\A.B\FILE" keeps its directory and becomes
  // "C:\A.B\FILE.$$$".
  const size_t dot = path.rfind('.');
  std::string out(path.substr(0, dot != std::string_view::npos && dot >= name_start ? dot : path.size()));
  out += '.';
  out += kTemporaryExtension;
  if (out == path) out.back() = '1';  // never the target itself
  return out;
}

namespace {

int16_t WriteRecord(Host& p, const ArchiveRecord& rec, std::string_view path, Overwrite rule,
                    const FileIdentity* agreed) {
  FileSystem& fs = p.files;
  int16_t code = kIoOk;
  ArchiveBytes bytes{};
  EncodeArchiveRecord(rec, bytes);

  // Creating over a file the host would not let us write is refused on DOS;
  // a rename over it would not be, so ask first.
  DosFile target;
  DosBind(fs, p.host, target, path);
  if (Failed(fs, code)) return code;
  DosOpenExisting(fs, target, kArchiveRecordSize);
  // Looks at the result without taking it, so that Failed can still take any other code. A missing
  // target is no failure, as there is nothing to overwrite.
  if (fs.result == kIoFileNotFound) {
    TakeIoResult(fs);
  } else if (Failed(fs, code)) {
    return code;
  } else {
    // Closed before the write, so that this check does not hold the target open while it is
    // replaced.
    DosClose(fs, target);
    if (Failed(fs, code)) return code;
  }

  DosWriteFileSafely(fs, p.host, path, TemporaryPathOf(path), bytes, rule, agreed);
  Failed(fs, code);
  return code;
}

}  // namespace

int16_t StoreArchiveRecord(Host& p, const ArchiveRecord& rec, std::string_view path) {
  return WriteRecord(p, rec, path, Overwrite::kAny, nullptr);
}

int16_t SaveArchiveRecord(Host& p, const ArchiveRecord& rec, std::string_view path,
                          const FileIdentity* agreed) {
  // Without an agreed identity the rule is kNone; with one it is kAgreed, and the identity goes
  // along.
  return WriteRecord(p, rec, path, agreed != nullptr ? Overwrite::kAgreed : Overwrite::kNone,
                     agreed);
}
