#!/usr/bin/env bash
# Every manual page is made and formats without a warning from man.
set -euo pipefail
man_dir=${1:?usage: check_manuals.sh BUILD_MAN_DIR}
expected=(CWXTools.1 CWXToolsShortCut.1 cwxdevice.1 cwxscreen.1 calmwise-modes.5)
status=0
for page in "${expected[@]}"; do
  if [[ ! -s $man_dir/$page ]]; then
    echo "missing manual page: $page"; status=1; continue
  fi
  warnings=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$man_dir/$page" 2>&1 >/dev/null || echo "man failed")
  if [[ -n $warnings ]]; then
    echo "$page:"; echo "$warnings"; status=1
  fi
  name=${page%.*}
  if ! MANWIDTH=80 man -l "$man_dir/$page" 2>/dev/null | grep -q "^NAME"; then
    echo "$page: no NAME section"; status=1
  fi
done
exit $status
