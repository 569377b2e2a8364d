// For rptctl's tests: a scratch folder to run in (-C), and one run of the
// program in this process, to its end as main ends it, with its output
// streams caught.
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

#include "ctl/ctl_run.h"
#include "platform/clock.h"
#include "repeater/virtual_backend.h"
#include "tests/harness/line_width.h"
#include "tests/harness/temp_folder.h"

struct CtlRun {
  int code = -1;
  std::string out;
  std::string err;
  // err as it was printed, its long lines broken to fit (err is the same
  // with those lines joined, to look for a message whole).
  std::string err_raw;
};

struct CtlFixture {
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
      UseVirtualRepeater(ctl->platform);
      ctl->io.interrupted = &interrupted;
      ctl->io.before_transfer = before_transfer;
      ctl->platform.realtime.wanted = realtime_wanted;
      // Locking all of a sanitizer build's memory would take its whole shadow.
      ctl->platform.realtime.memory_locked = true;
      if (!answer.empty()) {
        answer_stream = fmemopen(answer.data(), answer.size(), "r");
        ctl->io.in = answer_stream;
      }
      r.code = FinishCtl(*ctl, RunCtl(*ctl, static_cast<int>(words.size()), argv.data()));
    }
    std::fclose(out);
    std::fclose(err);
    if (answer_stream != nullptr) std::fclose(answer_stream);
    answer_stream = nullptr;
    if (out_buf != nullptr) r.out.assign(out_buf, out_len);
    std::string said(err_buf, err_len);
    free(out_buf);
    free(err_buf);
    // Whatever a run says, it says in lines that fit the terminal; the
    // terminal's echo of an answer ends the question's line.
    std::string shown = said;
    for (size_t at = shown.find("[y/N] "); !answer.empty() && at != std::string::npos;
         at = shown.find("[y/N] ", at + 1)) {
      shown.insert(at + 6, "\n");
    }
    // A command to paste is printed whole on a line of its own, however long.
    for (size_t at = shown.find("\n    rptctl "); at != std::string::npos;
         at = shown.find("\n    rptctl ", at + 1)) {
      shown.erase(at + 1, shown.find('\n', at + 1) - at - 1);
    }
    ExpectLinesFit(shown, "rptctl's messages");
    // Tests look for a message whole, as it was before it was wrapped.
    r.err = Unwrapped(said);
    r.err_raw = said;
    return r;
  }

  TempFolder folder{"rptctl"};
  std::string dir = folder.path;
  VirtualClock clock{1'000'000'000};
  volatile std::sig_atomic_t interrupted = 0;
  bool error_terminal = false;
  bool output_full = false;  // the standard output is /dev/full: every write fails
  bool output_closed = false;  // the standard output was closed at the start
  bool realtime_wanted = false;  // as the program's main asks; tests leave it off
  std::function<void(BusHost&, std::string_view)> before_transfer;
  std::string answer;  // what is typed at the question, when given
  std::FILE* answer_stream = nullptr;
};

#endif  // CTL_CTL_TEST_FIXTURE_H_
