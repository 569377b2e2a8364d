// For rptctl's tests: a scratch folder to run in (-C), and one run of the
// program in this process with its output streams caught.
#ifndef CTL_CTL_TEST_FIXTURE_H_
#define CTL_CTL_TEST_FIXTURE_H_

#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "ctl/ctl.h"
#include "platform/clock.h"

struct CtlRun {
  int code = -1;
  std::string out;
  std::string err;
  // err with its lines joined where a long one was broken to fit (every
  // line end and the blanks after it as one blank), to look for a message
  // whole.
  std::string err_flat;
};

// The lines of text longer than rptctl's line width, but for commands to
// paste (kept whole on purpose) and words too long for any line.
inline std::vector<std::string> LinesTooLong(std::string text) {
  std::vector<std::string> out;
  // A terminal echoes the answer to a question and its line end; the
  // test's answers come without.
  for (size_t at = text.find("[y/N] "); at != std::string::npos; at = text.find("[y/N] ", at))
    text.insert(at += 6, "\n");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    while (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t last_cr = line.rfind('\r');  // a progress line redrawn in place
    if (last_cr != std::string::npos) line = line.substr(last_cr + 1);
    if (line.size() <= kLineWidth) continue;
    const size_t indent = line.find_first_not_of(' ');
    if (line.compare(indent, 7, "rptctl ") == 0) continue;
    if (line.find(' ', indent) == std::string::npos) continue;
    out.push_back(line);
  }
  return out;
}

inline std::string Flat(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    out += ' ';
    while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
  }
  return out;
}

struct CtlFixture {
  CtlFixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "rptctl.XXXXXX").string();
    dir = mkdtemp(pattern.data());
  }
  ~CtlFixture() { std::filesystem::remove_all(dir); }

  std::string Path(const std::string& name) const { return dir + "/" + name; }

  void WriteFile(const std::string& name, const std::string& content) const {
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  std::string ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(Path(name)); }

  // rptctl -C DIR ARGS..., with the given terminal flags.
  CtlRun Run(std::initializer_list<std::string> args, bool input_terminal = false) {
    std::vector<std::string> words = {"rptctl", "-C", dir};
    words.insert(words.end(), args.begin(), args.end());
    return RunWords(words, input_terminal);
  }
  // rptctl ARGS... as given, in this process's own directory.
  CtlRun RunPlain(std::initializer_list<std::string> args) {
    std::vector<std::string> words = {"rptctl"};
    words.insert(words.end(), args.begin(), args.end());
    return RunWords(words, false);
  }

  CtlRun RunWords(const std::vector<std::string>& words, bool input_terminal) {
    std::vector<const char*> argv;
    for (const std::string& w : words) argv.push_back(w.c_str());
    argv.push_back(nullptr);
    char* out_buf = nullptr;
    size_t out_len = 0;
    char* err_buf = nullptr;
    size_t err_len = 0;
    std::FILE* out =
        output_full ? std::fopen("/dev/full", "w") : open_memstream(&out_buf, &out_len);
    std::FILE* err = open_memstream(&err_buf, &err_len);
    CtlRun r;
    {
      auto ctl = std::make_unique<Ctl>();
      ctl->io.out = out;
      ctl->io.err = err;
      ctl->io.input_is_terminal = input_terminal;
      ctl->io.error_is_terminal = error_terminal;
      ctl->io.output_closed = output_closed;
      ctl->io.clock = &clock;
      ctl->io.interrupted = &interrupted;
      ctl->io.before_transfer = before_transfer;
      if (!answer.empty()) {
        answer_stream = fmemopen(answer.data(), answer.size(), "r");
        ctl->io.in = answer_stream;
      }
      r.code = RunCtl(*ctl, static_cast<int>(words.size()), argv.data());
    }
    std::fclose(out);
    std::fclose(err);
    if (answer_stream != nullptr) std::fclose(answer_stream);
    answer_stream = nullptr;
    if (out_buf != nullptr) r.out.assign(out_buf, out_len);
    r.err.assign(err_buf, err_len);
    free(out_buf);
    free(err_buf);
    r.err_flat = Flat(r.err);
    // Whatever a run says on the error stream fits a terminal's width.
    for (const std::string& line : LinesTooLong(r.err)) ADD_FAILURE() << "over 80 columns: " << line;
    return r;
  }

  std::string dir;
  VirtualClock clock{1'000'000'000};
  volatile std::sig_atomic_t interrupted = 0;
  bool error_terminal = false;
  bool output_full = false;  // the standard output is /dev/full: every write fails
  bool output_closed = false;  // the standard output was closed at the start
  std::function<void(Platform&, std::string_view)> before_transfer;
  std::string answer;  // what is typed at the question, when given
  std::FILE* answer_stream = nullptr;
};

#endif  // CTL_CTL_TEST_FIXTURE_H_
