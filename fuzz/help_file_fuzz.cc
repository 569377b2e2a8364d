// The help file as any bytes: every topic page draws within the screen and
// returns at the first key, with the key taken.
#include <cstdint>
#include <string_view>

#include "fuzz/fuzz_support.h"
#include "platform/files.h"
#include "prog/programmer_tables.h"
#include "shell/help.h"

// The topic, then a help file one byte past what the programs read of it.
FUZZ_INPUT_LIMIT(1 + kMaxTextFile + 1)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzReader in{{data, size}};
  const uint8_t pick = in.Byte();
  const auto group = static_cast<HelpGroup>(1 + pick % kHelpGroups);
  const auto topic = static_cast<HelpTopic>((pick >> 3) % kHelpTopicsPerGroup);
  PutScratchFile(kHelpFileName, std::string_view(reinterpret_cast<const char*>(in.rest.data()), in.rest.size()));

  TestPlatform tp;
  tp.p.files.current_directory = FuzzScratchDir();
  Shell sh{&tp.p, &kProgrammerTables, {}};
  tp.terminal.Press({F(10)});
  FuzzCheck(RunScript([&] { ShowHelp(sh, group, topic); }), "the help page did not return at a key");
  FuzzCheck(!KeyWaitingNow(tp.p), "the key that closed the page was left");
  FuzzCheck(tp.p.files.counters.bytes_read <= kMaxTextFile, "the help file was read past its bound");
  return 0;
}
