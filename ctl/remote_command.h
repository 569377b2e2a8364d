// What a remote run (rptctl --remote [USER@]HOST[:FOLDER] VERB ...) starts
// and what it lets the far side touch.
//
// The far side is started through the remote shell command (ssh, or --rsh)
// as one rptctl: rptctl --serve PROTOCOL [-C FOLDER] -- WORDS..., each word
// quoted once for the shell the remote command is handed to, so that no
// word of the command line is ever read as shell syntax there. Files the
// command line names are this computer's: the far side reads and writes
// them only through the connection, and only those.
#ifndef CTL_REMOTE_COMMAND_H_
#define CTL_REMOTE_COMMAND_H_

#include <string>
#include <string_view>
#include <vector>

struct RemotePlace {
  std::string user;    // empty: the remote shell's own choice
  std::string host;    // a name, an address, or [an IPv6 address] without the brackets
  std::string folder;  // empty: the home folder there; relative ones are in it
};

// [USER@]HOST[:FOLDER]; "~/" at the start of FOLDER is the home folder.
// False with why set for a place without a host, or a user or host that the
// remote shell command could take for an option or that holds blanks.
bool ParseRemotePlace(std::string_view text, RemotePlace& out, std::string& why);

// USER@HOST or HOST, as the remote shell command takes it.
std::string RemoteLogin(const RemotePlace& s);
// HOST:FOLDER as given again in a command (HOST alone without a folder).
std::string RemotePlaceText(const RemotePlace& s);
// A path on the far side as messages name it: HOST:PATH, a relative path
// taken from the far folder.
std::string FarPlace(const RemotePlace& s, std::string_view path);

// The words of argv for the far side: all but the program's name, and but
// the options that name this computer's things or say how to reach the far
// one (-C, --remote, --rsh, --remote-rptctl), in any form CLI11 takes them.
std::vector<std::string> FarWords(int argc, const char* const* argv);

// The command line the far side's shell runs: rptctl (or program) --serve
// PROTOCOL, -C FOLDER when the place names one, --, then the words, each in
// single quotes.
std::string FarCommand(std::string_view program, const RemotePlace& s,
                       const std::vector<std::string>& words);

// Whether the command line names the file, so that the far side may read
// or write it here: a word ("-" too), the value of a word --OPTION=VALUE or
// -oVALUE, or a word with {...} in it, each of which stands for a run of
// characters without a "/" (a unit's own file in the fleet form).
bool NamedOnCommandLine(const std::vector<std::string>& words, std::string_view name);

#endif  // CTL_REMOTE_COMMAND_H_
