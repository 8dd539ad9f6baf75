#!/usr/bin/env bash
# cmake --install puts the programs, manual pages, completion, desktop entry and icon under a
# prefix; the desktop entry validates; the installed programs find each other and switch a mode.
set -euo pipefail
build=${1:?usage: check_install.sh BUILD_DIR}
source "$(dirname "$0")/mode_switch_from.sh"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cmake --install "$build" --prefix "$scratch/prefix" >/dev/null
status=0
for file in bin/CWXTools bin/CWXToolsShortCut bin/cwxdevice share/man/man1/CWXTools.1.gz \
            share/man/man1/CWXToolsShortCut.1.gz share/man/man1/cwxdevice.1.gz share/man/man1/cwxscreen.1.gz \
            share/man/man5/calmwise-modes.5.gz share/bash-completion/completions/cwxdevice \
            share/applications/calmwise.desktop share/icons/hicolor/64x64/apps/calmwise.png \
            share/doc/calmwise/copyright; do
  [[ -e $scratch/prefix/$file ]] || { echo "not installed: $file"; status=1; }
done
desktop-file-validate "$scratch/prefix/share/applications/calmwise.desktop" || status=1
mode_switch_from "$scratch/prefix/bin" "$scratch/device" || status=1
exit $status
