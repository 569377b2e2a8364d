#!/bin/sh
# Runs every benchmark and prints its figures; exits 0 whatever they show.
#   sh bench/run-all.sh [build-dir]       (default: build)
# A benchmark is either an executable bench_* that bench/CMakeLists.txt puts
# in <build-dir>/bench, or a script bench/*.bench.sh, run as
# `sh script <build-dir>`. Both get RPT_BUILD_DIR=<build-dir> (absolute).
set -u
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-build}
case $build in
  /*) ;;
  *) build=$(pwd)/$build ;;
esac
if [ ! -d "$build" ]; then
  echo "run-all.sh: no build directory $build (build first: make build)"
  exit 0
fi
RPT_BUILD_DIR=$build
export RPT_BUILD_DIR

ran=0
for b in "$build"/bench/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  ran=$((ran + 1))
  echo "== $(basename "$b")"
  "$b" || echo "   ($(basename "$b") ended with status $?)"
done
for s in "$here"/*.bench.sh; do
  [ -f "$s" ] || continue
  ran=$((ran + 1))
  echo "== $(basename "$s")"
  sh "$s" "$build" || echo "   ($(basename "$s") ended with status $?)"
done
[ "$ran" -gt 0 ] || echo "run-all.sh: no benchmarks found in $build/bench"
exit 0
