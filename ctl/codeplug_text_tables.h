// The text form as toml++ tables, for the parts of rptctl that read several
// text files as one codeplug or compare a codeplug with them. Only ctl/'s
// own sources include this header: toml++ is built here header-only and
// without exceptions, and nothing outside needs to know it.
#ifndef CTL_CODEPLUG_TEXT_TABLES_H_
#define CTL_CODEPLUG_TEXT_TABLES_H_

#include <toml++/toml.h>

#include <span>
#include <string_view>
#include <vector>

#include "ctl/codeplug_text.h"
#include "files/archive_record.h"

// The names of the text form's tables and of the keys every table shares.
inline constexpr std::string_view kDescriptionKey = "description";
inline constexpr std::string_view kHiddenKey = "hidden";
inline constexpr std::string_view kGlobalKey = "global";
inline constexpr std::string_view kModeWideKey = "mode_wide";
inline constexpr std::string_view kModeKey = "mode";
inline constexpr std::string_view kNumberKey = "number";
inline constexpr std::string_view kUnusedBlocksKey = "unused_blocks";

// Parses one text form. Its nodes keep name as their file, so that a
// problem found after several files were put together names the right one.
bool ParseCodeplugText(std::string_view text, std::string_view name, toml::table& out,
                       std::vector<TextProblem>& problems);

// Reads a parsed text form, one file's or several put together, into an
// archive; out is untouched unless it succeeds. With modes_must_match, the
// [[mode]] tables must be modes 1 to modes_enabled (a file read alone).
bool CodeplugFromTable(const toml::table& root, ArchiveBytes& out,
                       std::vector<TextProblem>& problems, bool modes_must_match = false);

// Parses every file and lays each over those before it (the rules are in
// codeplug_overlay.h). False with every file's parse problems.
bool MergedCodeplugTables(std::span<const TextFile> files, toml::table& out,
                          std::vector<TextProblem>& problems);

// The files put together as MergedCodeplugTables does, then read: false
// with every problem, the files' in the order given, each file's by line.
bool ReadCodeplugTables(std::span<const TextFile> files, toml::table& merged, ArchiveBytes& out,
                        std::vector<TextProblem>& problems);

// The first [[mode]] table of root with that number, or nullptr.
const toml::table* ModeTableNumbered(const toml::table& root, int64_t number);


#endif  // CTL_CODEPLUG_TEXT_TABLES_H_
