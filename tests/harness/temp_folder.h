// A folder of a test's own under the system's temporary directory, made
// when the test starts and removed with everything in it when it ends, and
// the few things a test does with the files in it.
#ifndef TESTS_HARNESS_TEMP_FOLDER_H_
#define TESTS_HARNESS_TEMP_FOLDER_H_

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

struct TempFolder {
  // The folder's name begins with prefix, so that one left behind by a
  // crashed test says whose it is.
  explicit TempFolder(std::string_view prefix = "rpt-test") {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    std::string tmpl = (base / (std::string(prefix) + "-XXXXXX")).string();
    if (::mkdtemp(tmpl.data()) != nullptr) path = tmpl;
  }
  ~TempFolder() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::string Path(std::string_view name) const { return path + "/" + std::string(name); }
  void Put(std::string_view name, std::string_view bytes) const {
    std::ofstream(Path(name), std::ios::binary) << bytes;
  }
  std::string Get(std::string_view name) const {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  bool Exists(std::string_view name) const { return std::filesystem::exists(Path(name)); }

  std::string path;  // empty only when the folder could not be made
};

#endif  // TESTS_HARNESS_TEMP_FOLDER_H_
