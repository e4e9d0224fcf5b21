#!/bin/sh
# Fails when a source file includes a header of a layer above its own.
#
# The layers, bottom first; each may include its own folder and the folders
# before it, never one after it:
#   platform  shared  host/serial  host/core  host/terminal  host/menus
#   host/realtime  host/transfer  host/boards  host/sysop  host/games  host/app
# host/app is the composition root: it registers every feature and starts the
# tasks; host/main.cpp only calls it. hostcfg builds on platform and shared.
#
# Usage: tools/check-layers.sh [SOURCE_DIR]   (default: the checkout it lives in)
set -eu
root=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$root"

layers="platform shared host/serial host/core host/terminal host/menus host/realtime host/transfer host/boards host/sysop host/games host/app"

# The rank of a folder in the list above, or nothing for a folder outside it.
rank_of() {
  i=0
  for layer in $layers; do
    [ "$1" = "$layer" ] && { echo "$i"; return; }
    i=$((i + 1))
  done
}

# The layer a path belongs to: its folder, or "host/app" for host/main.cpp.
layer_of() {
  case "$1" in
    host/main.cpp) echo host/app ;;
    hostcfg/*) echo hostcfg ;;
    *) dirname "$1" ;;
  esac
}

checked=0
faults=0
for file in $(find platform shared host hostcfg -name '*.cpp' -o -name '*.h' | sort); do
  from=$(layer_of "$file")
  for target in $(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file"); do
    to=$(layer_of "$target")
    checked=$((checked + 1))
    if [ "$from" = hostcfg ]; then
      case "$to" in
        hostcfg | platform | shared) continue ;;
      esac
    else
      from_rank=$(rank_of "$from")
      to_rank=$(rank_of "$to")
      if [ -z "$from_rank" ]; then
        echo "$file: folder $from is not in the layer list of $0" >&2
        faults=$((faults + 1))
        continue
      fi
      [ -n "$to_rank" ] && [ "$to_rank" -le "$from_rank" ] && continue
    fi
    echo "$file: includes $target, which lies above $from" >&2
    faults=$((faults + 1))
  done
done

if [ "$checked" -eq 0 ]; then
  echo "no includes found under $root: wrong source directory?" >&2
  exit 1
fi
if [ "$faults" -ne 0 ]; then
  echo "$faults include(s) point up the layers" >&2
  exit 1
fi
echo "$checked includes checked, none points up the layers"
