// Writing a codeplug against base files. The codeplug's own text form is
// parsed back, so that each key it would write can be weighed against the
// base's tables and, where it differs, copied as the very line it is.
//
// A field is weighed against the base's value where the base names the
// key, and against the default where it does not: the reader gives a key
// left out its default, whatever the base's hidden bytes made of it, once a
// hidden table written here has taken the place of the base's.
#include "ctl/codeplug_against.h"

#include <charconv>
#include <map>
#include <optional>

#include "ctl/codeplug_fields.h"
#include "ctl/codeplug_text_tables.h"

namespace {

constexpr std::string_view kNoHidden = "hidden = {}";

// What a table's hidden gives, byte by byte: the same however its runs are
// cut.
using HiddenBytes = std::map<size_t, uint8_t>;

HiddenBytes HiddenOf(const toml::table* t) {
  HiddenBytes out;
  const toml::node* h = t == nullptr ? nullptr : t->get(kHiddenKey);
  if (h == nullptr || !h->is_table()) return out;
  for (auto&& [k, v] : *h->as_table()) {
    size_t offset = 0;
    std::from_chars(k.str().data(), k.str().data() + k.str().size(), offset);
    std::vector<uint8_t> data;
    if (!v.is_string() || !ParseHexBytes(v.as_string()->get(), data)) continue;
    for (size_t i = 0; i < data.size(); ++i) out[offset + i] = data[i];
  }
  return out;
}

const toml::table* TableIn(const toml::table& t, std::string_view key) {
  const toml::node* n = t.get(key);
  return n == nullptr ? nullptr : n->as_table();
}

// A text form with its lines, to copy a key's line from.
struct ParsedText {
  std::vector<std::string> lines;
  toml::table root;
};

bool Parse(const std::string& text, ParsedText& out) {
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  std::vector<TextProblem> problems;
  return ParseCodeplugText(text, {}, out.root, problems);
}

std::string LineOf(const ParsedText& t, const toml::node& n) {
  const size_t line = n.source().begin.line;
  return line >= 1 && line <= t.lines.size() ? t.lines[line - 1] : std::string();
}

struct Against {
  const ArchiveBytes& a;     // what is written
  const ArchiveBytes& base;  // what the base files make
  const ParsedText& own;     // a's own text form
  const toml::table& b;      // the base files, put together
  // Every mode as the default record holds it; made when a mode is reset.
  std::optional<ParsedText> defaults;
};

const ParsedText& Defaults(Against& w) {
  if (!w.defaults) {
    ArchiveBytes d = DefaultArchive();
    d[kArchiveImageOffset + kModeCountByte] = kMaxModes;  // so that every mode is written
    w.defaults.emplace();
    Parse(CodeplugToText(d, RecordsPastCount::kAsModes), *w.defaults);
  }
  return *w.defaults;
}

bool BytesDiffer(const ArchiveBytes& x, const ArchiveBytes& y, int block, int first, int n) {
  for (int j = first; j < first + n; ++j) {
    if (ArchiveByte(x, block, j) != ArchiveByte(y, block, j)) return true;
  }
  return false;
}

// The lines of the fields of `which` in block `block` that the base table
// does not already give as a holds them.
void FieldLines(Against& w, FieldTable which, int block, const toml::table* own,
                const toml::table* base, std::vector<std::string>& out) {
  for (const TextField& f : TextFields()) {
    if (f.table != which) continue;
    // Not in a's text form: its byte is in the hidden of a's table.
    const toml::node* n = own == nullptr ? nullptr : own->get(f.key);
    if (n == nullptr) continue;
    const bool named = base != nullptr && base->contains(f.key);
    bool differs = false;
    for (int j = f.byte; j < f.byte + f.width; ++j) {
      const uint8_t there = named ? ArchiveByte(w.base, block, j) : DefaultImageByte(block, j);
      differs = differs || ArchiveByte(w.a, block, j) != there;
    }
    if (differs) out.push_back(LineOf(w.own, *n));
  }
}

// a's hidden of a table where it gives other bytes than the base's.
std::optional<std::string> HiddenLine(const Against& w, const toml::table* own,
                                      const toml::table* base, bool forced) {
  const HiddenBytes mine = HiddenOf(own);
  if (!forced && mine == HiddenOf(base)) return std::nullopt;
  if (mine.empty()) return std::string(kNoHidden);
  return LineOf(w.own, *own->get(kHiddenKey));
}

void TopLines(Against& w, std::vector<std::string>& out) {
  const toml::node* mine = w.own.root.get(kDescriptionKey);
  const toml::node* theirs = w.b.get(kDescriptionKey);
  // A description the text form cannot hold is kept in the hidden bytes,
  // counted from the default description: only a hidden table here takes
  // the base's description away.
  std::optional<std::string> hidden = HiddenLine(w, &w.own.root, &w.b, theirs && !mine);
  const std::string base_text =
      theirs != nullptr ? theirs->value_or(std::string()) : std::string(kDefaultDescription);
  // And it takes it away in any case, so a's description goes with it.
  if (mine != nullptr && (hidden || mine->value_or(std::string()) != base_text))
    out.push_back(LineOf(w.own, *mine));
  if (hidden) out.push_back(*hidden);
}

void ModeLines(Against& w, int mode, std::vector<std::string>& out) {
  const toml::table* own = ModeTableNumbered(w.own.root, mode);
  const toml::table* base = ModeTableNumbered(w.b, mode);
  if (own != nullptr) {
    FieldLines(w, FieldTable::kMode, mode, own, base, out);
    if (auto h = HiddenLine(w, own, base, false)) out.push_back(*h);
    return;
  }
  if (base == nullptr) return;
  // a holds the default record here, past its count, so its text form has
  // no table for it: each key of the base's that differs is set back.
  const toml::table* reset = ModeTableNumbered(Defaults(w).root, mode);
  for (const TextField& f : TextFields()) {
    if (f.table != FieldTable::kMode || !base->contains(f.key)) continue;
    if (!BytesDiffer(w.a, w.base, mode, f.byte, f.width)) continue;
    if (const toml::node* n = reset == nullptr ? nullptr : reset->get(f.key))
      out.push_back(LineOf(Defaults(w), *n));
  }
  if (!HiddenOf(base).empty()) out.emplace_back(kNoHidden);
}

// A base written by export keeps a record past its mode count in
// [unused_blocks]: such a block is set as a whole there, never as a mode.
bool BaseHoldsAsUnused(const Against& w, int block) {
  const toml::table* unused = TableIn(w.b, kUnusedBlocksKey);
  return unused != nullptr && unused->contains(std::to_string(block));
}

void UnusedBlockLines(Against& w, std::vector<std::string>& out) {
  const toml::table* own = TableIn(w.own.root, kUnusedBlocksKey);
  for (int block = 2; block < kBlockCount; ++block) {
    if (block < kFirstUnusedBlock && !BaseHoldsAsUnused(w, block)) continue;
    if (!BytesDiffer(w.a, w.base, block, 0, kBlockSize)) continue;
    const std::string key = std::to_string(block);
    const toml::node* n = own == nullptr ? nullptr : own->get(key);
    if (n != nullptr) {
      out.push_back(LineOf(w.own, *n));
      continue;
    }
    // a's text form leaves out a block of zeros, and holds a record of a
    // mode as its fields.
    const uint8_t* start = &w.a[kArchiveImageOffset + static_cast<size_t>(block * kBlockSize)];
    out.push_back(key + " = \"" + HexBytes(start, kBlockSize) + "\"");
  }
}

void Section(std::string& out, std::string_view heading, const std::vector<std::string>& lines) {
  if (lines.empty()) return;
  out += "\n";
  out += heading;
  out += "\n";
  for (const std::string& line : lines) out += line + "\n";
}

std::string Header(std::span<const TextFile> base) {
  std::string names;
  std::string listed;
  for (const TextFile& f : base) {
    names += (names.empty() ? "" : " ") + f.name;
    listed += (listed.empty() ? "" : " + ") + f.name;
  }
  return "# What this codeplug holds beyond " + listed +
         ", in rptctl's text form.\n"
         "# Each key here takes the place of the base's; a hidden table takes the\n"
         "# place of the base's whole, and \"hidden = {}\" leaves none. Turn it back\n"
         "# into an archive file with:\n"
         "#   rptctl import " +
         names + " THIS.toml -o NAME.UDT\n";
}

}  // namespace

