#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program with the given files. When the
# first argument is a command of the headless front end (info, devices, play, render, playlist,
# help), that front end runs it instead. The program runs in the caller's folder, so relative file
# arguments name the caller's files. A word that is neither a command, an option nor an existing
# file is an error: a mistyped command must not start the desktop program.
set -euo pipefail
repo="$(cd "$(dirname "$0")" && pwd)"
cli_commands=(info devices play render playlist help --help -h --version)

is_cli_command() {
    local word
    for word in "${cli_commands[@]}"; do
        [[ "$1" == "$word" ]] && return 0
    done
    return 1
}

if (($# > 0)) && ! is_cli_command "$1"; then
    for arg in "$@"; do
        if [[ "$arg" != -* && ! -e "$arg" ]]; then
            echo "run.sh: '$arg' is neither a command (${cli_commands[*]:0:5}) nor an existing file" >&2
            exit 2
        fi
    done
fi

"$repo/scripts/install-deps.sh" >&2
# The build speaks only when it builds something or fails.
log="$(mktemp)"
trap 'rm -f "$log"' EXIT
if ! (cd "$repo" && cmake --preset default && cmake --build --preset default) >"$log" 2>&1; then
    cat "$log" >&2
    exit 1
fi
if ! grep -q "no work to do" "$log"; then
    grep -v -e '^-- ' -e '^Preset CMake variables' -e '^  CMAKE_' -e '^$' "$log" >&2 || true
fi
rm -f "$log"
trap - EXIT

if (($# > 0)) && is_cli_command "$1"; then
    exec "$repo/build/default/bin/sonavel-cli" "$@"
fi
exec "$repo/build/default/bin/KESTRANE-Sonavel" "$@"
