// Reading the text form with toml++ (built without exceptions: a parse
// returns its result or its error): its tables, modes and hidden bytes; one
// value is codeplug_text_values.cc's.
#include <toml++/toml.h>

#include <algorithm>
#include <array>

#include "ctl/codeplug_fields.h"
#include "ctl/codeplug_text.h"
#include "ctl/codeplug_text_shape.h"
#include "ctl/codeplug_text_tables.h"
#include "ctl/codeplug_text_values.h"

namespace {

using namespace text_reader;

// Works in three steps: convert the value by the field's kind, claim its bytes with Give, then
// write them. The field's index goes along as the giver, so that a later clash over the same bytes
// can name this key. Where the first or second step fails, r.bytes stays as it was.
void ReadField(Reader& r, size_t index, const toml::node& n, int block, int mode) {
  const TextField& f = TextFields()[index];
  const std::string where = Where(f.key, mode);
  const size_t offset = ImageOffset(block, f.byte);
  int value = 0;
  std::string name;
  bool ok = false;
  switch (f.kind) {
    case FieldValueKind::kChoice:
    case FieldValueKind::kPttOrder:
      ok = ReadChoice(r, f, n, where, value);
      // The byte holds the value found times the field's divisor: with a divisor of 4, value 2 is
      // stored as 8.
      value *= f.divisor;
      break;
    case FieldValueKind::kTime:
      ok = ReadTime(r, n, where, value);
      break;
    case FieldValueKind::kModeCount:
      ok = ReadInteger(r, n, where, 1, kMaxModes, value);
      break;
    case FieldValueKind::kName:
      ok = ReadText(r, n, where, kModeNameLength, name);
      break;
  }
  // The test stops at a failed conversion, so a bad value claims no bytes and a hidden entry for
  // the same place isn't reported as a clash on top of it.
  if (!ok ||
      !Give(r, offset, static_cast<size_t>(f.width), static_cast<int>(index), LineOf(n), where))
    return;
  if (f.kind == FieldValueKind::kName) {
    // ReadText has held the name to this length, so resize only adds blanks: "NO" becomes NO and
    // six blanks, and nothing of the default name stays behind it.
    name.resize(kModeNameLength, ' ');
    std::copy(name.begin(), name.end(), r.bytes.begin() + static_cast<ptrdiff_t>(offset));
  } else {
    r.bytes[offset] = static_cast<uint8_t>(value);
  }
}

// Goes by the list of fields, not by the table's keys, so a key left out keeps its default byte.
// block says where the bytes go; mode only tells how a problem names the key, with 0 for no mode.
void ReadFields(Reader& r, const toml::table& t, FieldTable table, int block, int mode) {
  const auto& fields = TextFields();
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].table != table) continue;
    if (const toml::node* n = t.get(fields[i].key)) ReadField(r, i, *n, block, mode);
  }
}

// A hidden table: offsets in an area of `size` bytes starting at `base`.
void ReadHidden(Reader& r, const toml::node& n, size_t base, size_t size, int mode) {
  const std::string where = Where(kHiddenKey, mode);
  const std::string allowed = "allowed: offset = \"HEX\", offsets 0 to " + std::to_string(size - 1);
  const toml::table* t = n.as_table();
  if (t == nullptr) {
    r.Problem(LineOf(n), where, "wants a table such as { 16 = \"00FF\" }; " + allowed);
    return;
  }
  for (auto&& [k, v] : *t) {
    const std::string entry = where + "." + std::string(k.str());
    size_t offset = 0;
    // At most three digits, so that std::stoi below can't meet a number too large for an int, on
    // which it would throw. Leading zeros pass: 007 is offset 7.
    bool number = !k.str().empty() && k.str().size() <= 3;
    for (char c : k.str()) number = number && c >= '0' && c <= '9';
    if (number) offset = static_cast<size_t>(std::stoi(std::string(k.str())));
    if (!number || offset >= size) {
      r.Problem(LineOf(k), entry, "is not an offset; " + allowed);
      continue;
    }
    std::vector<uint8_t> data;
    const auto* s = v.as_string();
    if (s == nullptr || !ParseHexBytes(s->get(), data)) {
      r.Problem(LineOf(v), entry, "wants pairs of hex digits in quotes, such as \"00FF\"");
      continue;
    }
    // In a block of 32 bytes, three bytes from offset 30 would end at 33, so they are refused and
    // the message says that 2 fit. Without this the copy would run on past the area.
    if (offset + data.size() > size) {
      r.Problem(LineOf(v), entry,
                "runs past the end; " + std::to_string(size - offset) + " bytes fit from " +
                    std::to_string(offset));
      continue;
    }
    if (!Give(r, base + offset, data.size(), kGivenByHidden, LineOf(v), entry)) continue;
    std::copy(data.begin(), data.end(), r.bytes.begin() + static_cast<ptrdiff_t>(base + offset));
  }
}

