# Reads a program's --help (as CLI11 prints it) and prints what shell
# completion needs of it, one line a thing, fields split by tabs:
#   PROGRAM  COMMAND  TYPE  NAMES  VALUE  COMPLETES  PATTERNS  DESCRIPTION
# TYPE is option, argument or command; NAMES the option's names ("-o,--output")
# or the argument's; VALUE what the help shows for the option's value (empty
# for one that takes none), or "..." for an argument given several times. COMPLETES says what a value completes to: @folder,
# @file, @device, and any words the help lists for it (COM1|COM2, on|off);
# PATTERNS the endings a file must have (.UDT .toml) when the description
# names only such files. COMMAND is "-" outside a command of rptctl.
#
# Usage: awk -v program=NAME -v command=VERB -f parse-help.awk HELP_TEXT
BEGIN {
  FS = "\n"
  OFS = "\t"
  if (command == "") command = "-"
}

# What a value written as text (DIR|off, PATH|virtual[:KIND]) completes to.
function completes(text, name, description,    parts, n, i, p, out) {
  n = split(text, parts, "|")
  out = ""
  for (i = 1; i <= n; i++) {
    p = parts[i]
    if (p == "DIR" || p == "FOLDER") out = out " @folder"
    else if (p == "FILE" || p == "PATH") out = out " @file"
    else if (p == "DEVICE" || p ~ /^virtual/) out = out " @device"
    # TEXT and other names of a value, a DOS path (C:\DIR), a drive
    # (X:=HOSTDIR): nothing that could be offered
    else if ((p ~ /^[A-Z]+$/ && p !~ /^COM[0-9]$/) || p ~ /[:\\]/) out = out ""
    else out = out " " p
  }
  sub(/^ /, "", out)
  return out
}

# ".UDT .toml" when the description names files by those endings only.
function patterns(description,    out, rest, m) {
  out = ""
  rest = description
  while (match(rest, /\.(UDT|toml)/)) {
    m = substr(rest, RSTART, RLENGTH)
    if (index(" " out " ", " " m " ") == 0) out = out " " m
    rest = substr(rest, RSTART + RLENGTH)
  }
  sub(/^ /, "", out)
  return out
}

function flush(    c, p) {
  if (kind == "") return
  if (kind == "option") {
    c = completes(value, names, description)
  } else if (kind == "argument") {
    c = names == "FOLDER" ? "@folder" : "@file"
  } else {
    c = ""
  }
  # A value named otherwise (BASE) whose description names .UDT or .toml
  # files is such a file.
  if (kind == "option" && c == "" && value != "" && patterns(description) != "") c = "@file"
  p = c ~ /@file/ ? patterns(description) : ""
  # A device may be any path; the devices offered are the likely ones.
  if (c ~ /@device/) sub(/ ?@file/, "", c)
  print program, command, kind, names, value, c, p, description
  kind = ""
}

# A section heading: "Options:", "HOST.INI:", "Positionals:", "Commands:".
/^[A-Za-z][^ ]*( [^ ]+)*:$/ && !/^Usage:/ {
  flush()
  section = $0
  next
}

# The description of an entry whose names took the whole first column.
/^     +[^ ]/ && kind != "" && description == "" {
  description = $0
  sub(/^ +/, "", description)
  next
}

/^  [^ ]/ && section != "" {
  flush()
  line = substr($0, 3)
  left = line
  description = ""
  if (match(line, /  +/)) {
    left = substr(line, 1, RSTART - 1)
    description = substr(line, RSTART + RLENGTH)
  }
  if (section == "Commands:") {
    kind = "command"
    names = left
    value = ""
  } else if (section == "Positionals:") {
    kind = "argument"
    split(left, w, " ")
    names = w[1]
    value = left ~ /\.\.\./ ? "..." : ""  # an argument that may be given several times
  } else if (left ~ /^-/) {
    kind = "option"
    names = left
    value = ""
    if (match(left, / /)) {
      names = substr(left, 1, RSTART - 1)
      value = substr(left, RSTART + 1)
    }
  }
  next
}

# Anything else (a footer, an empty line) ends the entry before it.
{
  flush()
  if ($0 !~ /^ /) section = ""
}

END { flush() }
