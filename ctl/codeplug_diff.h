// Two codeplugs compared field by field, each difference named as the pages
// name it: "Global: Repeater Frequency Range: VHF -> UHF", "Mode 3 name:
// "MODE   3" -> "SITE A"". Bytes no page shows are compared too and named by
// their block and offset, so that no difference goes unsaid; the checksum
// is named only when one side's does not match its contents, since it
// follows from everything else.
#ifndef CTL_CODEPLUG_DIFF_H_
#define CTL_CODEPLUG_DIFF_H_

#include <string>
#include <vector>

#include "files/archive_record.h"

struct DiffScope {
  bool description = true;      // the archive's description
  int last_block = kLastBlock;  // blocks 0 to this one
};

// What the repeater holds of an archive: blocks 0 to N, N from the archive.
DiffScope RepeaterScope(const ArchiveBytes& a);

// One line a difference, from a to b, in the order of the text form.
std::vector<std::string> DiffCodeplugs(const ArchiveBytes& a, const ArchiveBytes& b,
                                       const DiffScope& scope = {});

#endif  // CTL_CODEPLUG_DIFF_H_
