// What the fuzz targets share: a scratch directory of their own for the
// files a target lays out, keys made from input bytes, a reader of the
// input's parts, and the check that stops a run the way a sanitizer does.
//
// A target is one LLVMFuzzerTestOneInput. The fuzz build links it with
// libFuzzer; the ordinary build links it with replay_main.cc, which runs it
// on every file of its seed corpus as a test.
#ifndef FUZZ_FUZZ_SUPPORT_H_
#define FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tests/harness/test_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// The largest input a target takes: the most of such a file the programs
// ever read (and a byte past it, where a longer file behaves otherwise),
// with the bytes the target spends on choosing its way. Each target names
// it once, from the programs' own bounds:
//   FUZZ_INPUT_LIMIT(1 + kMaxTextFile + 1)
// run.sh asks a target for it (-rpt_input_limit=1 prints it and ends the
// program, before libFuzzer reads its flags) and runs it with that -max_len;
// the replay test holds every corpus input to it.
#define FUZZ_INPUT_LIMIT(bytes)                                               \
  extern "C" size_t RptFuzzInputLimit() { return (bytes); }                   \
  extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {              \
    AnswerInputLimitQuestion(*argc, *argv, RptFuzzInputLimit());              \
    return 0;                                                                 \
  }
extern "C" size_t RptFuzzInputLimit();
// Prints limit and ends the process when argv asks -rpt_input_limit=1.
void AnswerInputLimitQuestion(int argc, char** argv, size_t limit);

// A directory of this process's own, made at the first call and removed
// with everything in it when the process ends.
const std::string& FuzzScratchDir();
// Removes everything in the scratch directory but the names given.
void ClearScratchExcept(std::span<const std::string_view> keep);
// Writes bytes as the file name in the scratch directory.
void PutScratchFile(std::string_view name, std::string_view bytes);
std::string GetScratchFile(std::string_view name);

// One keystroke for each byte: bytes below 0x80 are that character, the
// others pick one of the keys the programs answer to (function keys,
// arrows, Enter, Esc, ...), so that short inputs reach deep into menus.
std::vector<Key> KeysOf(std::span<const uint8_t> bytes);

// The input taken apart front to back; past its end every read is zero or
// empty.
struct FuzzReader {
  std::span<const uint8_t> rest;
  uint8_t Byte();
  uint16_t Word();  // little-endian
  std::span<const uint8_t> Take(size_t n);  // at most n bytes
  std::string Text(size_t n);
};

// Reports a broken invariant and aborts, so that libFuzzer keeps the input
// and the replay test fails.
void FuzzCheck(bool ok, std::string_view what);

#endif  // FUZZ_FUZZ_SUPPORT_H_
