// Running a program of the build as a shell script runs it, for the
// end-to-end tests and the benchmarks: its words as given (no shell), its
// standard input from bytes, its output and error output kept, Ctrl+C sent
// to it as a terminal sends it; and the files such a run reads and writes.
#ifndef TESTS_E2E_LAUNCH_H_
#define TESTS_E2E_LAUNCH_H_

#include <string>
#include <vector>

struct Launched {
  int code = -1;
  std::string out;
  std::string err;
  bool cue_seen = false;
};

// A file's bytes, empty when there is none.
std::string SlurpFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
// Every file under dir, by its path from there ("history/index.tsv").
std::vector<std::string> FilesUnder(const std::string& dir);

// Runs argv (its program by path) in its own process group, its standard
// input input's bytes. When cue is not empty, the group gets SIGINT once
// the standard error has said it, as a terminal's Ctrl+C reaches every
// process of its foreground job.
Launched Launch(const std::vector<std::string>& argv, const std::string& input = {},
                const std::string& cue = {});

#endif  // TESTS_E2E_LAUNCH_H_