bool CodeplugToTextAgainst(const ArchiveBytes& a, std::span<const TextFile> base, std::string& out,
                           std::vector<TextProblem>& problems) {
  toml::table b;
  ArchiveBytes base_bytes{};
  if (!ReadCodeplugTables(base, b, base_bytes, problems)) return false;
  ParsedText own;
  const bool parsed = Parse(CodeplugToText(a, RecordsPastCount::kAsModes), own);
  Against w{a, base_bytes, own, b, std::nullopt};

  std::string text = Header(base);
  std::vector<std::string> lines;
  TopLines(w, lines);
  if (!lines.empty()) text += "\n";
  for (const std::string& line : lines) text += line + "\n";
  lines.clear();
  FieldLines(w, FieldTable::kGlobal, 0, TableIn(own.root, kGlobalKey), TableIn(b, kGlobalKey),
             lines);
  if (auto h = HiddenLine(w, TableIn(own.root, kGlobalKey), TableIn(b, kGlobalKey), false))
    lines.push_back(*h);
  Section(text, "[global]", lines);
  lines.clear();
  FieldLines(w, FieldTable::kModeWide, 1, TableIn(own.root, kModeWideKey),
             TableIn(b, kModeWideKey), lines);
  Section(text, "[mode_wide]", lines);
  for (int m = 1; m <= kMaxModes; ++m) {
    if (BaseHoldsAsUnused(w, m)) continue;  // an unused block: below
    lines = {"number = " + std::to_string(m)};
    ModeLines(w, m, lines);
    if (lines.size() > 1) Section(text, "[[mode]]", lines);
  }
  lines.clear();
  UnusedBlockLines(w, lines);
  Section(text, "[unused_blocks]", lines);

  // The promise, kept or refused: the base with this laid over it is a.
  std::vector<TextFile> all(base.begin(), base.end());
  all.push_back({"the difference", text});
  ArchiveBytes back{};
  std::vector<TextProblem> none;
  if (!parsed || !CodeplugFromTexts(all, back, none) || back != a) {
    problems.push_back({0, {}, "cannot be written as a difference from the base; nothing was written"});
    return false;
  }
  out = text;
  return true;
}
