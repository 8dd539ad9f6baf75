#!/usr/bin/env bash
# Each room of src/device may include only the rooms listed for it here, so that the
# dependencies between rooms point one way (core at the bottom, the assembly at the top).
set -euo pipefail
src=${1:?usage: check_rooms.sh SRC_DIR}/device
declare -A allowed=(
  [core]="core"
  [station]="core station"
  [process]="core process"
  [screen]="core station screen"
  [phone]="core station phone"
  [sound]="core process sound"
  [calendar]="core station process calendar"
  [assembly]="core station process screen phone sound calendar assembly"
)
status=0
for dir in "$src"/*/; do
  room=$(basename "$dir")
  if [[ -z ${allowed[$room]+x} ]]; then
    echo "room $room is not listed in $0"; status=1; continue
  fi
  while IFS= read -r line; do
    used=$(sed -E 's/.*#include "device\/([a-z]+)\/.*/\1/' <<<"${line#*:}")
    if [[ " ${allowed[$room]} " != *" $used "* ]]; then
      echo "${line%%:*}: room $room includes room $used"; status=1
    fi
  done < <(grep -H '#include "device/' "$dir"*.h "$dir"*.cpp 2>/dev/null || true)
done
for f in "$src"/*.h "$src"/*.cpp; do
  [[ -e $f ]] && { echo "$f: every source of the device belongs to a room"; status=1; }
done
exit $status
