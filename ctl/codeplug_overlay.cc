// Laying text forms over each other on their parsed tables. Nodes are moved,
// never copied, from a later file into the tables before it: toml++ keeps a
// node's file and line only through a move, and every problem the reader
// finds afterwards must name the file that holds the node.
#include "ctl/codeplug_overlay.h"

#include <algorithm>
#include <bitset>
#include <charconv>
#include <optional>
#include <set>

#include "ctl/codeplug_fields.h"
#include "ctl/codeplug_text_shape.h"
#include "ctl/codeplug_text_tables.h"

namespace {

std::optional<int64_t> NumberOf(const toml::node& item) {
  const toml::table* t = item.as_table();
  if (t == nullptr) return std::nullopt;
  const toml::node* n = t->get(kNumberKey);
  if (n == nullptr || !n->is_integer()) return std::nullopt;
  return n->as_integer()->get();
}

toml::table* TableIn(toml::table& t, std::string_view key) {
  toml::node* n = t.get(key);
  return n == nullptr ? nullptr : n->as_table();
}

// The bytes of a block that a hidden table's entries cover, judged by their
// offsets and lengths alone: an entry the reader will refuse anyway may
// take an earlier key's place first, and nothing is lost by that.
std::bitset<kBlockSize> BytesCovered(const toml::node& hidden) {
  std::bitset<kBlockSize> covered;
  const toml::table* t = hidden.as_table();
  if (t == nullptr) return covered;
  for (auto&& [k, v] : *t) {
    const std::string_view key = k.str();
    size_t offset = 0;
    auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), offset);
    const auto* hex = v.as_string();
    if (error != std::errc() || end != key.data() + key.size() || hex == nullptr) continue;
    for (size_t i = offset; i < offset + hex->get().size() / 2 && i < kBlockSize; ++i)
      covered.set(i);
  }
  return covered;
}

// Takes out of t the keys of the fields of `which` that give a covered byte.
void DropFieldsUnder(toml::table& t, FieldTable which, const std::bitset<kBlockSize>& covered) {
  for (const TextField& f : TextFields()) {
    if (f.table != which) continue;
    for (int j = 0; j < f.width; ++j) {
      if (!covered.test(static_cast<size_t>(f.byte + j))) continue;
      t.erase(f.key);
      break;
    }
  }
}

// Before any key of `later` goes in: each hidden table of it takes the
// place of the earlier keys that give one of its bytes. Done first, so that
// a file's own keys are never the ones taken out.
void DropWhatLaterHiddenGives(toml::table& earlier, const toml::table& later) {
  if (later.contains(kHiddenKey)) earlier.erase(kDescriptionKey);
  const toml::node* later_global = later.get(kGlobalKey);
  toml::table* global = TableIn(earlier, kGlobalKey);
  if (later_global != nullptr && later_global->is_table() && global != nullptr) {
    if (const toml::node* h = later_global->as_table()->get(kHiddenKey))
      DropFieldsUnder(*global, FieldTable::kGlobal, BytesCovered(*h));
  }
  const toml::node* later_modes = later.get(kModeKey);
  if (later_modes == nullptr || !later_modes->is_array()) return;
  std::set<int64_t> seen;
  for (const toml::node& item : *later_modes->as_array()) {
    std::optional<int64_t> number = NumberOf(item);
    if (!number || !seen.insert(*number).second) continue;
    const toml::node* h = item.as_table()->get(kHiddenKey);
    if (h == nullptr) continue;
    const std::bitset<kBlockSize> covered = BytesCovered(*h);
    // Cast back: the table is earlier's own, and earlier is not const.
    if (auto* mode = const_cast<toml::table*>(ModeTableNumbered(earlier, *number)))
      DropFieldsUnder(*mode, FieldTable::kMode, covered);
    toml::table* mode_wide = TableIn(earlier, kModeWideKey);
    if (*number == 1 && mode_wide != nullptr)
      DropFieldsUnder(*mode_wide, FieldTable::kModeWide, covered);
  }
}

