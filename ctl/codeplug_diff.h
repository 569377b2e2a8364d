// Two codeplugs compared field by field, each difference named as the pages
// name it: "Global: Repeater Frequency Range: VHF -> UHF", "Mode 3 name:
// "MODE   3" -> "SITE A"". Bytes no page shows are compared too and named by
// their block and offset, so that no difference goes unsaid; the checksum
// is named only when one side's does not match its contents, since it
// follows from everything else.
//
// Modes are compared field by field only where both sides have them: a mode
// that one side's count leaves out is one line ("Mode 4 removed: "SHOP 12"",
// "Mode 6 added: "SITE B""), and records past both counts, which never go to
// a repeater, are at most one line that says which blocks differ.
//
// This describes; whether a repeater holds a codeplug is decided by the
// byte comparison of the core (FirstDifferingBlock).
#ifndef CTL_CODEPLUG_DIFF_H_
#define CTL_CODEPLUG_DIFF_H_

#include <cstdint>
#include <string>
#include <vector>

#include "files/archive_record.h"

struct DiffScope {
  bool description = true;  // the archive's description
  bool past_counts = true;  // the records past both mode counts
};

// What the repeater holds of an archive: no description, nothing past the
// counts.
inline constexpr DiffScope kRepeaterScope{false, false};

enum class DiffKind : uint8_t {
  kChanged,       // place: from -> to
  kRemoved,       // a mode only a has: from is its name
  kAdded,         // a mode only b has: to is its name
  kUnprogrammed,  // records past both counts: from says which blocks differ
};

struct DiffLine {
  DiffKind kind = DiffKind::kChanged;
  std::string place;  // "Global: Cloakwire", "Mode 3 name", "Mode 2: bytes 16-17", "Mode 4"
  std::string from;   // a's side as the page shows it
  std::string to;     // b's side
};

// One line a difference, from a to b, in the order of the text form.
std::vector<DiffLine> DiffCodeplugs(const ArchiveBytes& a, const ArchiveBytes& b,
                                    const DiffScope& scope = {});

// "Mode 3 name: "MODE   3" -> "SITE A"", "Mode 4 removed: "SHOP 12"".
std::string DiffLineText(const DiffLine& d);
std::vector<std::string> DiffLineTexts(const std::vector<DiffLine>& lines);

#endif  // CTL_CODEPLUG_DIFF_H_
