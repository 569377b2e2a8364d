// The text form's reader (codeplug_text_reader.cc) and the reading of one
// value: a choice, a time, a number or a text, each with the problem it
// makes when it is not one, and the record of which key gave each byte.
// Only ctl/'s text form includes this header (toml++, as
// codeplug_text_tables.h says).
#ifndef CTL_CODEPLUG_TEXT_VALUES_H_
#define CTL_CODEPLUG_TEXT_VALUES_H_

#include <toml++/toml.h>

#include <array>
#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "ctl/codeplug_fields.h"
#include "ctl/codeplug_text.h"
#include "files/archive_record.h"

namespace text_reader {

// Who gave an archive byte: nobody yet, a field (its index in TextFields),
// the description, or a hidden table.
constexpr int kGivenByNobody = -1;
constexpr int kGivenByDescription = -2;
constexpr int kGivenByHidden = -3;

// Where a node or key stands: its line, and its file when the table was put
// together from several files (toml++ keeps the name each was parsed under).
struct SourceAt {
  int line = 0;
  std::string file;
};

struct Reader {
  ArchiveBytes bytes{};
  std::array<int, kArchiveRecordSize> given_by{};
  std::vector<TextProblem> problems;
  bool description_given = false;
  std::string description = std::string(kDefaultDescription);
  // The line each mode number was first given on.
  std::map<int, SourceAt> mode_lines;

  Reader() { given_by.fill(kGivenByNobody); }

  void Problem(const SourceAt& at, std::string key, std::string message) {
    problems.push_back({at.line, std::move(key), std::move(message), at.file});
  }
};

SourceAt SourceOf(const toml::source_region& s);
SourceAt LineOf(const toml::node& n);
SourceAt LineOf(const toml::key& k);
std::string JoinQuoted(const std::vector<std::string>& names);
size_t ImageOffset(int block, int byte);
// Where a key sits, for messages: "cloakwire", "repeat_enable (mode 3)".
std::string Where(std::string_view key, int mode);
// Keys of a table that are not in `allowed` are problems.
void CheckKeys(Reader& r, const toml::table& t, const std::vector<std::string>& allowed,
               std::string_view table_name, int mode);
// The keys of a table's fields.
std::vector<std::string> KeysOf(FieldTable table);
// Marks bytes [offset, offset + n) as given by `who`; false, after a
// problem, when another key gave one of them already.
bool Give(Reader& r, size_t offset, size_t n, int who, const SourceAt& at,
          const std::string& where);

// One value each, true when n is one; otherwise a problem at n's line,
// named where, and false.
bool ReadChoice(Reader& r, const TextField& f, const toml::node& n, const std::string& where,
                int& value);
bool ReadTime(Reader& r, const toml::node& n, const std::string& where, int& tenths);
bool ReadInteger(Reader& r, const toml::node& n, const std::string& where, int low, int high,
                 int& value);
// A text of printable characters, at most `limit` of them.
bool ReadText(Reader& r, const toml::node& n, const std::string& where, size_t limit,
              std::string& text);

}  // namespace text_reader

#endif  // CTL_CODEPLUG_TEXT_VALUES_H_
