#!/bin/sh
# Makes the bash, zsh and fish completions of rptinst and rptctl from the
# programs' own --help, so that the three shells offer the same options,
# commands and values, and a new option or command is offered as soon as the
# program's help shows it:
#   - every option, a value-taking one in its --name= form;
#   - a value by what the help shows for it: the words of COM1|COM2 or
#     on|off, folders for DIR, devices for DEVICE, files for FILE and PATH,
#     only .UDT or .toml files where the description names only those;
#   - rptctl's commands, and what each one's arguments are.
#
# Usage: sh generate.sh SOURCE_DIR OUT_DIR RPTINST [RPTCTL]
set -eu

src=$1
out=$2
rptinst=$3
rptctl=${4:-}
mkdir -p "$out"
spec="$out/spec.tsv"

parse() {
  program=$1
  command=$2
  shift 2
  "$@" --help | awk -v program="$program" -v command="$command" -f "$src/parse-help.awk"
}

{
  parse rptinst - "$rptinst"
  if [ -n "$rptctl" ]; then
    parse rptctl - "$rptctl" >"$spec.top"
    cat "$spec.top"
    for verb in $(awk -F '\t' '$3 == "command" { print $4 }' "$spec.top"); do
      parse rptctl "$verb" "$rptctl" "$verb"
    done
    rm -f "$spec.top"
  fi
} >"$spec.new"
mv "$spec.new" "$spec"

# The adapter models the virtual repeater can stand behind, as rptinst's
# help lists them ("KIND is ideal, ftdi, ... or cdc-acm").
kinds=$("$rptinst" --help | tr '\n' ' ' | sed -n 's/.*KIND is \([^)]*\)).*/\1/p' |
  sed 's/,/ /g; s/ or / /g')
if [ -z "$kinds" ]; then
  echo "generate.sh: rptinst --help names no adapter models (\"KIND is ...\")" >&2
  exit 1
fi
devices="virtual"
for k in $kinds; do devices="$devices virtual:$k"; done

# Each script in the order of the help texts, so that two builds of one
# commit give the same files.
emit() {
  awk -F '\t' -v devices="$devices" -v program="$2" -f "$src/emit-$1.awk" "$spec"
}
emit bash "" >"$out/tables.bash"
awk -v tables="$out/tables.bash" '
  /^@TABLES@$/ { while ((getline line < tables) > 0) print line; next }
  { print }' "$src/rptsuite.bash.in" >"$out/rptsuite.bash"
rm -f "$out/tables.bash"
for program in rptinst ${rptctl:+rptctl}; do
  emit zsh "$program" >"$out/_$program"
  emit fish "$program" >"$out/$program.fish"
done
