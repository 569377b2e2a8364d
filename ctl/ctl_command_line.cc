/*
 * Turns argv into a filled CtlOptions, or into the exit status to end with. A table of verbs
 * drives the parser: each row carries its help texts and a setup function that binds the verb's
 * options to fields of CtlOptions and its file names to a local Positionals. CLI11 writes through
 * those bindings while it parses; ParseCtlCommandLine then checks, merges and normalises what
 * landed there. A verb's name stands both in that table, which the parser accepts, and in
 * kCtlVerbs, which the error messages list, so the two must change together.
 */
#include "ctl/ctl_command_line.h"

#include <CLI/CLI.hpp>
#include <array>
#include <sstream>
#include <string>

#include "platform/cli_help_exit.h"
#include "platform/visible_text.h"

#ifndef RPT_VERSION
// A definition made before this point wins; without one, --version prints "rptctl unknown". It has
// to be a string, since it is appended to a std::string.
#define RPT_VERSION "unknown"
#endif

namespace {

constexpr const char* kAbout =
    "rptctl reads, programs and verifies the repeater's codeplug from a shell,\n"
    "and converts and compares codeplug files. It takes the serial port, the\n"
    "device and the drives from INSTALL.DTA and HOST.INI in the folder it runs\n"
    "in, as rptprog does.";

// The exit statuses are written out by hand here, so a change to the kExit constants needs a
// change to this text as well.
constexpr const char* kFooter =
    "Files: NAME.UDT is an archive file as rptprog saves it, NAME.toml the text\n"
    "form, and \"-\" the standard output or input. A DOS name such as\n"
    "C:\\ARCHIVE\\SHOP.UDT goes through HOST.INI's drives.\n"
    "\n"
    "Exit status: 0 done, 1 the codeplugs differ (verify, diff, a dry run, a\n"
    "read-back), 2 a usage or file error, 3 a bus failure on a line in use, 4 the\n"
    "line could not be used at all (the device missing, not permitted, not a\n"
    "serial device, or held by another program: nothing was sent), 130\n"
    "interrupted.\n"
    "\n"
    "With --remote, the command is run by the rptctl on HOST, beside the repeater,\n"
    "through ssh: the files named here travel over the connection, what it prints\n"
    "comes back as it happens, and its history records are kept in this folder's\n"
    "history too, named with the host.\n"
    "\n"
    "Run \"rptctl COMMAND --help\" for a command's own options.";

// Appended to each verb's footer, because CLI11 lists only a subcommand's own options in its help.
constexpr const char* kEveryCommand =
    "Every command also takes -C FOLDER, --port, --device, --trace, --quiet and\n"
    "--remote HOST (see rptctl --help).";

// What read, program and verify add: the fleet form.
constexpr const char* kSeveralDevices =
    "\n\nWith --device given more than once, or --devices FILE, every unit at\n"
    "once, each on its own line, and a table at the end; {device} (the device's\n"
    "last name, ttyUSB0) and {n} (its place in the list) in a file name make\n"
    "each unit's own (see man rptctl, MANY UNITS AT ONCE).";

// Positional arguments, gathered into CtlOptions::files after the parse:
// the single ones first, then a list of files read as one codeplug.
struct Positionals {
  // Takes exactly one word: the FILE of restore and trace, and the A of diff. It stays empty when
  // restore is run without a file.
  std::string first;
  std::string second;
  // Takes one word or more: the FILE of program, verify, export and import, and the B of diff.
  std::vector<std::string> list;
};

// One row of the verb table. The strings are literals, so the rows own nothing.
struct VerbDef {
  // The word typed on the command line; it is also what opt.verb is set to after the parse.
  const char* name;
  const char* summary;
  // Printed below the options, as the start of the verb's footer, not at the top of its help.
  const char* description;
  // Called once while the parser is built. It binds references, so opt and pos must outlive the
  // parse.
  void (*setup)(CLI::App& verb, CtlOptions& opt, Positionals& pos);
};

void SetupRead(CLI::App& v, CtlOptions& opt, Positionals&) {
  v.add_option("-o,--output", opt.output, "FILE.UDT, FILE.toml, or - (the default)")
      ->option_text("FILE");
  // The parse function looks this option up by name afterwards to set description_given; CLI11
  // throws on an unknown name, so rename both together.
  v.add_option("--description", opt.description, "an archive's description (default REPEATER)")
      ->option_text("TEXT");
}

// Shared by verify, diff and the verbs that go through SetupJsonOnly; trace declares its own
// --json with another help text.
void AddJson(CLI::App& v, CtlOptions& opt) {
  v.add_flag("--json", opt.json, "one JSON document on the standard output");
}

// Shared by program and restore, so that both take the same switches. The flags are only recorded
// here.
void ProgramFlags(CLI::App& v, CtlOptions& opt) {
  v.add_flag("-y,--yes", opt.yes, "program without asking (needed with no terminal)");
  v.add_flag("--dry-run", opt.dry_run, "show what would change and stop (reads only)");
  v.add_flag("--no-backup", opt.no_backup, "do not keep what the repeater held before");
  v.add_flag("--no-verify", opt.no_verify, "do not read back and compare afterwards");
}

void SetupProgram(CLI::App& v, CtlOptions& opt, Positionals& pos) {
  // Bound to a vector, so several text forms can be named and later read as one codeplug. The
  // empty type name keeps CLI11's "TEXT" out of the help.
  v.add_option("FILE", pos.list, "the codeplug to program, FILE.UDT or FILE.toml")
      ->type_name("")
      ->required();
  ProgramFlags(v, opt);
}

void SetupRestore(CLI::App& v, CtlOptions& opt, Positionals& pos) {
  // Not required: with no FILE, pos.first stays empty, the merge after the parse skips it, and
  // opt.files is left empty.
  v.add_option("FILE", pos.first, "FILE.UDT or .toml (default: newest -before.UDT)")
      ->type_name("");
  ProgramFlags(v, opt);
}

void SetupVerify(CLI::App& v, CtlOptions& opt, Positionals& pos) {
  v.add_option("FILE", pos.list, "the codeplug to compare with, .UDT or .toml")
      ->type_name("")
      ->required();
  AddJson(v, opt);
}

void SetupExport(CLI::App& v, CtlOptions& opt, Positionals& pos) {
  v.add_option("FILE", pos.list, "the codeplug to write out, .UDT or .toml")
      ->type_name("")
      ->required();
  v.add_option("-o,--output", opt.output, "FILE.toml, or - (the default)")->option_text("FILE");
  // Each --against takes one word and may be repeated. If it took extra words, "--against
  // BASE.toml A.toml B.toml" would make A.toml a second base instead of a file to export.
  v.add_option("--against", opt.against,
               "only what differs from BASE.toml; several: as one")
      ->option_text("BASE")
      ->allow_extra_args(false);
}

void SetupImport(CLI::App& v, CtlOptions& opt, Positionals& pos) {
  v.add_option("FILE", pos.list, "FILE.toml, or - for the standard input")
      ->type_name("")
      ->required();
  // Required here, unlike in export, where an output left out means the standard output.
  // VerbImport checks that the name is an archive's.
  v.add_option("-o,--output", opt.output, "the archive file to write, FILE.UDT")
      ->option_text("FILE")
      ->type_name("")
      ->required();
}

void SetupDiff(CLI::App& v, CtlOptions& opt, Positionals& pos) {
  // Declared before B because CLI11 fills positionals in order of declaration: "diff a b c" puts a
  // in pos.first and b and c in pos.list.
  v.add_option("A", pos.first, "the first codeplug, A.UDT or A.toml")->type_name("")->required();
  v.add_option("B", pos.list, "the second codeplug, B.UDT or B.toml")
      ->type_name("")
      ->required();
  AddJson(v, opt);
}

void SetupTrace(CLI::App& v, CtlOptions& opt, Positionals& pos) {
  v.add_option("FILE", pos.first, "the bus trace (HOST.INI's TRACE, or --trace)")
      ->type_name("")
      ->required();
  v.add_flag("--stats", opt.stats, "the link's figures instead of the frames");
  // Gives the figures with or without --stats, since VerbTrace tests json first.
  v.add_flag("--json", opt.json, "the figures as one JSON document");
}

// For history, info and probe, which take no file name and no other option of their own.
void SetupJsonOnly(CLI::App& v, CtlOptions& opt, Positionals&) { AddJson(v, opt); }

// The help lists the commands in this order. The 11 must match the rows: one row more does not
// compile, and a number too high leaves a row of null pointers that the loop below would pass to
// CLI11.
constexpr std::array<VerbDef, 11> kVerbDefs = {{
    {"read", "read the codeplug from the repeater",
     "Reads the repeater's codeplug (blocks 0 to N) and writes it to FILE: an archive\n"
     "file (.UDT), the text form (.toml), or the text form on the standard output (-).\n"
     "A FILE that cannot be written is refused before the repeater is read.",
     SetupRead},
    {"program", "program a codeplug file into the repeater",
     "Programs FILE into the repeater. First reads what the repeater holds and prints\n"
     "what programming FILE changes (20 lines at most, then how many more); asks\n"
     "when the input is a terminal (no answer: exit status 2, nothing programmed),\n"
     "and refuses without --yes when it is not. Keeps what the repeater held in\n"
     "the history folder as ...-before.UDT, programs, then reads the codeplug back\n"
     "and compares it byte for byte. --dry-run stops after the changes: exit\n"
     "status 0 when nothing would change, 1 when something would. A run that\n"
     "fails or is interrupted prints the rptctl restore line that puts back what\n"
     "the repeater held. Several text forms are read as one codeplug (see rptctl\n"
     "import --help).",
     SetupProgram},
    {"verify", "compare the repeater's codeplug with a file",
     "Reads the repeater and compares what it holds (blocks 0 to N) with FILE as\n"
     "programming would write it, byte for byte. When they differ: exit status 1,\n"
     "a line saying which side is the file and which the repeater, each difference\n"
     "as a field, and what the repeater holds kept in the history as\n"
     "...-read.UDT. A repeater that holds FILE keeps nothing. Several text forms\n"
     "are read as one codeplug (see rptctl import --help).",
     SetupVerify},
    {"restore", "put a codeplug from the history back",
     "Programs a codeplug the history folder kept back into the repeater, as\n"
     "program does: the changes, the question, a copy of what the repeater holds\n"
     "now, the read-back. Without FILE, the newest ...-before.UDT of this folder's\n"
     "history: what the repeater held before it was last programmed.",
     SetupRestore},
    {"history", "list what the history folder keeps",
     "Lists the history folder's records from its index, newest first: the time,\n"
     "the command and its result, the codeplug's mode count, checksum and\n"
     "controller version, the file, and the port, device and adapter. Files kept\n"
     "before the folder had an index are counted, not listed.",
     SetupJsonOnly},
    {"export", "write a codeplug file in the text form",
     "Writes FILE in the text form (TOML): every field by the name and choice texts\n"
     "of its page, and every byte no page shows as hex, so that import gives back\n"
     "the very same bytes. With --against BASE.toml, only what differs from the base:\n"
     "import BASE.toml THIS.toml gives back the very same bytes. Several files (FILE\n"
     "or BASE) are read as one codeplug (see rptctl import --help).",
     SetupExport},
    {"import", "turn a text form back into an archive file",
     "Reads a text form and writes it as an archive file. A key left out takes the\n"
     "default codeplug's value, and the checksum is computed. The [[mode]] tables\n"
     "must be modes 1 to modes_enabled. A file with mistakes is named line by\n"
     "line, and nothing is written.\n"
     "\n"
     "Several text forms are read as one codeplug: a base, then files that hold only\n"
     "what differs. A key of a later file takes the place of the same key before it;\n"
     "a [[mode]] table, of that mode's keys (a mode no file before has is added);\n"
     "a hidden table, of the earlier one whole. A key the form does not know is\n"
     "named with its file and line.",
     SetupImport},
    {"diff", "compare two codeplug files field by field",
     "Prints one line a difference, named as the pages name the field (\"Mode 3\n"
     "name\", \"Global: Repeater Frequency Range: VHF -> UHF\"); a mode that only one\n"
     "side has is one line (\"Mode 4 removed: \"SHOP 12\"\"). Exit status 1 when\n"
     "they differ. B may be several text forms, read as one codeplug (see rptctl\n"
     "import --help).",
     SetupDiff},
    {"trace", "decode a bus trace into frames",
     "Decodes a bus trace into the frames the driver sent: each frame's bytes,\n"
     "address, data, result, attempts, and its time against the least the protocol\n"
     "needs for it (a read's minimum is its ten characters: the repeater's delay\n"
     "before it replies is not counted). With --stats: frames, retries by cause,\n"
     "check errors and the slowest frame by its line in the trace; --json gives\n"
     "those figures as JSON. A last line cut short, as a run stopped while\n"
     "writing leaves it, is left out with a warning.",
     SetupTrace},
    {"info", "show what this folder's files say",
     "Shows the serial port and the device behind it, the data directory (and\n"
     "whether it exists and can be written), the drives, the bus trace and the help\n"
     "file, as INSTALL.DTA and HOST.INI give them and the options change them.",
     SetupJsonOnly},
    {"probe", "check the line and the repeater, changing nothing",
     "Opens the line and reads the controller version: two single-byte reads that\n"
     "change nothing. Names what is wrong: the device missing or not permitted, the\n"
     "busy line stuck, no echo, no reply, bad checks.",
     SetupJsonOnly},
}};

// Joins kCtlVerbs, not kVerbDefs, as "read, program, verify, ..." for the error messages.
std::string CommandList() {
  std::string out;
  for (const char* v : kCtlVerbs) {
    if (!out.empty()) out += ", ";
    out += v;
  }
  return out;
}

// The first word that is neither an option nor an option's value: what was
// meant as the command.
std::string FirstStrayWord(int argc, const char* const* argv) {
  // The options declared on the app itself that take a value as a separate word. One added there
  // but not here would have its value reported as the mistyped command. Verbs' own options are
  // left out, as this is asked only when no verb was recognised.
  static constexpr std::string_view kWithValue[] = {
      "-C", "--port", "--device", "--devices", "--trace", "--remote", "--rsh", "--remote-rptctl"};
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    // The empty test comes first, because a[0] may not be read from an empty view.
    if (a.empty() || a[0] == '-') {
      for (std::string_view w : kWithValue) {
        // Skips the value; the loop's own step skips the option. "--port=COM1" matches no entry,
        // so only that one word is passed over. An option at the very end just moves i beyond
        // argc, which ends the loop.
        if (a == w) ++i;
      }
      continue;
    }
    return std::string(a);
  }
  return {};
}

