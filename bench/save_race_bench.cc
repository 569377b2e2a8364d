// Two rptprog processes save one archive name at the same moment, round
// after round: each is taken to the name prompt of SAVE with a description
// of its own, then both get their Enter in one go. A round is sound when
// either both saves were kept under the question (the one that came second
// was asked, said yes, and its file stands) or one was refused (asked, said
// no, and the other's file stands). A save that told nobody and is not the
// file that stands was lost. Answers alternate: yes in even rounds, no in
// odd ones. Prints the count of each; exit status 1 when a save was lost.
//   bench_save_race [ROUNDS] [RPTPROG]     (200, and the build's rptprog)
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/e2e/pty_terminal.h"
#include "tests/e2e/rptprog_session.h"

namespace {

constexpr const char* kQuestion = "File already exist do you wish to write over it? (Y/N)";
constexpr const char* kMenu = "Get/Save Codeplug Menu";
constexpr const char* kNamePrompt = "Enter output file name";
constexpr const char* kDescriptionQuestion = "Is this description correct?";
constexpr const char* kArchive = "RACE.UDT";
// Where an archive file keeps its description's length and characters.
constexpr size_t kDescriptionLengthAt = 4224;

struct Saver {
  explicit Saver(char letter) : description(std::string("SAVED BY ") + letter) {}
  PtyTerminal t{80, 25};
  std::string description;
  bool asked = false;
};

bool Wait(Saver& s, const char* text) {
  return s.t.WaitUntil([&] { return s.t.ScreenContains(text); }, kScreenTimeoutMs);
}

void Type(Saver& s, const std::string& text) {
  for (char c : text) s.t.TypeChar(static_cast<unsigned char>(c));
}

// From the main menu to the Get/Save menu, with the description set.
bool ToGetSaveMenu(Saver& s) {
  s.t.PressFunctionKey(3);
  return Wait(s, kMenu);
}

// From the Get/Save menu to the name typed at SAVE's prompt, not entered.
bool ToNamePrompt(Saver& s, bool first) {
  s.t.PressFunctionKey(3);
  if (!Wait(s, kDescriptionQuestion)) return false;
  if (first) {
    Type(s, "n");
    if (!Wait(s, "Enter a system description")) return false;
    Type(s, s.description);
    s.t.PressKey(VTERM_KEY_ENTER);
    if (!s.t.WaitUntil([&] { return s.t.ScreenContains(s.description) &&
                                    s.t.ScreenContains(kDescriptionQuestion); },
                       kScreenTimeoutMs))
      return false;
  }
  Type(s, "y");
  if (!Wait(s, kNamePrompt)) return false;
  Type(s, "RACE");
  return s.t.WaitUntil([&] { return s.t.ScreenContains("RACE"); }, kScreenTimeoutMs);
}

// After Enter: back at the menu, answering the question on the way if it
// comes.
bool Finish(Saver& s, char answer) {
  s.asked = false;
  if (!s.t.WaitUntil([&] { return s.t.ScreenContains(kMenu) || s.t.ScreenContains(kQuestion); },
                     kScreenTimeoutMs))
    return false;
  if (s.t.ScreenContains(kQuestion)) {
    s.asked = true;
    Type(s, std::string(1, answer));
  }
  return Wait(s, kMenu);
}

std::string DescriptionOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), {});
  if (bytes.size() <= kDescriptionLengthAt) return {};
  size_t n = static_cast<unsigned char>(bytes[kDescriptionLengthAt]);
  return bytes.substr(kDescriptionLengthAt + 1, n);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 200;
  const std::string rptprog = argc > 2 ? argv[2] : RptprogPath();
  TempDir dir;
  std::ofstream(dir.path() + "/HOST.INI") << "COM1 = virtual\n";
  Saver a('A');
  Saver b('B');
  for (Saver* s : {&a, &b}) {
    if (!s->t.Start(rptprog, dir.path(), {"LC_ALL=C.UTF-8"}) ||
        !s->t.WaitUntil([&] { return MainMenuShown(s->t); }, kScreenTimeoutMs) ||
        !ToGetSaveMenu(*s)) {
      std::printf("  save race: %s did not reach the Get/Save menu\n", rptprog.c_str());
      return 2;
    }
  }
  const std::string archive = dir.path() + "/" + kArchive;
  int kept_under_question = 0;
  int refused = 0;
  int lost = 0;
  int broken = 0;
  for (int round = 0; round < rounds; ++round) {
    std::filesystem::remove(archive);
    if (!ToNamePrompt(a, round == 0) || !ToNamePrompt(b, round == 0)) {
      ++broken;
      break;
    }
    a.t.PressKey(VTERM_KEY_ENTER);
    b.t.PressKey(VTERM_KEY_ENTER);
    const char answer = round % 2 == 0 ? 'y' : 'n';
    if (!Finish(a, answer) || !Finish(b, answer)) {
      ++broken;
      break;
    }
    const std::string stands = DescriptionOf(archive);
    Saver* asked = a.asked && !b.asked ? &a : b.asked && !a.asked ? &b : nullptr;
    Saver* other = asked == &a ? &b : &a;
    if (asked != nullptr && answer == 'y' && stands == asked->description) {
      ++kept_under_question;
    } else if (asked != nullptr && answer == 'n' && stands == other->description) {
      ++refused;
    } else {
      ++lost;
      if (lost <= 5)
        std::printf("  round %d: asked A %d, B %d, answer %c, the file holds \"%s\"\n", round,
                    a.asked, b.asked, answer, stands.c_str());
    }
  }
  std::printf("  two saves of one name at once, %d rounds (%s):\n", rounds, rptprog.c_str());
  std::printf("    both kept under the question: %d\n", kept_under_question);
  std::printf("    one refused at the question:  %d\n", refused);
  std::printf("    one lost, nobody asked:       %d\n", lost);
  if (broken > 0) std::printf("    a round did not come to its end: the screens were not as awaited\n");
  return lost > 0 || broken > 0 ? 1 : 0;
}
