#!/bin/sh
# Lays out the demo folder for rptprog and rptalign with rptinst:
#   COM1            the virtual repeater behind a modelled PL2303 USB
#                   adapter (virtual:pl2303), whose memory is kept in
#                   DEMO_DIR/repeater.mem between runs
#   drive C:        DEMO_DIR/drive-c, so archive files land in
#                   DEMO_DIR/drive-c/ARCHIVE (the data directory C:\ARCHIVE)
#
# Usage: sh data/demo-setup.sh BUILD_DIR DEMO_DIR
#
# Safe to run again: the repeater's memory file and the archive files are
# never touched, files that already hold the demo's settings stay as they
# are, and a setting file changed by hand is replaced with the old one kept
# beside it as NAME.BAK.
set -eu

if [ $# -ne 2 ]; then
  echo "usage: sh data/demo-setup.sh BUILD_DIR DEMO_DIR" >&2
  exit 2
fi
build=$1
demo=$2

if [ ! -x "$build/rptinst" ]; then
  echo "demo-setup: $build/rptinst not found; build first (make build)" >&2
  exit 2
fi

mkdir -p "$demo/drive-c/ARCHIVE"
"$build/rptinst" --force \
  --port=COM1 \
  --data-dir='C:\ARCHIVE' \
  --com1=virtual:pl2303 \
  --virtual-memory=repeater.mem \
  --drive='C:=drive-c' \
  "$demo"
