# The zsh completion of one program, from generate.sh's description of the
# programs (see parse-help.awk): _arguments entries for its options
# and arguments, and for rptctl one set for each command.
function quote(s) {
  gsub(/\047/, "\047\\\047\047", s)
  return "\047" s "\047"
}
# Text inside an _arguments description ([...]) or message (:...:), its
# backslashes, brackets and colons escaped.
function plain(s,    out, i, c) {
  out = ""
  for (i = 1; i <= length(s); i++) {
    c = substr(s, i, 1)
    if (c == "\\" || c == "[" || c == "]" || c == ":") out = out "\\"
    out = out c
  }
  return out
}
function action(completes, patterns,    n, w, i, words, kinds, glob) {
  n = split(completes, w, " ")
  if (n == 0) return " "
  if (completes !~ /@/) return "(" completes ")"
  if (n > 1) return "_rptsuite_values -- " completes
  if (w[1] == "@folder") return "_files -/"
  if (w[1] == "@device") return "_rptsuite_devices"
  if (w[1] == "@file" && patterns == "") return "_files"
  if (w[1] == "@file") {
    glob = patterns
    gsub(/\./, "", glob)
    gsub(/ /, "|", glob)
    return "_files -g \"*.(#i)(" glob ")(-.)\""
  }
  return "(" w[1] ")"
}
function entry(    n, names, i, shorts, longs, list, with_value, message, s) {
  if ($3 == "argument") {
    args[$2] = args[$2] + 1
    return quote(($5 == "..." ? "*" : args[$2]) ":" plain($4) ":" action($6, $7))
  }
  n = split($4, names, ",")
  with_value = $5 != ""
  list = ""
  for (i = 1; i <= n; i++) {
    s = names[i]
    if (with_value) s = s (s ~ /^--/ ? "=" : "+")
    list = list (list == "" ? "" : ",") s
  }
  message = with_value ? ":" plain($5) ":" action($6, $7) : ""
  # --help and --version end the program: nothing goes with them.
  excludes = $4
  gsub(/,/, " ", excludes)
  if ($4 ~ /(^|,)(-h|--help|--version)(,|$)/) excludes = "- : *"
  if (n == 1 && excludes == $4) return quote(list "[" plain($8) "]" message)
  return quote("(" excludes ")") (n == 1 ? list : "{" list "}") quote("[" plain($8) "]" message)
}
$1 == program && $3 == "command" {
  commands = commands "\n    " quote($4 ":" $8)
  verbs[++verb_count] = $4
  next
}
$1 == program && $2 == "-" {
  if ($3 == "option") top_names[$4] = 1
  top = top " \\\n    " entry()
  next
}
# A command's own --help is the one every command takes.
$1 == program && !($3 == "option" && ($4 in top_names)) {
  entries[$2] = entries[$2] " \\\n          " entry()
}
END {
  print "#compdef " program
  print "# zsh completion for " program ", made from its --help when it was built"
  print "# (packaging/completion/generate.sh), as the bash and fish ones are."
  print ""
  print "_rptsuite_devices() {"
  print "  local expl"
  print "  local -a devices"
  print "  devices=(" devices ")"
  print "  devices+=(/dev/serial/by-id/*(N) /dev/ttyUSB*(N) /dev/ttyACM*(N) /dev/ttyS*(N))"
  print "  _wanted devices expl 'serial device' compadd \"$@\" -a devices"
  print "}"
  print ""
  print "# A value that may be a folder, a device, a file or one of some words,"
  print "# given after \"--\"; _arguments puts its compadd options before them."
  print "_rptsuite_values() {"
  print "  local kind ret=1"
  print "  local -a kinds values"
  print "  local at=${@[(i)--]}"
  print "  for kind in \"${@[at+1,-1]}\"; do"
  print "    case $kind in"
  print "    (@*) kinds+=($kind) ;;"
  print "    (*) values+=($kind) ;;"
  print "    esac"
  print "  done"
  print "  argv=(\"${@[1,at-1]}\")"
  print "  for kind in $kinds; do"
  print "    case $kind in"
  print "    (@folder) _files \"$@\" -/ && ret=0 ;;"
  print "    (@device) _rptsuite_devices \"$@\" && ret=0 ;;"
  print "    (@file) _files \"$@\" && ret=0 ;;"
  print "    esac"
  print "  done"
  print "  (( $#values )) && compadd \"$@\" -a values && ret=0"
  print "  return ret"
  print "}"
  print ""
  print "_" program "() {"
  if (verb_count == 0) {
    print "  _arguments -s -S" top
    print "}"
  } else {
    print "  local curcontext=$curcontext state state_descr line ret=1"
    print "  typeset -A opt_args"
    print "  local -a top=(" top ")"
    print "  _arguments -C -s -S $top ': :->command' '*:: :->argument' && ret=0"
    print "  case $state in"
    print "  (command)"
    print "    local -a commands=(" commands ")"
    print "    _describe -t commands 'rptctl command' commands && ret=0"
    print "    ;;"
    print "  (argument)"
    print "    curcontext=${curcontext%:*:*}:" program "-$words[1]:"
    print "    case $words[1] in"
    for (i = 1; i <= verb_count; i++) {
      v = verbs[i]
      print "    (" v ")"
      print "      _arguments -s -S $top" entries[v] " && ret=0"
      print "      ;;"
    }
    print "    esac"
    print "    ;;"
    print "  esac"
    print "  return ret"
    print "}"
  }
  print ""
  print "_" program " \"$@\""
}
