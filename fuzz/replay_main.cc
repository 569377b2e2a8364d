// Runs a fuzz target on every file of the corpus directories (or files)
// given, in name order, as an ordinary test: the build without libFuzzer
// keeps every input that ever found a fault passing. An empty corpus fails,
// so that a corpus that went missing is not a silent pass, and so does an
// input larger than the target takes. -rpt_input_limit=1 prints that size.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  AnswerInputLimitQuestion(argc, argv, RptFuzzInputLimit());
  std::vector<fs::path> inputs;
  for (int i = 1; i < argc; ++i) {
    fs::path arg = argv[i];
    if (fs::is_directory(arg)) {
      for (const auto& e : fs::directory_iterator(arg)) {
        if (e.is_regular_file()) inputs.push_back(e.path());
      }
    } else if (fs::is_regular_file(arg)) {
      inputs.push_back(arg);
    }
  }
  std::sort(inputs.begin(), inputs.end());
  if (inputs.empty()) {
    std::fprintf(stderr, "no corpus files found\n");
    return 1;
  }
  for (const fs::path& path : inputs) {
    // Named first, so that the input that fails is the last one named.
    std::printf("%s\n", path.c_str());
    std::fflush(stdout);
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // libFuzzer would cut it there: what lies past it is never tried.
    if (bytes.size() > RptFuzzInputLimit()) {
      std::fprintf(stderr, "%zu bytes, more than the target takes (%zu)\n", bytes.size(),
                   RptFuzzInputLimit());
      return 1;
    }
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
  }
  std::printf("%zu inputs replayed\n", inputs.size());
  return 0;
}