// Null stands for two cases: the key is absent, which is no problem, or its value is no table,
// which is reported here. Callers can stop on null without a word of their own.
const toml::table* TableAt(Reader& r, const toml::table& root, std::string_view key) {
  const toml::node* n = root.get(key);
  if (n == nullptr) return nullptr;
  const toml::table* t = n->as_table();
  if (t == nullptr)
    r.Problem(LineOf(*n), std::string(key), "wants a table, [" + std::string(key) + "]");
  return t;
}

void ReadGlobal(Reader& r, const toml::table& root) {
  const toml::table* t = TableAt(r, root, kGlobalKey);
  if (t == nullptr) return;
  std::vector<std::string> keys = KeysOf(FieldTable::kGlobal);
  // hidden is allowed here but not read here; CodeplugFromTable reads it once the fields have
  // claimed their bytes.
  keys.emplace_back(kHiddenKey);
  CheckKeys(r, *t, keys, "[global]", 0);
  ReadFields(r, *t, FieldTable::kGlobal, 0, 0);
}

void ReadModeWide(Reader& r, const toml::table& root) {
  const toml::table* t = TableAt(r, root, kModeWideKey);
  if (t == nullptr) return;
  CheckKeys(r, *t, KeysOf(FieldTable::kModeWide), "[mode_wide]", 0);
  // These fields are written to block 1 alone, the record of mode 1; FillDefaults copies that
  // record's mode-wide bytes to the other modes.
  ReadFields(r, *t, FieldTable::kModeWide, 1, 0);
}

// The modes, each by its number; returns the tables that were read, with
// their numbers, for their hidden bytes.
std::vector<std::pair<int, const toml::table*>> ReadModes(Reader& r, const toml::table& root) {
  // The pointers lead into root, which must outlive the list.
  std::vector<std::pair<int, const toml::table*>> modes;
  const toml::node* n = root.get(kModeKey);
  if (n == nullptr) return modes;
  const toml::array* list = n->as_array();
  if (list == nullptr) {
    r.Problem(LineOf(*n), std::string(kModeKey), "wants one [[mode]] table for each mode");
    return modes;
  }
  std::vector<std::string> keys = KeysOf(FieldTable::kMode);
  keys.insert(keys.begin(), std::string(kNumberKey));
  keys.emplace_back(kHiddenKey);
  for (const toml::node& item : *list) {
    const toml::table* t = item.as_table();
    if (t == nullptr) {
      r.Problem(LineOf(item), std::string(kModeKey), "wants one [[mode]] table for each mode");
      continue;
    }
    const toml::node* num = t->get(kNumberKey);
    int number = 0;
    if (num == nullptr) {
      r.Problem(LineOf(item), "[[mode]]", "has no number; allowed: number = 1 to 128");
      continue;
    }
    if (!ReadInteger(r, *num, std::string(kNumberKey), 1, kMaxModes, number)) continue;
    auto [it, fresh] = r.mode_lines.emplace(number, LineOf(*num));
    if (!fresh) {
      r.Problem(LineOf(*num), std::string(kNumberKey),
                "mode " + std::to_string(number) + " is given already, at line " +
                    std::to_string(it->second.line));
      continue;
    }
    CheckKeys(r, *t, keys, "[[mode]]", number);
    ReadFields(r, *t, FieldTable::kMode, number, number);
    modes.emplace_back(number, t);
  }
  return modes;
}

// Blocks past the modes, by number; the count is known by now, hidden bytes
// and all.
void ReadUnusedBlocks(Reader& r, const toml::table& root, bool modes_must_match) {
  const toml::table* t = TableAt(r, root, kUnusedBlocksKey);
  if (t == nullptr) return;
  // A file read alone has its modes as [[mode]] tables and nothing else;
  // files read as one may give any block here that no [[mode]] gives.
  const int modes = modes_must_match ? TextModeCount(r.bytes) : 1;
  std::vector<std::string> keys;
  // Starts at 2, as blocks 0 and 1 hold the global bytes and the first mode and can't be given
  // here.
  for (int b = 2; b < kBlockCount; ++b) keys.push_back(std::to_string(b));
  CheckKeys(r, *t, keys, "[unused_blocks]", 0);
  for (int b = 2; b < kBlockCount; ++b) {
    const std::string key = std::to_string(b);
    const toml::node* n = t->get(key);
    if (n == nullptr) continue;
    if (b <= modes) {
      r.Problem(LineOf(*n), key,
                "block " + key + " is mode " + key + " of the " + std::to_string(modes) +
                    " modes enabled; give it as a [[mode]] with number = " + key);
      continue;
    }
    std::vector<uint8_t> data;
    const auto* s = n->as_string();
    if (s == nullptr || !ParseHexBytes(s->get(), data) || data.size() != kBlockSize) {
      r.Problem(LineOf(*n), key, "wants the block's 32 bytes as 64 hex digits in quotes");
      continue;
    }
    const size_t offset = ImageOffset(b, 0);
    // For files read as one, the test against modes above lets each of these blocks through, and a
    // clash with bytes that a [[mode]] gave is found here.
    if (Give(r, offset, kBlockSize, kGivenByHidden, LineOf(*n), key))
      std::copy(data.begin(), data.end(), r.bytes.begin() + static_cast<ptrdiff_t>(offset));
  }
}

