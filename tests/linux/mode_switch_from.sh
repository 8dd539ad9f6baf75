# mode_switch_from BIN_DIR DEVICE_ROOT: sets up a device with the programs of BIN_DIR, switches
# to mode 2 there and checks that the switch reached the device log.
mode_switch_from() {
  local bin=$1 device=$2 holder rc=0
  "$bin/CWXTools" --version | grep -q '^CWXTools [0-9]' || { echo "CWXTools --version from $bin"; return 1; }
  CWX_DEVICE=$device "$bin/cwxdevice" init >/dev/null
  # A stand-in holds the watcher's place, so the switch does not stay on as the watcher.
  CWX_DEVICE=$device "$bin/cwxdevice" window CWXWnd >/dev/null &
  holder=$!
  for _ in $(seq 100); do CWX_DEVICE=$device "$bin/cwxdevice" windows | grep -q CWXWnd && break; sleep 0.1; done
  CWX_DEVICE=$device "$bin/CWXTools" SetMode 2 || { echo "SetMode 2 from $bin failed"; rc=1; }
  kill "$holder"; wait "$holder" 2>/dev/null || true
  if ! CWX_DEVICE=$device "$bin/cwxdevice" log | grep -q '"event":"audio.refresh"'; then
    echo "the switch from $bin left nothing in the device log"; rc=1
  fi
  return $rc
}
