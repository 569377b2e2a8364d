/*
 * Parses the place of a remote run, builds the command line that starts the far side, and decides
 * which file names a command line covers. ParseRemotePlace fills the RemotePlace that the text and
 * command functions read, and they rely on its checks of user and host. FarWords drops this
 * computer's options from argv, and FarCommand quotes a list of words behind the far side's own
 * options.
 */
#include "ctl/remote_command.h"

#include <array>

#include "ctl/remote_frames.h"
#include "ctl/shell_words.h"

namespace {

// The options of this computer's side and of the way to the far one, each
// with its value.
constexpr std::array<std::string_view, 4> kNearOptions = {"-C", "--remote", "--rsh",
                                                          "--remote-rptctl"};

// A name this long, or a word with more placeholders, is never matched: it
// would be no file of a command line.
constexpr size_t kMaxMatchedName = 4096;
// Matches tries every length for each placeholder, so each further one multiplies the work.
constexpr int kMaxPlaceholders = 4;

// Without the cast, a byte of 0x80 or above would be negative where char is signed, and a name in
// UTF-8 would count as blank.
bool Blank(char c) { return c == ' ' || c == '\t' || static_cast<unsigned char>(c) < 0x20; }

// An empty part passes, since a place may have no user; the caller checks for an empty host
// itself.
bool Usable(std::string_view part, std::string_view what, std::string& why) {
  for (char c : part) {
    if (Blank(c) || c == 0x7F) {
      why = std::string(what) + " with a blank or a control character in it";
      return false;
    }
  }
  if (!part.empty() && part.front() == '-') {
    why = std::string(what) +
          " that starts with -, which the remote shell command would take for "
          "an option";
    return false;
  }
  return true;
}

// The part of a word the pattern matching works on: literal text, or a
// placeholder ({...}).
struct Piece {
  // It points into the word, which must outlive the pieces.
  std::string_view text;  // empty for a placeholder
  bool placeholder = false;
};

// The pieces of a word; false when it has none or too many placeholders.
bool Pieces(std::string_view word, std::vector<Piece>& out) {
  int holders = 0;
  size_t at = 0;
  while (at < word.size()) {
    const size_t open = word.find('{', at);
    const size_t close = open == std::string_view::npos ? open : word.find('}', open);
    // A { with no } after it is plain text, with all that follows.
    if (close == std::string_view::npos) {
      out.push_back({word.substr(at), false});
      break;
    }
    if (open > at) out.push_back({word.substr(at, open - at), false});
    out.push_back({{}, true});
    ++holders;
    at = close + 1;
  }
  // A word without placeholders gives false, as the caller has already compared it whole.
  return holders > 0 && holders <= kMaxPlaceholders;
}

// Matches the pieces from `piece` on against all of name, going back to try a longer run when the
// rest fails. For {device}.toml and ttyUSB0.toml, the placeholder grows to 7 characters before
// ".toml" fits.
bool Matches(const std::vector<Piece>& pieces, size_t piece, std::string_view name) {
  if (piece == pieces.size()) return name.empty();
  const Piece& p = pieces[piece];
  if (!p.placeholder) {
    return name.substr(0, p.text.size()) == p.text &&
           Matches(pieces, piece + 1, name.substr(p.text.size()));
  }
  // A placeholder takes at least one character and stops before a "/", so {device}.toml covers
  // neither ".toml" nor "a/b.toml".
  for (size_t n = 1; n <= name.size() && name[n - 1] != '/'; ++n) {
    if (Matches(pieces, piece + 1, name.substr(n))) return true;
  }
  return false;
}

// The names a word may stand for: itself, and an option's value.
std::vector<std::string_view> Candidates(std::string_view word) {
  std::vector<std::string_view> out = {word};
  if (word.size() > 2 && word.substr(0, 2) == "--") {
    const size_t eq = word.find('=');
    if (eq != std::string_view::npos) out.push_back(word.substr(eq + 1));
  } else if (word.size() > 2 && word[0] == '-' && word[1] != '-') {
    // The value joined to a short option: -oNEW.UDT gives NEW.UDT.
    out.push_back(word.substr(2));
  }
  return out;
}

}  // namespace

