# The fish completion of one program, from generate.sh's description of the
# programs (see parse-help.awk). An option that takes a value is offered in
# its --name= form, and its value completes in either form.
function quote(s) {
  gsub(/\\/, "\\\\", s)
  gsub(/\047/, "\\\047", s)
  return "\047" s "\047"
}
function candidates(completes, patterns,    n, w, i, out) {
  n = split(completes, w, " ")
  out = ""
  for (i = 1; i <= n; i++) {
    if (w[i] == "@folder") out = out " (__rptsuite_files -d)"
    else if (w[i] == "@device") out = out " (__rptsuite_devices)"
    else if (w[i] == "@file") out = out " (__rptsuite_files " patterns ")"
    else out = out " " w[i]
  }
  return substr(out, 2)
}
# The condition of every line: nothing follows --help or --version, and a
# command's own options and arguments come after the command.
function when(command) {
  return "not __rptsuite_ended" (command == "-" ? "" : "; and __fish_seen_subcommand_from " command)
}
function both(a, b) {
  if (a == "") return b
  if (b == "") return a
  return a "; and " b
}
$1 != program { next }
$3 == "command" {
  has_arguments = 1
  print "complete -c " program " -n " quote(both(when("-"), "__fish_use_subcommand")) " -a " $4 \
    " -d " quote($8)
  next
}
$3 == "argument" {
  has_arguments = 1
  print "complete -c " program " -n " \
    quote(both(when($2), "not __rptsuite_naming; and not __" program "_value_follows")) \
    " -a " quote(candidates($6, $7))
  next
}
{
  n = split($4, names, ",")
  flags = ""
  long = ""
  for (i = 1; i <= n; i++) {
    if (names[i] ~ /^--/) {
      flags = flags " -l " substr(names[i], 3)
      long = names[i]
    } else {
      flags = flags " -s " substr(names[i], 2)
    }
  }
  offers[++offer_count] = (long != "" ? long ($5 != "" ? "=" : "") : names[1]) "\t" $8
  if ($5 == "") {
    print "complete -c " program " -n " quote(when($2)) flags " -d " quote($8)
    next
  }
  gsub(/,/, " ", $4)
  takes_value = takes_value " " $4
  if (long != "") {
    print "complete -c " program " -n " quote(both(when($2), "__rptsuite_naming")) " -a " \
      quote(long "=") " -d " quote($8)
    print "complete -c " program " -n " quote(both(when($2), "__rptsuite_value_of " $4)) flags \
      " -x -a " quote(candidates($6, $7)) " -d " quote($8)
  } else {
    print "complete -c " program " -n " quote(when($2)) flags \
      " -x -a " quote(candidates($6, $7)) " -d " quote($8)
  }
}
END {
  # Where no argument is taken, the options are all there is to offer.
  for (i = 1; !has_arguments && i <= offer_count; i++) {
    split(offers[i], o, "\t")
    print "complete -c " program " -n " quote(both(when("-"), "not __rptsuite_naming")) \
      " -a " quote(o[1]) " -d " quote(o[2])
  }
  print ""
  print "# Whether the word is the value of the option before it."
  print "function __" program "_value_follows"
  print "    contains -- (commandline -opc)[-1]" takes_value
  print "end"
}
BEGIN {
  print "# fish completion for " program ", made from its --help when it was built"
  print "# (packaging/completion/generate.sh), as the bash and zsh ones are."
  print ""
  print "# Whether an option's name is being typed (a word that starts with -)."
  print "function __rptsuite_naming"
  print "    string match -q -- '-*' (commandline -ct); and not string match -q -- '*=*' (commandline -ct)"
  print "end"
  print ""
  print "# Whether --help or --version, which end the program, stands before."
  print "function __rptsuite_ended"
  print "    set -l before (commandline -opc)"
  print "    contains -- -h $before; or contains -- --help $before; or contains -- --version $before"
  print "end"
  print ""
  print "# Whether the word is a value of one of the options named."
  print "function __rptsuite_value_of"
  print "    set -l token (commandline -ct)"
  print "    set -l before (commandline -opc)"
  print "    for name in $argv"
  print "        if string match -q -- \"$name=*\" $token; or test \"$before[-1]\" = $name"
  print "            return 0"
  print "        end"
  print "    end"
  print "    return 1"
  print "end"
  print ""
  print "# Folders (with -d, only folders) under the typed path, and files that end"
  print "# in one of the endings given, in any case (all files without any)."
  print "function __rptsuite_files"
  print "    set -l token (commandline -ct | string replace -r -- '^--[^=]*=' '')"
  print "    set -l folders_only (contains -- -d $argv; and echo 1)"
  print "    set -l endings (string match -v -- -d $argv)"
  print "    for f in $token*"
  print "        if test -d $f"
  print "            echo $f/"
  print "        else if test -z \"$folders_only\""
  print "            if test (count $endings) -eq 0"
  print "                echo $f"
  print "            else"
  print "                for e in $endings"
  print "                    string match -qi -- \"*$e\" $f; and echo $f; and break"
  print "                end"
  print "            end"
  print "        end"
  print "    end"
  print "end"
  print ""
  print "function __rptsuite_devices"
  print "    printf '%s\\n' " devices
  print "    for d in /dev/serial/by-id/* /dev/ttyUSB* /dev/ttyACM* /dev/ttyS*"
  print "        test -e $d; and echo $d"
  print "    end"
  print "end"
  print ""
  print "complete -c " program " -f"
}
