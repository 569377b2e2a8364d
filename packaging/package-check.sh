#!/bin/sh
# What a distribution checks before it takes the package (make package-check):
#   - the last commit, cloned twice into folders of different names and
#     lengths, builds two byte-identical packages with make package;
#   - lintian finds no error and no warning in it;
#   - hardening-check finds every hardening feature in its programs.
# The two clones and their builds are made in WORK_DIR (a new temporary
# folder by default); they stay there after a failure, so that what differs
# can be looked at with diffoscope.
#
# Usage: sh packaging/package-check.sh [JOBS]
set -eu

src=$(cd "$(dirname "$0")/.." && pwd)
jobs=${1:-2}
work=${WORK_DIR:-$(mktemp -d "${TMPDIR:-/tmp}/rptsuite-package-check.XXXXXX")}
commit=$(git -C "$src" rev-parse HEAD)
echo "package-check: commit $commit, in $work"

build() {
  dir=$1
  rm -rf "$dir"
  git clone --quiet --no-checkout "$src" "$dir"
  git -C "$dir" checkout --quiet "$commit"
  make -C "$dir" package JOBS="$jobs" >"$dir.log" 2>&1 || {
    tail -n 30 "$dir.log"
    echo "package-check: make package failed in $dir (whole log: $dir.log)"
    exit 1
  }
}

build "$work/a/rptsuite"
build "$work/second-folder/src/rptsuite"

failed=0
set -- "$work"/a/rptsuite/build/rptsuite_*.deb
first=$1
set -- "$work"/second-folder/src/rptsuite/build/rptsuite_*.deb
second=$1
sha256sum "$first" "$second"
if cmp -s "$first" "$second"; then
  echo "package-check: the two packages are byte-identical"
else
  echo "package-check: the two packages differ; see: diffoscope $first $second"
  failed=1
fi

echo "package-check: lintian"
lintian --fail-on error,warning --display-info "$first" || failed=1

# Debian's own C library start files carry no control-flow marking, so no
# program linked on Debian 12 is marked as a whole, however its own code was
# compiled; the check for the marking is left out for that reason.
echo "package-check: hardening-check"
unpacked="$work/unpacked"
rm -rf "$unpacked"
dpkg-deb -x "$first" "$unpacked"
hardening-check --nocfprotection "$unpacked"/usr/bin/* || failed=1
for program in "$unpacked"/usr/bin/*; do
  # The package's programs have no symbols left; the build's still do.
  built="$work/a/rptsuite/build/$(basename "$program")"
  if ! objdump -d --disassemble=main "$built" | grep -A1 '<main>:' | grep -q endbr64; then
    echo "package-check: $built has no control-flow protection in its own code"
    failed=1
  fi
  if readelf -S "$program" | grep -q '\.comment'; then
    echo "package-check: $program still has a .comment section"
    failed=1
  fi
done

if [ "$failed" -ne 0 ]; then
  echo "package-check: FAILED"
  exit 1
fi
[ -n "${WORK_DIR:-}" ] || rm -rf "$work"
echo "package-check: passed"
