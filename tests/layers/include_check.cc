// Reads every #include "..." line of the tree's sources and fails when one
// points up the order of the folders or when modules (a .h and its .cc)
// include each other, directly or through others. The order and the cycles
// still to be broken are in the layers file (tests/layers/layers.txt).
//
// Tests, their fixtures, the harness, benchmarks and fuzz targets are not
// checked: they stand above everything they test.
//
//   include_check SOURCE_DIR LAYERS_FILE
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// One folder's place in the order. Rank counts up from 0 in the order of the layers file, so a
// higher rank stands above a lower one. A folder with `only` set still has a rank, which is used
// when other folders include it.
struct Layer {
  int rank = 0;
  bool only = false;              // may include just the folders listed
  std::set<std::string> allowed;  // with only
};

struct Layers {
  std::map<std::string, Layer> folders;
  std::vector<std::set<std::string>> known_cycles;
  // Runs parallel to known_cycles: entry i is the line of the layers file that declared cycle i,
  // so both must be appended to together.
  std::vector<int> known_cycle_lines;
};

struct Include {
  std::string file;  // relative to the source root
  int line = 0;
  std::string target;
};

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

// Fills `layers` from the file, one entry a line. For the lines `base`, `net` and `app: base` the
// ranks are 0, 1 and 2: net may include base but not the reverse, and app may include base but not
// net, though net stands below it.
bool ReadLayers(const std::string& path, Layers& layers) {
  std::ifstream in(path);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
    return false;
  }
  int rank = 0;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    // Cutting at the hash leaves a pure comment line without words, so it is skipped below. It has
    // been counted by then, which keeps the reported line numbers equal to those in the file.
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::vector<std::string> words = Words(line);
    if (words.empty()) continue;
    if (words[0] == "known-cycle:") {
      // Kept as a set, so the order in which the modules are written does not matter when main
      // compares it with a cycle it found.
      layers.known_cycles.emplace_back(words.begin() + 1, words.end());
      layers.known_cycle_lines.push_back(number);
      continue;
    }
    Layer layer;
    layer.rank = rank++;
    std::string name = words[0];
    if (!name.empty() && name.back() == ':') {
      name.pop_back();
      layer.only = true;
      layer.allowed.insert(words.begin() + 1, words.end());
    }
    // A second line for the same folder replaces the first and takes the later, higher rank.
    layers.folders[name] = layer;
  }
  return true;
}

// The word "fixture" counts in the file name alone, while the three folders count only at the top
// of the tree.
bool IsTestFile(const std::string& rel) {
  const std::string name = fs::path(rel).filename().string();
  if (name.ends_with("_test.cc") || name.find("fixture") != std::string::npos) return true;
  for (const char* top : {"tests/", "bench/", "fuzz/"}) {
    if (rel.starts_with(top)) return true;
  }
  return false;
}

// The first path component, so net/http/a.h belongs to net. Without a slash the whole string comes
// back, which is why main drops such paths before calling this.
std::string FolderOf(const std::string& rel) { return rel.substr(0, rel.find('/')); }

// A module is its path without .h or .cc.
std::string ModuleOf(const std::string& rel) {
  return (fs::path(rel).parent_path() / fs::path(rel).stem()).string();
}

std::vector<Include> ReadIncludes(const fs::path& root, const std::string& rel) {
  std::ifstream in(root / rel);
  std::vector<Include> out;
  int number = 0;
  for (std::string line; std::getline(in, line);) {
    ++number;
    size_t i = line.find_first_not_of(" \t");
    if (i == std::string::npos || line.compare(i, 8, "#include") != 0) continue;
    size_t open = line.find('"', i);
    if (open == std::string::npos) continue;  // <...>: not ours
    size_t close = line.find('"', open + 1);
    if (close == std::string::npos) continue;
    out.push_back({rel, number, line.substr(open + 1, close - open - 1)});
  }
  return out;
}

// Why an include from folder `from` of folder `to` points up; empty when
// it does not.
std::string Upward(const Layers& layers, const std::string& from, const std::string& to) {
  // Comes before the lookups, so includes within one folder pass even if the layers file does not
  // list it.
  if (from == to) return {};
  auto f = layers.folders.find(from);
  auto t = layers.folders.find(to);
  if (f == layers.folders.end()) return from + "/ is not in the order of the folders";
  if (t == layers.folders.end()) return to + "/ is not in the order of the folders";
  if (f->second.only) {
    // The list alone decides here and rank is not consulted, so a listed folder is accepted even
    // if it stands above.
    if (f->second.allowed.count(to) != 0) return {};
    std::string names;
    for (const std::string& a : f->second.allowed) names += " " + a + "/";
    return from + "/ includes only its own folder and" + (names.empty() ? " no other" : names);
  }
  if (t->second.rank > f->second.rank) return "it points up: " + to + "/ stands above " + from + "/";
  return {};
}

