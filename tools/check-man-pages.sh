#!/bin/sh
# Fails when a manual page in man/ does not render cleanly: groff prints
# every warning (unknown macros, bad escapes, characters it cannot show).
#
# Usage: tools/check-man-pages.sh [SOURCE_DIR]   (default: the checkout it lives in)
set -eu
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
faults=0
pages=0
for page in "$root"/man/*.[1-8]; do
  pages=$((pages + 1))
  warnings=$(groff -man -ww -z -Tutf8 -K utf8 "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$warnings" >&2
    faults=$((faults + 1))
  fi
done
if [ "$pages" -eq 0 ]; then
  echo "no manual pages found in $root/man" >&2
  exit 1
fi
echo "$pages manual pages checked, $faults with warnings"
[ "$faults" -eq 0 ]
