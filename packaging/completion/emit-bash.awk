# The tables of the bash completion, from generate.sh's description of the
# programs (see parse-help.awk), in the order it lists them.
function q(s) {
  gsub(/\047/, "\047\\\047\047", s)
  return "\047" s "\047"
}
function add(table, key, value) {
  if (!((table, key) in seen)) {
    seen[table, key] = 1
    order[table, ++count[table]] = key
  }
  entry[table, key] = value
}
function dump(table, name,    i, k) {
  print "declare -gA " name "=("
  for (i = 1; i <= count[table]; i++) {
    k = order[table, i]
    print "  [" q(k) "]=" q(entry[table, k])
  }
  print ")"
}
{
  base = $1 " " $2
  if ($3 == "command") {
    add("commands", $1, (($1) in listed ? entry["commands", $1] " " : "") $4)
    listed[$1] = 1
    next
  }
  if ($3 == "argument") {
    add("completes", base " @arg", $6)
    if ($7 != "") add("patterns", base " @arg", $7)
    next
  }
  n = split($4, names, ",")
  long = ""
  for (i = 1; i <= n; i++) {
    if ($5 != "") {
      add("takes", base " " names[i], 1)
      add("completes", base " " names[i], $6)
      if ($7 != "") add("patterns", base " " names[i], $7)
    }
    if (names[i] ~ /^--/) long = names[i]
  }
  offered = long != "" ? long ($5 != "" ? "=" : "") : names[1]
  add("options", base, ((base) in offering ? entry["options", base] " " : "") offered)
  offering[base] = 1
}
END {
  print "_rptsuite_virtual_devices=(" devices ")"
  dump("options", "_rptsuite_options")
  dump("commands", "_rptsuite_commands")
  dump("takes", "_rptsuite_takes")
  dump("completes", "_rptsuite_completes")
  dump("patterns", "_rptsuite_patterns")
}
