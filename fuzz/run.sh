#!/bin/sh
# Runs every fuzz target of a fuzz build for SECONDS each, one after the
# other, and prints what each did. Each target is run with inputs up to the
# largest it takes (the most the programs read of such a file; the target
# says it, asked with -rpt_input_limit=1). New inputs go to
# BUILD/fuzz-corpus/NAME, which the next run starts from, on top of the
# seeds in fuzz/corpus/NAME; an input that makes a target fail is kept as
# BUILD/fuzz-artifacts/NAME-crash-... and the script ends with status 1
# once every target has run.
#   sh fuzz/run.sh BUILD SECONDS [NAME...]
# FUZZ_SEED fixes libFuzzer's random seed (CI uses one, so that a run repeats
# what it did before); unset or 0, each run takes a new one.
set -u
build=${1:?usage: run.sh BUILD SECONDS [NAME...]}
seconds=${2:?usage: run.sh BUILD SECONDS [NAME...]}
shift 2
src=$(cd "$(dirname "$0")" && pwd)
if [ $# -eq 0 ]; then
  set --
  for exe in "$build"/fuzz/fuzz_*; do
    [ -x "$exe" ] && set -- "$@" "${exe##*/fuzz_}"
  done
fi
[ $# -gt 0 ] || { echo "run.sh: no fuzz targets in $build/fuzz (cmake --build --preset fuzz)" >&2; exit 2; }

mkdir -p "$build/fuzz-artifacts"
failed=""
# corpus: the inputs libFuzzer keeps at the end, and their total size.
printf '%-16s %8s %10s %9s %6s %8s %12s %8s\n' target seconds runs exec/s cov seeds corpus max_len
for name in "$@"; do
  exe="$build/fuzz/fuzz_$name"
  seeds="$src/corpus/$name"
  work="$build/fuzz-corpus/$name"
  log="$build/fuzz-artifacts/$name.log"
  mkdir -p "$work"
  limit=$("$exe" -rpt_input_limit=1 2>/dev/null)
  case $limit in
    ''|*[!0-9]*)
      failed="$failed $name"
      echo "  $name does not say the largest input it takes (-rpt_input_limit=1)" >&2
      continue ;;
  esac
  # -timeout: an input that runs for 10 s is a hang; a run that never asks
  # for another key would end in it.
  "$exe" -max_total_time="$seconds" -seed="${FUZZ_SEED:-0}" -timeout=10 -print_final_stats=1 \
    -max_len="$limit" -artifact_prefix="$build/fuzz-artifacts/$name-" "$work" "$seeds" >"$log" 2>&1
  rc=$?
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' "$log" | tail -n 1)
  corp=$(sed -n 's/.* corp: \([0-9]*\/[0-9a-zA-Z]*\).*/\1/p' "$log" | tail -n 1)
  nseeds=$(find "$seeds" -type f | wc -l)
  printf '%-16s %8s %10s %9s %6s %8s %12s %8s\n' "$name" "$seconds" "${runs:-?}" "${rate:-?}" \
    "${cov:-?}" "$nseeds" "${corp:-?}" "$limit"
  if [ $rc -ne 0 ]; then
    failed="$failed $name"
    echo "  $name failed (status $rc); its log: $log" >&2
    grep -E '^(==[0-9]+==ERROR|SUMMARY|fuzz check failed|artifact_prefix|Test unit written)' "$log" | head -n 8 >&2
  fi
done
if [ -n "$failed" ]; then
  echo "fuzz targets that failed:$failed" >&2
  exit 1
fi
