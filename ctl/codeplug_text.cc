// Writing the text form; reading it is codeplug_text_reader.cc.
#include "ctl/codeplug_text.h"

#include <algorithm>
#include <cstdio>

#include "ctl/codeplug_fields.h"

namespace {

// Made of TOML comments, so it has no effect when the text is read back. Its account of times and
// hidden tables has to stay in step with what Seconds and HiddenTable write.
constexpr std::string_view kHeader =
    "# A repeater codeplug in rptctl's text form. Turn it back into an archive\n"
    "# file with: rptctl import THIS.toml -o NAME.UDT\n"
    "#\n"
    "# Choices are written as the pages show them; times are seconds, 0 to 25.5\n"
    "# in steps of 0.1. A key left out takes the default codeplug's value, and\n"
    "# the checksum is computed. A \"hidden\" table keeps bytes that no page\n"
    "# shows, as hex by their offset in the block: leave it as it stands.\n";

// Where the comments after the values of [global] and [mode_wide] begin.
constexpr size_t kCommentColumn = 42;

// Makes a TOML basic string, putting a backslash before a quotation mark or a backslash: a"b
// becomes "a\"b". Other characters pass unchanged, so the caller must give text without control
// characters, which TOML does not allow there as they are.
std::string Quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// "\"VHF\" or \"UHF\"", "\"A\", \"B\" or \"C\"".
std::string ChoiceList(const TextField& f) {
  std::string out;
  // Choices are numbered from 0 and max is the last of them, so max = 2 means three texts.
  const int n = f.def->max + 1;
  for (int v = 0; v < n; ++v) {
    if (v > 0) out += v == n - 1 ? " or " : ", ";
    out += Quoted(ChoiceText(f, v));
  }
  return out;
}

// Says in words what a field takes, for the comments beside [global] and [mode_wide] values and
// for the list above the modes. The switch has no default, so a compiler can warn when a new kind
// is not handled here.
std::string AllowedText(const TextField& f) {
  switch (f.kind) {
    case FieldValueKind::kChoice:
      return ChoiceList(f);
    case FieldValueKind::kPttOrder:
      return "Priority 1, 2, 3: Repeat, Local and Option in any order";
    case FieldValueKind::kTime:
      return "seconds, 0 to 25.5";
    case FieldValueKind::kModeCount:
      return "1 to 128";
    case FieldValueKind::kName:
      return "up to 8 characters";
  }
  return {};
}

// Works in whole numbers, so no rounding can creep in: 25 gives "2.5", 7 gives "0.7", 30 gives
// "3.0" and the largest byte, 255, gives "25.5".
std::string Seconds(uint8_t tenths) {
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

// "key = value" for a field whose value the page can show, or nothing.
std::string Assignment(const ArchiveBytes& a, const TextField& f, int block) {
  std::optional<int> v = FieldValue(a, f, block);
  if (!v) {
    // Said where the key would stand, so that whoever edits the file knows
    // why it is missing and where its byte went.
    const uint8_t byte = ArchiveByte(a, block, f.byte);
    // [mode_wide] is written without a hidden table of its own. Its fields are read from block 1,
    // so a byte that fits no choice turns up under [[mode]] 1.
    std::string where =
        f.table == FieldTable::kModeWide ? "in the hidden of [[mode]] 1" : "in hidden below";
    // A name covers several bytes, so no single offset and value could be given as for the other
    // kinds.
    if (f.kind == FieldValueKind::kName)
      return "# " + f.key + ": characters a text cannot keep; its bytes are " + where;
    return "# " + f.key + ": byte " + std::to_string(f.byte) + " holds " + HexBytes(&byte, 1) +
           ", no choice; kept " + where;
  }
  std::string value;
  switch (f.kind) {
    case FieldValueKind::kChoice:
    case FieldValueKind::kPttOrder:
      value = Quoted(ChoiceText(f, *v));
      break;
    case FieldValueKind::kTime:
      value = Seconds(static_cast<uint8_t>(*v));
      break;
    case FieldValueKind::kModeCount:
      value = std::to_string(*v);
      break;
    case FieldValueKind::kName:
      // For a name, the value found above matters just by being there; the text itself is read
      // from the block.
      value = Quoted(NameText(a, block));
      break;
  }
  return f.key + " = " + value;
}

// The file fits an 80-column terminal: a comment with no room beside its
// line goes on the line above it.
constexpr size_t kLineWidth = 80;

void AppendWithComment(std::string& out, const std::string& line, const std::string& comment) {
  // Keeps at least one space before the comment when the line runs past the usual column. A
  // 34-character line puts the comment at column 42, where 36 characters still fit, as 42 + 2 + 36
  // is exactly 80; the 2 is for "# ".
  const size_t column = std::max(kCommentColumn, line.size() + 1);
  if (!comment.empty() && column + 2 + comment.size() > kLineWidth) {
    out += "# " + comment + "\n" + line + "\n";
    return;
  }
  out += line;
  if (!comment.empty()) {
    out.append(column - line.size(), ' ');
    out += "# " + comment;
  }
  out += '\n';
}

// `hidden = { 16 = "0102", 28 = "FF" }` for the bytes of [first, first + n)
// that are hidden and differ from their default; empty when there are none.
template <typename IsHidden, typename ByteAt, typename DefaultAt>
std::string HiddenTable(size_t n, IsHidden hidden, ByteAt byte_at, DefaultAt default_at) {
  // Neighbouring bytes that qualify share one entry under the offset of the first. If 5, 6 and 9
  // qualify with 01, 01 and A5, the result is 5 = "0101", 9 = "A5". A shown or default byte
  // between them ends a run, which keeps every offset inside a run right.
  std::string runs;
  size_t i = 0;
  while (i < n) {
    if (!hidden(i) || byte_at(i) == default_at(i)) {
      ++i;
      continue;
    }
    // The inner loop moves i on, so the offset is saved first. It takes at least one byte, as the
    // test above has just passed for i, so the outer loop cannot stall.
    size_t start = i;
    std::vector<uint8_t> run;
    while (i < n && hidden(i) && byte_at(i) != default_at(i)) run.push_back(byte_at(i++));
    if (!runs.empty()) runs += ", ";
    runs += std::to_string(start) + " = \"" + HexBytes(run.data(), run.size()) + "\"";
  }
  return runs.empty() ? std::string() : "hidden = { " + runs + " }";
}

// Splits a block by ShownBytes: what the fields state is left out here, and the rest is kept if it
// differs from HiddenDefault. Both sides must agree on that split, or a byte would be given twice
// or lost.
std::string BlockHidden(const ArchiveBytes& a, int block) {
  std::bitset<kBlockSize> shown = ShownBytes(a, block);
  return HiddenTable(
      kBlockSize, [&](size_t j) { return !shown.test(j); },
      [&](size_t j) { return ArchiveByte(a, block, static_cast<int>(j)); },
      [&](size_t j) { return HiddenDefault(a, block, static_cast<int>(j)); });
}

void WriteDescription(std::string& out, const ArchiveBytes& a) {
  std::optional<std::string> text = DescriptionText(a);
  if (text) out += "description = " + Quoted(*text) + "\n";
  const size_t shown = ShownDescriptionBytes(a);
  // What a reader will assume for bytes not given. Without a description key that is the default
  // description, so the area is compared with it; with one, the bytes after the text count as
  // zero. A stray 5A at offset 61 behind a short text is thus written as 61 = "5A".
  const auto fallback = DescriptionArea(text ? *text : kDefaultDescription);
  std::string hidden = HiddenTable(
      kDescriptionAreaSize, [&](size_t i) { return i >= shown; },
      [&](size_t i) { return a[kArchiveDescriptionLengthOffset + i]; },
      [&](size_t i) { return text ? uint8_t{0} : fallback[i]; });
  if (!hidden.empty()) {
    AppendWithComment(out, hidden, "offset 0 is the description's length, 1 to 79 its characters");
  }
}

void WriteFieldsWithComments(std::string& out, const ArchiveBytes& a, FieldTable table) {
  for (const TextField& f : TextFields()) {
    if (f.table != table) continue;
    std::string line = Assignment(a, f, BlockOf(f, 1));
    // Assignment returns a line that is already a comment when the value cannot be shown; it goes
    // out alone, as a list of allowed values beside it would explain a key that is not there.
    if (line.rfind("# ", 0) == 0) {
      out += line + "\n";
    } else if (!line.empty()) {
      AppendWithComment(out, line, AllowedText(f));
    }
  }
}

// Lists the choices once ahead of the modes, since WriteMode puts no comments beside its values
// and up to 128 tables would otherwise repeat them.
void WriteModeKey(std::string& out) {
  out += "\n# Each [[mode]] is one SuperMode, by its number:\n";
  for (const TextField& f : TextFields()) {
    if (f.table != FieldTable::kMode) continue;
    std::string line = "#   " + f.key;
    // Lines the texts up at column 28, with one space as the least: "#   repeat_enable" has 17
    // characters and gets 11 spaces.
    line.append(line.size() < 28 ? 28 - line.size() : 1, ' ');
    out += line + AllowedText(f) + "\n";
  }
}

// Compares hidden bytes too, against the default for this very block, so a record is left out of
// the text just when the default would restore it exactly.
bool IsDefaultRecord(const ArchiveBytes& a, int block) {
  for (int j = 0; j < kBlockSize; ++j) {
    if (ArchiveByte(a, block, j) != DefaultImageByte(block, j)) return false;
  }
  return true;
}

void WriteMode(std::string& out, const ArchiveBytes& a, int mode) {
  out += "\n[[mode]]\nnumber = " + std::to_string(mode) + "\n";
  for (const TextField& f : TextFields()) {
    if (f.table != FieldTable::kMode) continue;
    std::string line = Assignment(a, f, mode);
    if (!line.empty()) out += line + "\n";
  }
  std::string hidden = BlockHidden(a, mode);
  // Has to come before the next table header, because TOML gives a key to the table opened last.
  if (!hidden.empty()) out += hidden + "\n";
}

// Blocks past the modes hold no mode and never go to the repeater; those
// that are not as the default codeplug has them are kept as hex, from
// `first` on.
void WriteUnusedBlocks(std::string& out, const ArchiveBytes& a, int first) {
  // Gathered first so that the heading is written just when some block needs it.
  std::string lines;
  for (int b = first; b < kBlockCount; ++b) {
    if (IsDefaultRecord(a, b)) continue;
    const uint8_t* start = &a[kArchiveImageOffset + static_cast<size_t>(b * kBlockSize)];
    lines += std::to_string(b) + " = \"" + HexBytes(start, kBlockSize) + "\"\n";
  }
  if (lines.empty()) return;
  out +=
      "\n# Blocks past the modes hold no mode and never go to the repeater; they are\n"
      "# kept as the archive holds them.\n[unused_blocks]\n";
  out += lines;
}

}  // namespace

// Puts the pieces together in an order that TOML partly dictates: the description and its hidden
// table belong to no table, so they must come before [global], and each later hidden table must
// follow its own header. The mode count then decides which records become [[mode]] tables, and
// past decides the form of the records after it.
std::string CodeplugToText(const ArchiveBytes& a, RecordsPastCount past) {
  std::string out(kHeader);
  out += '\n';
  WriteDescription(out, a);

  out += "\n[global]\n";
  WriteFieldsWithComments(out, a, FieldTable::kGlobal);
  std::string hidden = BlockHidden(a, 0);
  if (!hidden.empty()) out += hidden + "\n";

  out += "\n[mode_wide]\n";
  WriteFieldsWithComments(out, a, FieldTable::kModeWide);

  WriteModeKey(out);
  // One [[mode]] for each mode the count enables, and no other, so that a
  // reader never has to guess which of the two is meant.
  const int count = TextModeCount(a);
  for (int m = 1; m <= count; ++m) WriteMode(out, a, m);
  if (past == RecordsPastCount::kAsUnusedBlocks) {
    // Starts right after the last enabled mode, so with a count of 3 an altered record 4 is kept
    // as hex here although it could hold a mode.
    WriteUnusedBlocks(out, a, count + 1);
    return out;
  }
  bool noted = false;
  // Default records are skipped, so the numbers of these tables may have gaps. The note is written
  // once, before the first record that is kept.
  for (int m = count + 1; m <= kMaxModes; ++m) {
    if (IsDefaultRecord(a, m)) continue;
    if (!noted) {
      out +=
          "\n# Modes past modes_enabled are not programmed; their records are kept\n"
          "# as the archive holds them.\n";
      noted = true;
    }
    WriteMode(out, a, m);
  }
  // Begins after the last possible mode, since the loop above has dealt with the records up to
  // kMaxModes; starting earlier would write some of them twice.
  WriteUnusedBlocks(out, a, kFirstUnusedBlock);
  return out;
}

std::string FormatTextProblem(std::string_view file, const TextProblem& p) {
  std::string out(p.file.empty() ? file : std::string_view(p.file));
  if (p.line > 0) out += ":" + std::to_string(p.line);
  out += ": ";
  if (!p.key.empty()) out += p.key + ": ";
  return out + p.message;
}

// Bounds whatever the count byte holds, so that the loops over modes stay within the records: 0
// gives 1 and 200 gives 128.
int TextModeCount(const ArchiveBytes& a) {
  return std::clamp<int>(ArchiveByte(a, 0, kModeCountByte), 1, kMaxModes);
}
