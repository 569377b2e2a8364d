// The codeplug's fields as rptctl names them in its text form and its diff,
// read off the parameter pages' own tables: every value a page shows, with
// the page's label and choice texts, and where it lives in the archive. What
// no page shows (the checksum, reserved bytes, a value outside its field's
// list) is a hidden byte, kept and compared as it stands.
//
// Everything here works on an archive file's 4304 bytes as they stand, so a
// length byte or a count that the programs would correct is still seen.
#ifndef CTL_CODEPLUG_FIELDS_H_
#define CTL_CODEPLUG_FIELDS_H_

#include <bitset>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "codeplug/codeplug_image.h"
#include "codeplug/parameter_pages.h"
#include "files/archive_record.h"

// Where a field's block is: block 0, mode record 1's mode-wide bytes, or the
// record of the mode being written.
enum class FieldTable : uint8_t { kGlobal, kModeWide, kMode };

enum class FieldValueKind : uint8_t { kChoice, kPttOrder, kTime, kModeCount, kName };

struct TextField {
  FieldTable table;
  FieldValueKind kind;
  std::string key;    // the text form's key, made from the label
  std::string label;  // the page's label, trimmed
  int byte;           // first byte in its block
  int width;          // 8 for the name, 1 for everything else
  int divisor;        // the stored byte is value x divisor
  const FieldDef* def;
};

// Every field, Global and Secure Option pages first, then ModeWide, then
// SuperMode, each in page order.
const std::vector<TextField>& TextFields();

// The description area: the length byte at 4224 and 79 characters.
constexpr size_t kDescriptionAreaSize = 1 + kMaxDescription;
constexpr std::string_view kDefaultDescription = "REPEATER";
// Blocks 129 to 131 hold no mode; nothing moves them to the repeater.
constexpr int kFirstUnusedBlock = kMaxModes + 1;

// Printable ASCII: what a name or description may hold in the text form.
bool IsTextCharacter(uint8_t c);

CodeplugImage ImageOf(const ArchiveBytes& a);
int BlockOf(const TextField& f, int mode);
uint8_t ArchiveByte(const ArchiveBytes& a, int block, int byte);

// The field's value as the page would show it, or nullopt when the byte is
// outside the field's list (or the name holds a byte that is not printable).
std::optional<int> FieldValue(const ArchiveBytes& a, const TextField& f, int block);
// The choice's on-screen text without its padding; the PTT order as its
// three priorities joined by ", ".
std::string ChoiceText(const TextField& f, int value);
// The value as the page shows it, blanks collapsed: "2.50 s", "Int Duplex",
// "007"; the name as its 8 characters without trailing blanks.
std::string DisplayText(const ArchiveBytes& a, const TextField& f, int block);
// The mode name's characters without trailing blanks.
std::string NameText(const ArchiveBytes& a, int block);

// The bytes of a block that its fields show for this archive: the rest are
// hidden bytes.
std::bitset<kBlockSize> ShownBytes(const ArchiveBytes& a, int block);
// What a hidden byte is taken to be when the text form leaves it out: the
// checksum as computed, the mode-wide bytes of records 2 to N as record 1
// holds them, the default codeplug's byte otherwise.
uint8_t HiddenDefault(const ArchiveBytes& a, int block, int byte);

// The description as text, or nullopt when its length byte exceeds 79 or a
// character is not printable.
std::optional<std::string> DescriptionText(const ArchiveBytes& a);
// How many bytes of the description area the description shows: the length
// byte and its characters (0 when it cannot be shown).
size_t ShownDescriptionBytes(const ArchiveBytes& a);
// The description area's bytes for a description: zero past its characters.
std::array<uint8_t, kDescriptionAreaSize> DescriptionArea(std::string_view text);

// The default codeplug's bytes, checksum not set.
CodeplugImage DefaultImage();
// An archive of an image and a description, zero elsewhere.
ArchiveBytes ArchiveOf(const CodeplugImage& im, std::string_view description);
// The default archive: the default codeplug and description "REPEATER".
ArchiveBytes DefaultArchive();

// Two upper-case hex digits a byte.
std::string HexBytes(const uint8_t* data, size_t n);
// The bytes of pairs of hex digits, either case, appended to out; false
// when s is empty or not such pairs.
bool ParseHexBytes(std::string_view s, std::vector<uint8_t>& out);

#endif  // CTL_CODEPLUG_FIELDS_H_
