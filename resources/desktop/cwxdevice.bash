# bash completion for cwxdevice: commands, their options, window titles and mode numbers.

_cwxdevice_windows() {
    # The titles of the device's top-level windows (the second field of `cwxdevice windows`).
    cwxdevice windows 2>/dev/null | cut -f2
}

_cwxdevice() {
    local cur prev words cword
    _init_completion || return

    local commands="init reg path time log windows send tap key screenshot dialog check choose type select
        expand click-item window companion state bttray protect calendar run runattime call screen shell plan"

    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "$commands --help --version" -- "$cur"))
        return
    fi

    local command=${words[1]}
    case $prev in
        --profile|--png)
            _filedir
            return ;;
        --days|--zoom|--timeout|--wait|--hang-on)
            return ;;
    esac

    case $command in
        init)      COMPREPLY=($(compgen -W "--profile --force --repair --help" -- "$cur")) ;;
        reg)       [[ $cword -eq 2 ]] && COMPREPLY=($(compgen -W "get set delete dump --json --help" -- "$cur")) ;;
        time)      [[ $cword -eq 2 ]] && COMPREPLY=($(compgen -W "set advance reset zone --help" -- "$cur")) ;;
        log)       COMPREPLY=($(compgen -W "--event --program --help" -- "$cur")) ;;
        windows)   COMPREPLY=($(compgen -W "--json --help" -- "$cur")) ;;
        state)     COMPREPLY=($(compgen -W "--json --help" -- "$cur")) ;;
        calendar)  [[ $cword -eq 2 ]] && COMPREPLY=($(compgen -W "list add import clear --help" -- "$cur"))
                   [[ $cword -gt 2 ]] && COMPREPLY=($(compgen -W "--from --days --start --end --busy --category --summary --rrule --replace --json" -- "$cur")) ;;
        runattime) [[ $cword -eq 2 ]] && COMPREPLY=($(compgen -W "list add clear --help" -- "$cur"))
                   [[ $cword -gt 2 ]] && COMPREPLY=($(compgen -W "--json" -- "$cur")) ;;
        run)       COMPREPLY=($(compgen -W "--once --help" -- "$cur")) ;;
        call)      [[ $cword -eq 2 ]] && COMPREPLY=($(compgen -W "incoming dial hangup --help" -- "$cur")) ;;
        screen)    COMPREPLY=($(compgen -W "--png --list --tap --window --zoom --json --help" -- "$cur")) ;;
        plan)      COMPREPLY=($(compgen -W "--days --json --help" -- "$cur")) ;;
        send|tap|key|screenshot|dialog|check|choose|type|select|expand|click-item)
            if [[ $cword -eq 2 ]]; then
                local IFS=$'\n'
                COMPREPLY=($(compgen -W "$(_cwxdevice_windows)" -- "$cur"))
                COMPREPLY=("${COMPREPLY[@]// /\\ }")
            elif [[ $command == tap ]]; then
                COMPREPLY=($(compgen -W "--at --drag" -- "$cur"))
            elif [[ $command == key ]]; then
                COMPREPLY=($(compgen -W "Return Escape Tab Space Up Down Left Right Home End PageUp PageDown Backspace Delete F4" -- "$cur"))
            fi ;;
        *)         COMPREPLY=($(compgen -W "--help" -- "$cur")) ;;
    esac
}
complete -F _cwxdevice cwxdevice

# CWXTools: its roles, and the mode numbers after SetMode.
_cwxtools() {
    local cur prev words cword
    _init_completion || return
    if [[ $cword -eq 1 ]]; then
        COMPREPLY=($(compgen -W "Menu Tools AppRunAtTime ReSchedule SetMode --help --version" -- "$cur"))
    elif [[ $prev == SetMode ]]; then
        COMPREPLY=($(compgen -W "1 2 3 4 5 6 7" -- "$cur"))
    fi
}
complete -F _cwxtools CWXTools
