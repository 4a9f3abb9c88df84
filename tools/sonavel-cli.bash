# bash completion for sonavel-cli
_sonavel_cli()
{
    local cur prev command
    cur="${COMP_WORDS[COMP_CWORD]}"
    prev="${COMP_WORDS[COMP_CWORD-1]}"
    if ((COMP_CWORD == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "info devices play render playlist --help --version" -- "$cur")
        return
    fi
    command="${COMP_WORDS[1]}"
    case "$prev" in
        --device)
            local IFS=$'\n'
            mapfile -t COMPREPLY < <(compgen -W "$(sonavel-cli devices --all 2>/dev/null)" -- "$cur")
            COMPREPLY=("${COMPREPLY[@]// /\\ }")
            return
            ;;
        --dsd)
            mapfile -t COMPREPLY < <(compgen -W "native dop" -- "$cur")
            return
            ;;
        --repeat)
            mapfile -t COMPREPLY < <(compgen -W "default playlist title" -- "$cur")
            return
            ;;
        --type)
            mapfile -t COMPREPLY < <(compgen -W "16 17 18 19 32 33 40" -- "$cur")
            return
            ;;
        --cd)
            mapfile -t COMPREPLY < <(compgen -f -X '!/dev/sr*' -- "${cur:-/dev/sr}")
            return
            ;;
        --seek | --speed | --channels | --buffer)
            return
            ;;
    esac
    if [[ "$cur" == -* ]]; then
        local options
        case "$command" in
            info) options="--cd --help" ;;
            devices) options="--debug --all --help" ;;
            play) options="--device --debug --ram --dsd --repeat --shuffle --seek --cd --help" ;;
            render) options="--out --speed --type --channels --buffer --debug --ram --dsd --shuffle --seek --cd --help" ;;
            playlist) options="--out --help" ;;
        esac
        mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
        return
    fi
    [[ "$command" == devices ]] && return
    compopt -o filenames
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _sonavel_cli sonavel-cli
