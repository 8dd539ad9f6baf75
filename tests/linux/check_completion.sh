#!/usr/bin/env bash
# The bash completion of cwxdevice completes commands, options, window titles and the mode
# numbers of CWXTools SetMode.
set -uo pipefail
completion=${1:?usage: check_completion.sh COMPLETION_FILE BIN_DIR}
bin_dir=${2:?}
source /usr/share/bash-completion/bash_completion
source "$completion"
export PATH=$bin_dir:$PATH
export CWX_DEVICE=$(mktemp -d)/device
trap 'kill $holder 2>/dev/null; wait $holder 2>/dev/null; rm -rf "${CWX_DEVICE%/device}"' EXIT
cwxdevice init >/dev/null
cwxdevice window "Mode Editor Test" >/dev/null &
holder=$!
for _ in $(seq 100); do cwxdevice windows | grep -q "Mode Editor Test" && break; sleep 0.1; done

status=0
# complete FUNCTION WORD... : the candidates for the last word.
complete_words() {
  local function=$1; shift
  COMP_WORDS=("$@"); COMP_CWORD=$(( $# - 1 ))
  COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "$function" "${COMP_WORDS[0]}" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]:-}"
  printf '%s\n' "${COMPREPLY[@]}"
}
expect() {  # expect DESCRIPTION WANTED CANDIDATES
  if ! grep -qxF -- "$2" <<<"$3"; then echo "$1: wanted \"$2\", got: $(tr '\n' ' ' <<<"$3")"; status=1; fi
}
expect "command" plan "$(complete_words _cwxdevice cwxdevice pl)"
expect "option of a command" --days "$(complete_words _cwxdevice cwxdevice plan --d)"
expect "option of a command" --repair "$(complete_words _cwxdevice cwxdevice init --r)"
expect "window title" 'Mode\ Editor\ Test' "$(complete_words _cwxdevice cwxdevice dialog Mode)"
expect "mode number" 3 "$(complete_words _cwxtools CWXTools SetMode '')"
expect "role" ReSchedule "$(complete_words _cwxtools CWXTools Re)"
exit $status