bool ParseRemotePlace(std::string_view text, RemotePlace& out, std::string& why) {
  out = {};
  std::string_view rest = text;
  const size_t at = rest.find('@');
  // An @ after the first colon belongs to the folder: HOST:a@b has no user.
  if (at != std::string_view::npos && at < rest.find(':')) {
    out.user = std::string(rest.substr(0, at));
    rest.remove_prefix(at + 1);
    if (out.user.empty()) {
      why = "nothing before the @";
      return false;
    }
  }
  size_t host_end = rest.find(':');
  std::string_view host = rest.substr(0, host_end);
  // The colons of an IPv6 address would end the host too early, so in brackets the host ends at
  // the ], and only a colon right after it begins the folder: [::1]:cfg gives ::1 and cfg.
  if (!rest.empty() && rest.front() == '[') {
    const size_t close = rest.find(']');
    if (close == std::string_view::npos) {
      why = "a [ with no ] after the address";
      return false;
    }
    host = rest.substr(1, close - 1);
    host_end =
        close + 1 < rest.size() && rest[close + 1] == ':' ? close + 1 : std::string_view::npos;
    if (close + 1 < rest.size() && rest[close + 1] != ':') {
      why = "something other than :FOLDER after the ]";
      return false;
    }
  }
  out.host = std::string(host);
  if (host_end != std::string_view::npos) out.folder = std::string(rest.substr(host_end + 1));
  if (out.host.empty()) {
    why = "no host; give [USER@]HOST[:FOLDER]";
    return false;
  }
  if (!Usable(out.user, "a user", why) || !Usable(out.host, "a host", why)) return false;
  // The folder is quoted in FarCommand, so the shell there would not expand a "~". It is taken off
  // here, and ~/cfg becomes cfg, relative to the home folder.
  if (out.folder == "~") out.folder.clear();
  if (out.folder.substr(0, 2) == "~/") out.folder.erase(0, 2);
  return true;
}

std::string RemoteLogin(const RemotePlace& s) {
  return s.user.empty() ? s.host : s.user + "@" + s.host;
}

std::string RemotePlaceText(const RemotePlace& s) {
  // The brackets go back on so that ParseRemotePlace can read the text again; RemoteLogin leaves
  // them off.
  std::string host = s.host.find(':') != std::string::npos ? "[" + s.host + "]" : s.host;
  std::string out = s.user.empty() ? host : s.user + "@" + host;
  return s.folder.empty() ? out : out + ":" + s.folder;
}

std::string FarPlace(const RemotePlace& s, std::string_view path) {
  std::string where(path);
  // An absolute path ignores the folder; a relative one is joined to it with exactly one "/" added
  // if needed: cfg and a.toml give cfg/a.toml.
  if (!path.empty() && path.front() != '/' && !s.folder.empty())
    where = s.folder + (s.folder.back() == '/' ? "" : "/") + where;
  return s.host + ":" + where;
}

std::vector<std::string> FarWords(int argc, const char* const* argv) {
  std::vector<std::string> out;
  bool options_end = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view w = argv[i];
    // From "--" on, every word is passed on, the "--" included, even one that looks like a near
    // option.
    if (!options_end && w == "--") options_end = true;
    bool near = false;
    for (std::string_view o : kNearOptions) {
      if (options_end) break;
      if (w == o) {
        ++i;  // and its value
        // The joined forms, --rsh=VALUE and -CFOLDER, are one word, so nothing more is skipped.
        // Asking for the "=" keeps --remote from matching --remote-rptctl, which has its own
        // entry.
        near = true;
      } else if (w.size() > o.size() && w.substr(0, o.size()) == o &&
                 (w[o.size()] == '=' || o == "-C")) {
        near = true;
      }
    }
    if (!near) out.emplace_back(w);
  }
  return out;
}

std::string FarCommand(std::string_view program, const RemotePlace& s,
                       const std::vector<std::string>& words) {
  std::string out = ShellQuoted(program) + " " + ShellQuoted("--serve") + " " +
                    ShellQuoted(std::to_string(kRemoteProtocol));
  if (!s.folder.empty()) out += " " + ShellQuoted("-C") + " " + ShellQuoted(s.folder);
  // Keeps a word that starts with - from being read as one of the options before it.
  out += " " + ShellQuoted("--");
  for (const std::string& w : words) out += " " + ShellQuoted(w);
  return out;
}

bool NamedOnCommandLine(const std::vector<std::string>& words, std::string_view name) {
  // An empty name must be refused here, or a word such as --out= with an empty value would match
  // it.
  if (name.empty() || name.size() > kMaxMatchedName) return false;
  for (const std::string& word : words) {
    for (std::string_view candidate : Candidates(word)) {
      if (candidate == name) return true;
      std::vector<Piece> pieces;
      if (Pieces(candidate, pieces) && Matches(pieces, 0, name)) return true;
    }
  }
  return false;
}