// Uses fputs so that a percent sign in a help text is printed as it stands.
void Print(std::FILE* f, const std::string& s) { std::fputs(s.c_str(), f); }

}  // namespace

// CLI11 stores straight into ctl.opt, so after any result but -1 the options may be partly filled
// and should not be acted on.
int ParseCtlCommandLine(Ctl& ctl, int argc, const char* const* argv) {
  CtlOptions& opt = ctl.opt;
  // Answered before the parser is built, which also covers an argc of 0.
  if (argc <= 1) {
    CtlSay(ctl, "rptctl: which command? " + CommandList() + "\n(see rptctl --help)");
    return kExitUsage;
  }
  // Declared before app, which keeps references into it, so that it is destroyed after app.
  Positionals pos;
  CLI::App app(kAbout, "rptctl");
  // Subcommands share this formatter, so the width and the label hold in their help too.
  app.get_formatter()->column_width(30);
  app.get_formatter()->label("SUBCOMMAND", "COMMAND");
  // Set before the subcommands are added, since each copies the flag and its text when it is
  // created.
  app.set_help_flag("-h,--help", "show this help and exit");
  app.set_version_flag("--version", std::string("rptctl ") + RPT_VERSION,
                       "show the version and exit");
  app.add_option("-C", opt.folder, "run in FOLDER; file names are taken from there")
      ->option_text("FOLDER");
  // The check accepts any case but leaves the text as typed; the end of this function raises it to
  // capitals.
  app.add_option("--port", opt.port, "the serial port instead of INSTALL.DTA's")
      ->option_text("COM1|COM2")
      ->check(CLI::IsMember({"COM1", "COM2"}, CLI::ignore_case));
  // Each --device takes one word. Otherwise "program --device /dev/ttyUSB0 SHOP.UDT" would take
  // SHOP.UDT as a second device and leave program without its file.
  app.add_option("--device", opt.devices,
                 "the device behind the port instead of HOST.INI's\n"
                 "(again: one more unit at once)")
      ->option_text("PATH|virtual[:KIND][#N]")
      ->allow_extra_args(false);
  app.add_option("--devices", opt.devices_file, "every device listed in FILE at once, one a line")
      ->option_text("FILE");
  app.add_option("--trace", opt.trace, "append the bus trace to FILE")->option_text("FILE");
  app.add_flag("-q,--quiet", opt.quiet, "no progress and no notes (warnings still)");
  app.add_option("--remote", opt.remote, "run it by the rptctl on HOST, beside the repeater")
      ->option_text("[USER@]HOST[:FOLDER]");
  app.add_option("--rsh", opt.rsh, "the remote shell command (RPTCTL_RSH, or ssh)")
      ->option_text("CMD");
  app.add_option("--remote-rptctl", opt.remote_rptctl, "the rptctl to run on HOST (rptctl)")
      ->option_text("PATH");
  // Exactly one verb must be given. A missing one raises an error whose text contains
  // "subcommand", which the handler below looks for.
  app.require_subcommand(1);
  // Lets the options above follow the verb, as in "rptctl read --port COM1". Subcommands inherit
  // this when they are created, so it must be set before the loop.
  app.fallthrough();
  for (const VerbDef& v : kVerbDefs) {
    CLI::App* sub = app.add_subcommand(v.name, v.summary);
    sub->group("Commands");
    // Chooses the help text only; the parse does not refuse several devices for the other verbs.
    const bool fleet = std::string_view(v.name) == "read" || std::string_view(v.name) == "program" ||
                       std::string_view(v.name) == "verify";
    sub->footer(std::string(v.description) + (fleet ? kSeveralDevices : "") + "\n\n" +
                kEveryCommand);
    v.setup(*sub, opt, pos);
  }
  app.footer(kFooter);

  try {
    // Everything bound above is written during this call. Any complaint, and a request for help or
    // the version, arrives as a ParseError.
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    // Sorted out before the error path, because help and the version are thrown too but end with
    // status 0.
    if (HelpExitTexts texts; TakeHelpExit(app, e, texts)) {
      Print(ctl.io.out, texts.out);
      Print(ctl.io.err, texts.err);
      return kExitOk;
    }
    std::string help = "rptctl --help";
    // The verbs recognised before the error; empty when the parse met none.
    std::vector<CLI::App*> chosen = app.get_subcommands();
    // CLI11 begins a complaint about one option with its name and a colon, so for "--port: ..."
    // the part before the colon finds an option of the app and the hint stays "rptctl --help". A
    // message without a colon is looked up whole and finds nothing.
    std::string what = e.what();
    // A command's own help does not list the options every command takes.
    const bool global = app.get_option_no_throw(what.substr(0, what.find(':'))) != nullptr;
    if (!chosen.empty() && !global) help = "rptctl " + chosen.front()->get_name() + " --help";
    // With no verb recognised, naming the stray word tells the user more than CLI11's text. With
    // no such word, a message about a missing subcommand becomes the question, and any other, such
    // as one about an unknown option, is kept.
    if (chosen.empty()) {
      std::string stray = FirstStrayWord(argc, argv);
      if (!stray.empty()) {
        what = "\"" + stray + "\" is not a command; the commands are " + CommandList();
      } else if (what.find("subcommand") != std::string::npos) {
        what = "which command? " + CommandList();
      }
    }
    CtlSay(ctl, "rptctl: " + what + "\n(see " + help + ")");
    return kExitUsage;
  }
  // A parse that succeeded has exactly one verb, so this assigns once.
  for (const VerbDef& v : kVerbDefs) {
    if (app.got_subcommand(v.name)) opt.verb = v.name;
  }
  // Given empty, each would quietly mean something else: a run here, ssh.
  for (const char* name : {"--remote", "--rsh", "--remote-rptctl"}) {
    const CLI::Option* o = app.get_option(name);
    // The count tells an option given as "" from one not given at all, which is allowed.
    if (o->count() > 0 && o->as<std::string>().empty()) {
      CtlSay(ctl, "rptctl: " + std::string(name) + " is empty\n(see rptctl --help)");
      return kExitUsage;
    }
  }
  // The read subcommand exists whichever verb runs, so the lookup is valid and the count is 0 for
  // the others. Giving the default text explicitly still counts as given.
  opt.description_given = app.get_subcommand("read")->count("--description") > 0;
  // Single names go ahead of the list, so "diff a b c" yields a, b, c, and VerbDiff can take the
  // first as A and the rest as B.
  for (std::string* p : {&pos.first, &pos.second}) {
    if (!p->empty()) opt.files.push_back(*p);
  }
  opt.files.insert(opt.files.end(), pos.list.begin(), pos.list.end());
  // With no --device or with several, opt.device keeps the value it had before.
  if (opt.devices.size() == 1) opt.device = opt.devices.front();
  // Makes com1 into COM1. Only a to z are touched, whatever the locale.
  for (char& c : opt.port) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return -1;
}