// The [[mode]] tables must be modes 1 to modes_enabled, each once: a count
// that disagrees with them would drop modes or make up some without a word.
// A file that says nothing of either keeps the default codeplug's modes.
void CheckModes(Reader& r, const toml::table& root,
                const std::vector<std::pair<int, const toml::table*>>& modes) {
  const toml::node* count_node = nullptr;
  if (const toml::node* g = root.get(kGlobalKey); g != nullptr && g->as_table() != nullptr)
    count_node = g->as_table()->get("modes_enabled");
  const bool count_by_hidden = r.given_by[ImageOffset(0, kModeCountByte)] == kGivenByHidden;
  if (count_node == nullptr && !count_by_hidden && modes.empty()) return;
  const int count = TextModeCount(r.bytes);
  std::vector<int> missing;
  int past = 0;
  for (int m = 1; m <= count; ++m) {
    if (r.mode_lines.count(m) == 0) missing.push_back(m);
  }
  for (const auto& [number, line] : r.mode_lines) {
    if (number > count && past == 0) past = number;
  }
  if (missing.empty() && past == 0) return;

  const int tables = static_cast<int>(modes.size());
  std::string what = count_node != nullptr
                         ? "is " + std::to_string(count)
                         : count_by_hidden ? "is " + std::to_string(count) + " (by the hidden byte 3)"
                                           : "is not given, so it is the default codeplug's " +
                                                 std::to_string(count);
  std::string message = what + ", but the file has " + std::to_string(tables) +
                        (tables == 1 ? " [[mode]] table" : " [[mode]] tables");
  // With as many tables as the count, the totals alone wouldn't show what is wrong, so the pair is
  // named: a count of 2 with modes 1 and 5 gives 5 past the count and 2 missing. front() has an
  // element here, since the numbers are distinct and one past the count leaves a gap below it.
  if (tables == count && past > 0)
    message += ": mode " + std::to_string(past) + " is past the count and mode " +
               std::to_string(missing.front()) + " is missing";
  message += "; give one [[mode]] for each of modes 1 to modes_enabled";
  r.Problem(count_node != nullptr ? LineOf(*count_node) : SourceAt{}, "modes_enabled", message);
}

void ReadDescription(Reader& r, const toml::table& root) {
  const toml::node* n = root.get(kDescriptionKey);
  if (n == nullptr) return;
  std::string text;
  if (!ReadText(r, *n, std::string(kDescriptionKey), kMaxDescription, text)) return;
  r.description = text;
  r.description_given = true;
  // Claims the length byte and the characters, no more: "AB" takes three bytes. The rest of the
  // area stays open to hidden entries, or to FillDefaults.
  if (!Give(r, kArchiveDescriptionLengthOffset, 1 + text.size(), kGivenByDescription, LineOf(*n),
            std::string(kDescriptionKey)))
    return;
  auto area = DescriptionArea(text);
  std::copy_n(area.begin(), 1 + text.size(),
              r.bytes.begin() + static_cast<ptrdiff_t>(kArchiveDescriptionLengthOffset));
}

// Bytes nobody gave take their defaults: the description area first (hidden
// bytes of it go on top), then the mode-wide copies, then the checksum.
void FillDefaults(Reader& r) {
  auto area = DescriptionArea(r.description);
  for (size_t i = 0; i < kDescriptionAreaSize; ++i) {
    size_t at = kArchiveDescriptionLengthOffset + i;
    if (r.given_by[at] == kGivenByNobody) r.bytes[at] = area[i];
  }
  // A hidden entry can set the count byte as high as 255; the cap keeps the copies within the
  // blocks that are modes.
  const int last_mode = std::min<int>(ArchiveByte(r.bytes, 0, kModeCountByte), kMaxModes);
  // Starts at 2 because mode 1's record is the source, so a count of 0 or 1 copies nothing. A byte
  // that a mode's hidden entry gave keeps its own value.
  for (int m = 2; m <= last_mode; ++m) {
    for (int j = kModeWideFirstByte; j <= kModeWideLastByte; ++j) {
      size_t at = ImageOffset(m, j);
      if (r.given_by[at] == kGivenByNobody) r.bytes[at] = ArchiveByte(r.bytes, 1, j);
    }
  }
  const uint16_t sum = ComputeChecksum(ImageOf(r.bytes));
  // The two halves are settled apart: with a sum of 0x1234 and the high byte given as hidden, only
  // 0x34 is written.
  if (r.given_by[ImageOffset(0, kChecksumHighByte)] == kGivenByNobody)
    r.bytes[ImageOffset(0, kChecksumHighByte)] = static_cast<uint8_t>(sum >> 8);
  if (r.given_by[ImageOffset(0, kChecksumLowByte)] == kGivenByNobody)
    r.bytes[ImageOffset(0, kChecksumLowByte)] = static_cast<uint8_t>(sum & 0xFF);
}

}  // namespace

