#!/bin/sh
# Makes the bash, zsh and fish completions of the programs from their own
# --help, so that the three shells offer the same options,
# commands and values, and a new option or command is offered as soon as the
# program's help shows it:
#   - every option, a value-taking one in its --name= form;
#   - a value by what the help shows for it: the words of COM1|COM2 or
#     on|off, folders for DIR, devices for DEVICE, files for FILE and PATH,
#     only .UDT or .toml files where the description names only those;
#   - the commands of a program whose help lists them (rptctl), and what
#     each one's arguments are;
#   - nothing after --help or --version, which end the program.
#
# Usage: sh generate.sh SOURCE_DIR OUT_DIR PROGRAM...
set -eu

src=$1
out=$2
shift 2
mkdir -p "$out"
options="$out/options.tsv"

parse() {
  program=$1
  command=$2
  shift 2
  "$@" --help | awk -v program="$program" -v command="$command" -f "$src/parse-help.awk"
}

for path in "$@"; do
  name=$(basename "$path")
  parse "$name" - "$path" >"$options.top"
  cat "$options.top"
  for verb in $(awk -F '\t' '$3 == "command" { print $4 }' "$options.top"); do
    parse "$name" "$verb" "$path" "$verb"
  done
done >"$options.new"
rm -f "$options.top"
mv "$options.new" "$options"

# The adapter models the virtual repeater can stand behind, as a help
# lists them (rptinst's: "KIND is ideal, ftdi, ... or cdc-acm").
kinds=""
for path in "$@"; do
  [ -n "$kinds" ] || kinds=$("$path" --help | tr '\n' ' ' |
    sed -n 's/.*KIND is \([^)]*\)).*/\1/p' | sed 's/,/ /g; s/ or / /g')
done
if [ -z "$kinds" ]; then
  echo "generate.sh: no help names the adapter models (\"KIND is ...\")" >&2
  exit 1
fi
devices="virtual"
for k in $kinds; do devices="$devices virtual:$k"; done

# Each script in the order of the help texts, so that two builds of one
# commit give the same files.
emit() {
  awk -F '\t' -v devices="$devices" -v program="$2" -f "$src/emit-$1.awk" "$options"
}
emit bash "" >"$out/tables.bash"
names=""
for path in "$@"; do names="$names $(basename "$path")"; done
awk -v tables="$out/tables.bash" -v names="$names" '
  /^@TABLES@$/ { while ((getline line < tables) > 0) print line; next }
  /^@COMPLETE@$/ { print "complete -F _rptsuite" names; next }
  { print }' "$src/rptsuite.bash.in" >"$out/rptsuite.bash"
rm -f "$out/tables.bash"
for path in "$@"; do
  name=$(basename "$path")
  emit zsh "$name" >"$out/_$name"
  emit fish "$name" >"$out/$name.fish"
done
