/*
 * Gives fuzz targets their input parts, keystrokes, scratch files and failure check. Input is
 * consumed front to back through FuzzReader, whose reads all shorten the same span, so the order
 * of calls decides which bytes each value gets. The file helpers go through FuzzScratchDir, which
 * makes the directory on first use and keeps its path in g_scratch for the rest of the process.
 */
#include "fuzz/fuzz_support.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <system_error>

namespace {

namespace fs = std::filesystem;

// The keys a high byte stands for.
constexpr Key kSpecialKeys[] = {
    F(1), F(2), F(3), F(4), F(5), F(6), F(7), F(8), F(9), F(10),
    kUp, kDown, kLeft, kRight, kShiftTab, kIns, kDel,
    Ext(kScanHome), Ext(kScanEnd), Ext(kScanPgUp), Ext(kScanPgDn),
    kEnter, kEnter, kEsc, kTab, kBackspace, Ch('Y'), Ch('N'), Ch(' '), Ch('0'), Ch('1'), Ch('A'),
};
// KeysOf masks an index with 0x1F, so the table must hold exactly 32 entries.
static_assert(std::size(kSpecialKeys) == 32);

std::string g_scratch;

void RemoveScratch() {
  std::error_code ec;
  if (!g_scratch.empty()) fs::remove_all(g_scratch, ec);
}

}  // namespace

const std::string& FuzzScratchDir() {
  if (g_scratch.empty()) {
    std::error_code ec;
    fs::path base = fs::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string pattern = (base / "rpt-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's inside pattern, so the string holds the real path only after this
    // call.
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::perror("rpt fuzz: scratch directory");
      std::abort();
    }
    g_scratch = pattern;
    // Registered after g_scratch was constructed, so the handler runs before that string is
    // destroyed.
    std::atexit(RemoveScratch);
  }
  return g_scratch;
}

void ClearScratchExcept(std::span<const std::string_view> keep) {
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(FuzzScratchDir(), ec)) {
    std::string name = e.path().filename().string();
    if (std::find(keep.begin(), keep.end(), name) == keep.end()) fs::remove_all(e.path(), ec);
  }
}

void PutScratchFile(std::string_view name, std::string_view bytes) {
  std::ofstream(FuzzScratchDir() + "/" + std::string(name), std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string GetScratchFile(std::string_view name) {
  // A file that cannot be opened reads as an empty string, just like an empty file.
  std::ifstream in(FuzzScratchDir() + "/" + std::string(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<Key> KeysOf(std::span<const uint8_t> bytes) {
  std::vector<Key> keys;
  keys.reserve(bytes.size());
  for (uint8_t b : bytes) {
    // Ctrl+C's exit question ends the process at F2, which a fuzz run cannot
    // outlive; the menus' own exit questions are still reached through F10.
    if (b == 0x03) continue;
    // High bytes repeat every 32 values: 0x85 and 0xA5 both give index 5, F6.
    keys.push_back(b < 0x80 ? Ch(static_cast<char>(b)) : kSpecialKeys[b & 0x1F]);
  }
  return keys;
}

uint8_t FuzzReader::Byte() {
  if (rest.empty()) return 0;
  uint8_t b = rest.front();
  rest = rest.subspan(1);
  return b;
}

uint16_t FuzzReader::Word() {
  // The low byte is read in its own statement because the operands of | have no fixed order; 0x34
  // then 0x12 gives 0x1234.
  uint8_t lo = Byte();
  return static_cast<uint16_t>(lo | Byte() << 8);
}

std::span<const uint8_t> FuzzReader::Take(size_t n) {
  // Clamped first, since first() and subspan() must not go past the span's end.
  n = std::min(n, rest.size());
  std::span<const uint8_t> part = rest.first(n);
  rest = rest.subspan(n);
  return part;
}

std::string FuzzReader::Text(size_t n) {
  std::span<const uint8_t> part = Take(n);
  return std::string(part.begin(), part.end());
}

void FuzzCheck(bool ok, std::string_view what) {
  if (ok) return;
  // The precision bounds the print, as a string_view need not end in a NUL.
  std::fprintf(stderr, "fuzz check failed: %.*s\n", static_cast<int>(what.size()), what.data());
  std::abort();
}

void AnswerInputLimitQuestion(int argc, char** argv, size_t limit) {
  for (int i = 1; i < argc; ++i) {
    if (std::string_view(argv[i]) != "-rpt_input_limit=1") continue;
    std::printf("%zu\n", limit);
    std::exit(0);
  }
}
