#!/usr/bin/env bash
# The bash completion of tarnwheel-cli offers what the program itself says it
# takes: the commands of its --help, each command's options from the
# command's --help, the engines its --engine accepts, and file names where
# files go.
set -uo pipefail

cli=${1:?usage: completion_test.sh TARNWHEEL_CLI COMPLETION_SCRIPT}
completion=${2:?usage: completion_test.sh TARNWHEEL_CLI COMPLETION_SCRIPT}
# shellcheck source=/dev/null
source "$completion"

failures=0
# What the completion offers for the words given, the last being the one
# completed; one per line, sorted.
offered() {
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMPREPLY=()
    _tarnwheel_cli 2>/dev/null
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | sort
}
expect() {
    local what=$1 want=$2 got=$3
    if [ "$want" != "$got" ]; then
        echo "FAIL: $what"
        echo "  want: $(echo "$want" | tr '\n' ' ')"
        echo "  got:  $(echo "$got" | tr '\n' ' ')"
        failures=$((failures + 1))
    fi
}

commands=$("$cli" --help | sed -n '/^Commands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }' | sort)
[ -n "$commands" ] || { echo "FAIL: no commands in tarnwheel-cli --help"; exit 1; }
expect "commands" "$commands" "$(offered tarnwheel-cli '')"
expect "program options" "$(printf '%s\n' --help --version)" "$(offered tarnwheel-cli --)"

for command in $commands; do
    options=$( ("$cli" "$command" --help | grep -o -- '--[a-z][a-z-]*'; echo --help) | sort -u)
    expect "$command options" "$options" "$(offered tarnwheel-cli "$command" --)"
    # Short names stand at the start of an option line: "  -r, --recursive".
    short=$("$cli" "$command" --help | sed -n 's/^  \(-[a-z]\), --.*/\1/p')
    expect "$command short and long options" "$( (echo "$options"; [ -z "$short" ] || echo "$short") | sort)" \
        "$(offered tarnwheel-cli "$command" -)"
    if grep -qx -- --engine <<<"$options"; then
        engines=$("$cli" "$command" --engine no-such-engine </dev/null 2>&1 |
            sed -n 's/.*unknown engine.*(choose \(.*\)).*/\1/p' | tr -d ' ' | tr ',' '\n' | sort)
        if [ -z "$engines" ]; then
            echo "FAIL: $command names no engines when refusing one"
            failures=$((failures + 1))
        fi
        expect "$command engines" "$engines" "$(offered tarnwheel-cli "$command" --engine '')"
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
touch alpha.txt alpine.key beta.txt ./--weird.txt
expect "files to encrypt" "$(printf '%s\n' alpha.txt alpine.key)" \
    "$(offered tarnwheel-cli encrypt --chain al)"
expect "key file" "alpine.key" "$(offered tarnwheel-cli decrypt --key-file alpi)"
expect "an option-like word before --" "" "$(offered tarnwheel-cli info --w)"
expect "a file after --" "--weird.txt" "$(offered tarnwheel-cli info -- --w)"
expect "text commands take no files" "" "$(offered tarnwheel-cli mac al)"
expect "files to destroy" "$(printf '%s\n' alpha.txt alpine.key)" \
    "$(offered tarnwheel-cli destroy -r --yes al)"
export TW_COMPLETION_PROBE=1
expect "a variable for the password" "TW_COMPLETION_PROBE" \
    "$(offered tarnwheel-cli decrypt --password-env TW_COMPLETION_PR)"

if ((failures)); then
    echo "$failures completion check(s) failed"
    exit 1
fi
echo "PASS: the completion matches tarnwheel-cli's own help"
