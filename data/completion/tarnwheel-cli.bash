# bash completion for tarnwheel-cli: its commands, each command's options,
# the values of those that take one, and file names.

_tarnwheel_cli() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=
    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}

    local password='--password-file --password-fd --password-env'
    local key='--key-file'
    # Every command takes these, for settings that require the administrator password.
    local admin='--admin-password-file --admin-password-fd'
    local batch='-r --recursive -q --quiet -v --verbose'
    local -A options=(
        [encrypt]="--engine --chain --no-chain --checksum --no-checksum --scramble-names --preserve-names $batch $password $key $admin --help"
        [decrypt]="$batch $password $key $admin --help"
        [info]="-r --recursive $admin --help"
        [destroy]="$batch --yes $admin --help"
        [encrypt-text]="--engine --chain --no-chain --checksum --no-checksum $password $key $admin --help"
        [decrypt-text]="$password $key $admin --help"
        [mac]="$password $admin --help"
        [verify]="$password $admin --help"
        [recover]="--roll-back --list --forget $password $key $admin --help"
    )

    # The command is the first word after the program's name; before it only
    # --help and --version make sense.
    local cmd='' i
    for ((i = 1; i < COMP_CWORD; i++)); do
        if [[ -n ${options[${COMP_WORDS[i]}]+set} ]]; then
            cmd=${COMP_WORDS[i]}
            break
        fi
    done
    if [[ -z $cmd ]]; then
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W '--help --version' -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "${!options[*]}" -- "$cur")
        fi
        return
    fi

    # The value of an option that takes one.
    case $prev in
        --engine)
            local engines='text binary vavezodav'
            [[ $cmd == encrypt-text ]] && engines='text vavezodav'
            mapfile -t COMPREPLY < <(compgen -W "$engines" -- "$cur")
            return
            ;;
        --password-fd | --admin-password-fd)
            # Descriptors this shell has open.
            local fds=() fd
            for fd in "/proc/$$/fd"/*; do fds+=("${fd##*/}"); done
            mapfile -t COMPREPLY < <(compgen -W "${fds[*]}" -- "$cur")
            return
            ;;
        --password-env)
            mapfile -t COMPREPLY < <(compgen -e -- "$cur")
            return
            ;;
        --password-file | --key-file | --admin-password-file)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            return
            ;;
    esac

    # After "--" every word is a file.
    local options_end=0
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -- ]] && options_end=1
    done
    if ((!options_end)) && [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "${options[$cmd]}" -- "$cur")
        return
    fi
    case $cmd in
        encrypt | decrypt | info | destroy)
            compopt -o filenames 2>/dev/null
            mapfile -t COMPREPLY < <(compgen -f -- "$cur")
            ;;
        *)
            # The text commands read standard input: no operands.
            COMPREPLY=()
            ;;
    esac
}

complete -F _tarnwheel_cli tarnwheel-cli
