#!/bin/sh
# Lays out the demo folder for rptprog and rptalign with rptinst:
#   COM1            the virtual repeater, whose memory is kept in
#                   DEMO_DIR/repeater.mem between runs
#   drive C:        DEMO_DIR/drive-c, so archive files land in
#                   DEMO_DIR/drive-c/ARCHIVE (the data directory C:\ARCHIVE)
#
# Usage: sh data/demo-setup.sh BUILD_DIR DEMO_DIR
#
# Only what is missing is laid out. A file that is there stays as it is,
# edited by hand or not, and so do the repeater's memory, the archive and the
# history; to start afresh, remove DEMO_DIR first (make demo-reset).
set -eu

if [ $# -ne 2 ]; then
  echo "usage: sh data/demo-setup.sh BUILD_DIR DEMO_DIR" >&2
  exit 2
fi
build=$1
demo=$2

# A message in lines that fit the terminal, broken at blanks.
say() {
  printf '%s\n' "demo-setup: $*" | fold -s -w 80
}

if [ ! -x "$build/rptinst" ]; then
  say "$build/rptinst not found; build first (make build)" >&2
  exit 2
fi

mkdir -p "$demo/drive-c/ARCHIVE"
missing=""
for name in INSTALL.DTA HOST.INI ZN4HELP.DTA; do
  [ -e "$demo/$name" ] || missing="$missing $name"
done
if [ -z "$missing" ]; then
  say "$demo is laid out already and kept as it is (make demo-reset starts afresh)"
  exit 0
fi

# rptinst lays out a whole folder; a fresh one beside gives the missing files
# without touching those that are there. Its paths are relative to the folder.
fresh=$(mktemp -d "${TMPDIR:-/tmp}/rpt-demo-XXXXXX")
trap 'rm -rf "$fresh"' EXIT
mkdir "$fresh/drive-c"
"$build/rptinst" \
  --port=COM1 \
  --data-dir='C:\ARCHIVE' \
  --com1=virtual \
  --virtual-memory=repeater.mem \
  --drive='C:=drive-c' \
  "$fresh" >/dev/null
for name in $missing; do
  cp "$fresh/$name" "$demo/$name"
  say "laid out $demo/$name"
done
