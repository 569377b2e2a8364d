// Where a unit test finds the source tree and the build, and a whole file
// read in one go: ctest passes both directories in the environment, and a
// test run by hand from build/tests falls back to where they usually lie.
#ifndef TESTS_HARNESS_TEST_DIRS_H_
#define TESTS_HARNESS_TEST_DIRS_H_

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

inline std::string BuildDir() {
  const char* b = std::getenv("RPT_BUILD_DIR");
  return b ? b : std::filesystem::current_path().parent_path().string();
}

// A release build names its sources relative to the tree (-ffile-prefix-map),
// so the tree is then taken to hold the build folder.
inline std::string SourceDir() {
  const char* src = std::getenv("RPT_SOURCE_DIR");
  if (src) return src;
  std::filesystem::path here(__FILE__);
  if (here.is_relative()) return std::filesystem::path(BuildDir()).parent_path().string();
  return here.parent_path().parent_path().parent_path().string();
}

inline std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

#endif  // TESTS_HARNESS_TEST_DIRS_H_
