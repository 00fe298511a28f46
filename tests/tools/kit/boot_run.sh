#!/bin/sh
# Boots the program on the generated kit (its default data folder) in fixed-step time (the
# maker's splash movie, 90 frames, then 120 frames of the game) and
# fails when the run fails or logs a file it could not find or read.
# usage: boot_run.sh ZIPVANE WORK_DIR
set -u
program="$1"
work="$2"
rm -rf "$work"
mkdir -p "$work/documents"
"$program" --fixed-step --frames 210 --documents "$work/documents" --screenshot "$work/boot.png" \
  >"$work/log.txt" 2>&1
status=$?
cat "$work/log.txt"
if [ "$status" -ne 0 ]; then
  echo "boot_run: the program ended with status $status"
  exit 1
fi
if grep -E -i "not exists|not found|not read|missing|does not decode|damaged|expected [0-9]+ glyphs" "$work/log.txt"; then
  echo "boot_run: the boot logged a missing or unreadable file"
  exit 1
fi
[ -s "$work/boot.png" ] || { echo "boot_run: no screenshot"; exit 1; }
exit 0
