// Words and the POSIX shell: a word quoted so that a shell takes it as it
// stands, and a command given as one text (--rsh "ssh -p 2222") split into
// its words without a shell, so that nothing in it is expanded or run.
#ifndef CTL_SHELL_WORDS_H_
#define CTL_SHELL_WORDS_H_

#include <string>
#include <string_view>
#include <vector>

// The word in single quotes, each quote inside as '\'': what a POSIX shell
// reads back as exactly that word, whatever bytes it holds.
std::string ShellQuoted(std::string_view word);

// The word as a person would type it: as it stands when the shell takes
// it so (letters, digits and _./:=@%+,-), otherwise ShellQuoted.
std::string ShellWord(std::string_view word);

// The words of a command: separated by blanks and tabs; 'single quotes'
// keep what they hold, "double quotes" too but for \" and \\, and a
// backslash outside quotes keeps the character after it. False with why
// set for a quote left open or a backslash at the end.
bool SplitCommandWords(std::string_view text, std::vector<std::string>& words, std::string& why);

#endif  // CTL_SHELL_WORDS_H_
