#!/usr/bin/env bash
# CPack makes a .deb that lintian passes without errors; unpacked into a scratch folder, its
# programs answer --version and switch a mode on a temporary device.
set -euo pipefail
build=${1:?usage: check_package.sh BUILD_DIR}
source "$(dirname "$0")/mode_switch_from.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$scratch" && cpack --config "$build/CPackConfig.cmake" -B "$scratch/out" >/dev/null)
deb=$(ls "$scratch"/out/calmwise_*.deb)
status=0
dpkg-deb -f "$deb" Depends | grep -q 'libc6' || { echo "Depends not computed: $(dpkg-deb -f "$deb" Depends)"; status=1; }
dpkg-deb -x "$deb" "$scratch/root"
mode_switch_from "$scratch/root/usr/bin" "$scratch/device" || status=1
# lintian: no error (E:) tags; it warns when run as root, which CI is.
report=$(lintian --suppress-tags running-with-root-privileges "$deb" 2>&1 || true)
if grep -q '^E:' <<<"$report"; then echo "$report"; status=1; fi
exit $status