// Takes the text through three checks, ASCII, key depth and TOML itself, and stops at the first
// that fails, with one problem appended and out unchanged.
bool ParseCodeplugText(std::string_view text, std::string_view name, toml::table& out,
                       std::vector<TextProblem>& problems) {
  const std::string file(name);
  // Everything the text form holds is ASCII. Refusing the rest here also
  // keeps it from toml++ 3.3, whose whitespace test of some non-ASCII
  // characters reaches code it marks unreachable.
  int line = 1;
  for (char c : text) {
    if (c == '\n') ++line;
    if (static_cast<unsigned char>(c) >= 0x80) {
      problems.push_back({line, {},
                          "a character outside ASCII; the text form holds ASCII only, names and "
                          "descriptions too",
                          file});
      return false;
    }
  }
  if (!CheckTextFormShape(text, problems)) {
    // The shape check knows no file name. It has just added one problem, so back() is that one.
    problems.back().file = file;
    return false;
  }
  toml::parse_result parsed = toml::parse(text, name);
  if (!parsed) {
    const toml::parse_error& e = parsed.error();
    problems.push_back({static_cast<int>(e.source().begin.line),
                        {},
                        "not valid TOML: " + std::string(e.description()),
                        file});
    return false;
  }
  out = std::move(parsed).table();
  return true;
}

// Builds the image in a Reader of its own, and the order of steps matters: defaults, fields,
// hidden bytes, then the unused blocks and the check of modes, which both need the final count.
// Gaps are filled and out is written only when no step reported a problem.
bool CodeplugFromTable(const toml::table& root, ArchiveBytes& out,
                       std::vector<TextProblem>& problems, bool modes_must_match) {
  Reader r;
  for (int b = 0; b < kBlockCount; ++b) {
    for (int j = 0; j < kBlockSize; ++j) r.bytes[ImageOffset(b, j)] = DefaultImageByte(b, j);
  }
  CheckKeys(r, root,
            {std::string(kDescriptionKey), std::string(kHiddenKey), std::string(kGlobalKey),
             std::string(kModeWideKey), std::string(kModeKey), std::string(kUnusedBlocksKey)},
            "the file", 0);
  ReadDescription(r, root);
  ReadGlobal(r, root);
  ReadModeWide(r, root);
  auto modes = ReadModes(r, root);

  // Hidden bytes last, so that one that clashes with a field is the one named.
  if (const toml::node* n = root.get(kHiddenKey))
    ReadHidden(r, *n, kArchiveDescriptionLengthOffset, kDescriptionAreaSize, 0);
  if (const toml::node* g = root.get(kGlobalKey); g != nullptr && g->as_table() != nullptr) {
    if (const toml::node* n = g->as_table()->get(kHiddenKey))
      ReadHidden(r, *n, ImageOffset(0, 0), kBlockSize, 0);
  }
  for (const auto& [number, t] : modes) {
    if (const toml::node* n = t->get(kHiddenKey))
      ReadHidden(r, *n, ImageOffset(number, 0), kBlockSize, number);
  }
  ReadUnusedBlocks(r, root, modes_must_match);
  // After another problem, the count or a mode may be lacking only because its value was refused,
  // and a mismatch would report the same mistake twice.
  if (r.problems.empty() && modes_must_match) CheckModes(r, root, modes);

  if (!r.problems.empty()) {
    // Problems come in the order of the reading steps, not of the lines; the stable sort puts them
    // by line and keeps the order of those on one line.
    std::stable_sort(r.problems.begin(), r.problems.end(),
                     [](const TextProblem& a, const TextProblem& b) { return a.line < b.line; });
    problems.insert(problems.end(), r.problems.begin(), r.problems.end());
    return false;
  }
  FillDefaults(r);
  out = r.bytes;
  return true;
}

bool CodeplugFromText(std::string_view text, ArchiveBytes& out,
                      std::vector<TextProblem>& problems) {
  toml::table root;
  // The key check comes first and ends the test when it fails, so a text without keys gets that
  // one problem and isn't parsed.
  if (!CheckTextFormHasKeys(text, problems) || !ParseCodeplugText(text, {}, root, problems))
    return false;
  return CodeplugFromTable(root, out, problems, true);
}
