#!/bin/sh
# run.sh against stand-ins for fuzz targets, which answer their input limit
# and note how they were run: each target is run with -max_len at its limit,
# with the kept corpus first (where new inputs go) and the seeds second, the
# kept corpus outlives the run, and a target that names no limit fails.
#   sh fuzz/run_test.sh
set -u
here=$(cd "$(dirname "$0")" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
fail() { echo "run_test.sh: $*" >&2; exit 1; }

mkdir -p "$tmp/src/corpus/alpha" "$tmp/src/corpus/beta" "$tmp/build/fuzz"
cp "$here/run.sh" "$tmp/src/run.sh"
echo seed > "$tmp/src/corpus/alpha/seed"
echo seed > "$tmp/src/corpus/beta/seed"
# A stand-in: answers its limit, notes its arguments and how many inputs
# its kept corpus held, and adds one there as libFuzzer would.
for t in alpha:4305 beta:4194305; do
  name=${t%%:*}
  limit=${t#*:}
  cat > "$tmp/build/fuzz/fuzz_$name" <<STUB
#!/bin/sh
[ "\$1" = -rpt_input_limit=1 ] && { echo $limit; exit 0; }
for a in "\$@"; do last_but_one=\${last:-}; last=\$a; done
kept=\$last_but_one
echo "\$* kept=\$(ls "\$kept" | wc -l)" >> "$tmp/$name.args"
echo new > "\$kept/new-\$(ls "\$kept" | wc -l)"
echo stat::number_of_executed_units: 1
STUB
  chmod +x "$tmp/build/fuzz/fuzz_$name"
done

sh "$tmp/src/run.sh" "$tmp/build" 1 > "$tmp/out" 2>&1 || fail "first run failed: $(cat "$tmp/out")"
sh "$tmp/src/run.sh" "$tmp/build" 1 > "$tmp/out" 2>&1 || fail "second run failed: $(cat "$tmp/out")"
for t in alpha:4305 beta:4194305; do
  name=${t%%:*}
  limit=${t#*:}
  args="$tmp/$name.args"
  [ "$(wc -l < "$args")" -eq 2 ] || fail "$name was not run twice: $(cat "$args")"
  grep -q -- "-max_len=$limit " "$args" || fail "$name not run with -max_len=$limit: $(cat "$args")"
  grep -q -- " $tmp/build/fuzz-corpus/$name $tmp/src/corpus/$name kept=" "$args" ||
    fail "$name not given its kept corpus, then its seeds: $(cat "$args")"
  [ "$(sed -n 2p "$args" | sed 's/.*kept=//')" -eq 1 ] ||
    fail "$name's second run did not start from what the first kept: $(cat "$args")"
  grep -Eq "^$name .* $limit\$" "$tmp/out" || fail "the table does not show $name's limit: $(cat "$tmp/out")"
done

# A target that names no limit is a failure, and the others still run.
printf '#!/bin/sh\nexit 0\n' > "$tmp/build/fuzz/fuzz_gamma"
chmod +x "$tmp/build/fuzz/fuzz_gamma"
if sh "$tmp/src/run.sh" "$tmp/build" 1 > "$tmp/out" 2>&1; then fail "a target without a limit passed"; fi
grep -q "gamma does not say the largest input it takes" "$tmp/out" || fail "gamma not named: $(cat "$tmp/out")"
[ "$(wc -l < "$tmp/alpha.args")" -eq 3 ] || fail "alpha did not run beside gamma"
echo "run_test.sh: passed"
