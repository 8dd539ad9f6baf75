#!/usr/bin/env bash
# Builds the programs and runs the main job on the default device: applies mode 2 ("Quiet")
# and shows what changed on the device.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
bin=build/bin
$bin/cwxdevice init >/dev/null
before=$($bin/cwxdevice reg dump)
$bin/CWXTools SetMode "${1:-2}"
echo "== Registry values changed by the mode switch"
diff <(echo "$before") <($bin/cwxdevice reg dump) || true
echo "== Device state"
$bin/cwxdevice state || true
echo "== Device log (last lines)"
$bin/cwxdevice log | tail -n 20
echo "== Windows on the device (the watcher stays in the background; 'cwxdevice send CWXWnd 16' ends it)"
$bin/cwxdevice windows
