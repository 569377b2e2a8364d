/*
 * Takes names such as "virtual:ftdi#2" apart into model and unit, in any letter case, and gives
 * each numbered unit a memory file of its own.
 */
#include "platform/virtual_line_name.h"

#include <cctype>

bool ParseVirtualLine(std::string_view what, VirtualLineName& name) {
  constexpr std::string_view kVirtual = "virtual";
  auto lower = [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); };
  if (what.size() < kVirtual.size()) return false;
  for (size_t i = 0; i < kVirtual.size(); ++i) {
    if (lower(what[i]) != kVirtual[i]) return false;
  }
  std::string_view rest = what.substr(kVirtual.size());
  if (!rest.empty() && rest[0] != ':' && rest[0] != '#') return false;
  name = {};
  const size_t hash = rest.find('#');
  if (!rest.empty() && rest[0] == ':') {
    // In ":ftdi#2" the hash is at 5, so four characters from 1 on give "ftdi".
    for (char c : rest.substr(1, hash == std::string_view::npos ? std::string_view::npos : hash - 1))
      name.model += lower(c);
  }
  if (hash == std::string_view::npos) return true;
  std::string_view digits = rest.substr(hash + 1);
  // More than three digits are refused before any are added up, so unit cannot overflow. A bad
  // number still returns true, with unit -1.
  int unit = digits.empty() || digits.size() > 3 ? -1 : 0;
  for (char c : digits) {
    if (c < '0' || c > '9') unit = -1;
    if (unit >= 0) unit = unit * 10 + (c - '0');
  }
  name.unit = unit >= 1 && unit <= kMaxVirtualUnit ? unit : -1;
  return true;
}

bool IsVirtualLine(std::string_view what, std::string& model) {
  VirtualLineName name;
  if (!ParseVirtualLine(what, name)) return false;
  model = name.model;
  return true;
}

std::string UnitMemoryFile(const std::string& memory_file, int unit) {
  if (memory_file.empty() || unit <= 0) return memory_file;
  const size_t name_at = memory_file.rfind('/') == std::string::npos ? 0 : memory_file.rfind('/') + 1;
  size_t dot = memory_file.rfind('.');
  // A dot in a folder's name or at the start of the file's name begins no extension: unit 2 turns
  // "mem.bin" into "mem-2.bin", but "a.d/mem" into "a.d/mem-2".
  if (dot == std::string::npos || dot <= name_at) dot = memory_file.size();
  return memory_file.substr(0, dot) + "-" + std::to_string(unit) + memory_file.substr(dot);
}