void MergeTable(toml::table& into, toml::table&& from);

// A later file's [[mode]] tables, each into the earlier mode of its number.
// One that has no number, or whose number came earlier in the same file,
// is added as it stands, so that the reader names it.
void MergeModes(toml::array& into, toml::array&& from) {
  std::set<int64_t> seen;
  for (toml::node& item : from) {
    std::optional<int64_t> number = NumberOf(item);
    toml::table* mode = nullptr;
    if (number && seen.insert(*number).second) {
      for (toml::node& old : into) {
        if (NumberOf(old) == number) {
          mode = old.as_table();
          break;
        }
      }
    }
    if (mode == nullptr) {
      into.push_back(std::move(item));
      continue;
    }
    // Its number goes in too, so that a second table of that number in the
    // same file is told it came at this file's line.
    MergeTable(*mode, std::move(*item.as_table()));
  }
}

void MergeTable(toml::table& into, toml::table&& from) {
  for (auto&& [k, v] : from) {
    toml::node* there = into.get(k.str());
    if (there != nullptr && k.str() != kHiddenKey) {
      if (there->is_table() && v.is_table()) {
        MergeTable(*there->as_table(), std::move(*v.as_table()));
        continue;
      }
      if (k.str() == kModeKey && there->is_array() && v.is_array()) {
        MergeModes(*there->as_array(), std::move(*v.as_array()));
        continue;
      }
    }
    // Key and value both from the later file, for its line in messages.
    into.erase(k.str());
    into.insert(toml::key(k), std::move(v));
  }
}

// Problems of several files in the order the files were given, each file's
// by line.
void SortByFile(std::span<const TextFile> files, std::vector<TextProblem>& problems) {
  auto rank = [&](const TextProblem& p) {
    for (size_t i = 0; i < files.size(); ++i) {
      if (files[i].name == p.file) return i;
    }
    return files.size();
  };
  std::stable_sort(problems.begin(), problems.end(),
                   [&](const TextProblem& a, const TextProblem& b) {
                     const size_t ra = rank(a);
                     const size_t rb = rank(b);
                     return ra != rb ? ra < rb : a.line < b.line;
                   });
}

}  // namespace

const toml::table* ModeTableNumbered(const toml::table& root, int64_t number) {
  const toml::node* modes = root.get(kModeKey);
  if (modes == nullptr || !modes->is_array()) return nullptr;
  for (const toml::node& item : *modes->as_array()) {
    if (NumberOf(item) == number) return item.as_table();
  }
  return nullptr;
}

bool MergedCodeplugTables(std::span<const TextFile> files, toml::table& out,
                          std::vector<TextProblem>& problems) {
  bool ok = true;
  // The files laid over the base may hold nothing; the base may not.
  if (!files.empty() && !CheckTextFormHasKeys(files[0].text, problems)) {
    problems.back().file = files[0].name;
    ok = false;
  }
  for (size_t i = 0; i < files.size(); ++i) {
    toml::table t;
    if (!ParseCodeplugText(files[i].text, files[i].name, t, problems)) {
      ok = false;
      continue;
    }
    if (i == 0) {
      out = std::move(t);
      continue;
    }
    DropWhatLaterHiddenGives(out, t);
    MergeTable(out, std::move(t));
  }
  return ok;
}

bool ReadCodeplugTables(std::span<const TextFile> files, toml::table& merged, ArchiveBytes& out,
                        std::vector<TextProblem>& problems) {
  std::vector<TextProblem> found;
  if (!MergedCodeplugTables(files, merged, found) || !CodeplugFromTable(merged, out, found)) {
    SortByFile(files, found);
    problems.insert(problems.end(), found.begin(), found.end());
    return false;
  }
  return true;
}

bool CodeplugFromTexts(std::span<const TextFile> files, ArchiveBytes& out,
                       std::vector<TextProblem>& problems) {
  toml::table merged;
  return ReadCodeplugTables(files, merged, out, problems);
}
