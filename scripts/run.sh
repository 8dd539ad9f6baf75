#!/usr/bin/env bash
# Builds the programs and runs the main job on the default device: applies mode 2 ("Quiet")
# and shows what changed on the device; then opens the phone's screen where a display exists.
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
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "== The phone: the mode menu is shown; click a mode to apply it, close the window to end"
  $bin/CWXTools Menu >/dev/null 2>&1 &
  $bin/cwxdevice screen --window || echo "The screen viewer could not open a window."
else
  png=build/screen.png
  $bin/cwxdevice screen --png "$png"
  echo "== No display here: the phone's whole screen is at $(realpath "$png") ('cwxdevice screen --window' shows it live where a display exists)"
fi
