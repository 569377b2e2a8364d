// Replacing a whole file by its DOS name through the one safe file write
// (platform/safe_file.h), with the file layer's faults and its outcome kept
// in the FileSystem record as a DOS code: a save that fails leaves the old
// file and no temporary, and one that may not replace the file it finds
// leaves that file alone.
#ifndef PLATFORM_DOS_SAFE_WRITE_H_
#define PLATFORM_DOS_SAFE_WRITE_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/files.h"
#include "platform/host_config.h"
#include "platform/safe_file.h"

// A safe write of the host path target through a temporary of its own
// named as temp with a part of its own before the extension, carrying the
// layer's faults.
SafeWrite DosSafeWrite(FileSystem& fs, const std::string& target, const std::string& temp);

// What a safe write may do to a file it finds at its name.
enum class Overwrite : uint8_t {
  kAny,     // replace it, whatever it is
  kNone,    // take the name only while it is free
  kAgreed,  // replace only the file the technician agreed to write over
};

// Makes bytes the whole content of the file `name` through a temporary file
// beside it (platform/safe_file.h) named as temp_name with a part of its own
// before the extension ("NAME.Xy12Zq.$$$"), so that no other save's
// temporary is ever touched: a failure leaves the old file as it was and no
// temporary. A file the rule may not replace (with kAgreed, any file but
// `agreed`, the file as it stood when the technician was asked) is left as
// it is, with code 80 and nothing written.
void DosWriteFileSafely(FileSystem& fs, const HostConfig& host, std::string_view name,
                        std::string_view temp_name, std::span<const uint8_t> bytes,
                        Overwrite rule = Overwrite::kAny, const FileIdentity* agreed = nullptr);
// The file a DOS name stands for as it stands now, for kAgreed.
FileIdentity DosFileIdentity(FileSystem& fs, const HostConfig& host, std::string_view name);

#endif  // PLATFORM_DOS_SAFE_WRITE_H_