// Strongly connected components of more than one module (Tarjan).
std::vector<std::set<std::string>> Cycles(const std::map<std::string, std::set<std::string>>& edges) {
  std::map<std::string, int> index, low;
  std::set<std::string> on_stack;
  std::vector<std::string> stack;
  std::vector<std::set<std::string>> out;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& v) {
    index[v] = low[v] = next++;
    stack.push_back(v);
    on_stack.insert(v);
    auto it = edges.find(v);
    if (it != edges.end()) {
      for (const std::string& w : it->second) {
        if (index.count(w) == 0) {
          visit(w);
          low[v] = std::min(low[v], low[w]);
        } else if (on_stack.count(w) != 0) {
          // Only modules still on the stack count. One already popped belongs to a finished
          // component, and taking its index would wrongly tie the two together.
          low[v] = std::min(low[v], index[w]);
        }
      }
    }
    // A lower low[v] means v reaches a module visited earlier, so it stays on the stack for that
    // one to collect. With a and b including each other, a gets index 0 and b index 1; low[b]
    // drops to 0, so b returns here, and a then pops both as one component.
    if (low[v] != index[v]) return;
    std::set<std::string> component;
    for (;;) {
      std::string w = stack.back();
      stack.pop_back();
      on_stack.erase(w);
      component.insert(w);
      if (w == v) break;
    }
    if (component.size() > 1) out.push_back(component);
  };
  for (const auto& [v, _] : edges) {
    if (index.count(v) == 0) visit(v);
  }
  return out;
}

std::string Joined(const std::set<std::string>& modules) {
  std::string text;
  for (const std::string& m : modules) text += (text.empty() ? "" : " ") + m;
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: include_check SOURCE_DIR LAYERS_FILE\n");
    return 2;
  }
  const fs::path root = argv[1];
  const std::string layers_path = argv[2];
  Layers layers;
  if (!ReadLayers(layers_path, layers)) return 2;

  std::vector<std::string> sources;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name.starts_with(".") || name.starts_with("build") || name == "demo")) {
      // `continue` alone would skip just this entry; the iterator would still descend into the
      // folder.
      it.disable_recursion_pending();
      continue;
    }
    if (!it->is_regular_file()) continue;
    const std::string ext = it->path().extension().string();
    if (ext != ".h" && ext != ".cc") continue;
    std::string rel = fs::relative(it->path(), root).string();
    if (rel.find('/') == std::string::npos || IsTestFile(rel)) continue;
    sources.push_back(rel);
  }
  // Directory iteration has no specified order; sorting keeps the reports the same from run to
  // run.
  std::sort(sources.begin(), sources.end());

  int failures = 0;
  std::map<std::string, std::set<std::string>> edges;
  std::map<std::pair<std::string, std::string>, Include> edge_lines;
  for (const std::string& rel : sources) {
    for (const Include& inc : ReadIncludes(root, rel)) {
      if (inc.target.find('/') == std::string::npos) continue;  // a header beside a generated one
      std::string why = Upward(layers, FolderOf(rel), FolderOf(inc.target));
      if (!why.empty()) {
        std::printf("%s:%d: #include \"%s\": %s\n", rel.c_str(), inc.line, inc.target.c_str(),
                    why.c_str());
        ++failures;
      }
      const std::string from = ModuleOf(rel);
      const std::string to = ModuleOf(inc.target);
      // A .cc including its own .h gives the same module twice and adds no edge. An include that
      // points up still adds one, so it can be reported again as part of a cycle.
      if (from == to || IsTestFile(inc.target)) continue;
      edges[from].insert(to);
      // emplace keeps the first include found for a pair of modules. If net/a.cc and net/a.h both
      // include net/b.h, the line shown is from net/a.cc, which sorts first.
      edge_lines.emplace(std::make_pair(from, to), inc);
    }
  }

  std::vector<bool> known_seen(layers.known_cycles.size(), false);
  for (const std::set<std::string>& cycle : Cycles(edges)) {
    // The sets must be equal. A known cycle that gains a module therefore fails twice: here as a
    // new cycle, and below as a known one that has changed.
    auto known = std::find(layers.known_cycles.begin(), layers.known_cycles.end(), cycle);
    if (known != layers.known_cycles.end()) {
      known_seen[static_cast<size_t>(known - layers.known_cycles.begin())] = true;
      continue;
    }
    std::printf("modules that include each other: %s\n", Joined(cycle).c_str());
    for (const auto& [edge, inc] : edge_lines) {
      if (cycle.count(edge.first) != 0 && cycle.count(edge.second) != 0) {
        std::printf("  %s:%d: #include \"%s\"\n", inc.file.c_str(), inc.line, inc.target.c_str());
      }
    }
    ++failures;
  }
  for (size_t i = 0; i < known_seen.size(); ++i) {
    if (known_seen[i]) continue;
    std::printf("%s:%d: this known cycle is gone (or has changed): take its line out\n",
                layers_path.c_str(), layers.known_cycle_lines[i]);
    ++failures;
  }
  if (failures == 0) std::printf("%zu sources, no include points up, no cycle beyond the known ones\n",
                                 sources.size());
  // 1 means the tree broke a rule; 2, returned earlier, means the check could not start.
  return failures == 0 ? 0 : 1;
}
