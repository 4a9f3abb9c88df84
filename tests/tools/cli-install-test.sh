#!/usr/bin/env bash
# Installs sonavel-cli into a scratch prefix and uses it as a shell user would: the command on PATH
# runs the program of the program folder, the manual page renders, and bash completes commands,
# options and option values. Argument: the build folder.
set -euo pipefail
build="$1"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --component cli --prefix "$prefix" >/dev/null
[ "$(PATH="$prefix/bin:$PATH" sonavel-cli --version)" = "sonavel-cli 1.0.0" ]
MANWIDTH=80 man -l "$prefix/share/man/man1/sonavel-cli.1" 2>/dev/null | grep -q "EXIT STATUS"

completions() {
    # shellcheck disable=SC1091
    PATH="$prefix/bin:$PATH" bash -c '
        source "$0"
        COMP_WORDS=("${@}"); COMP_CWORD=$(( ${#COMP_WORDS[@]} - 1 ))
        _sonavel_cli
        echo "${COMPREPLY[*]}"' "$prefix/share/bash-completion/completions/sonavel-cli" "$@"
}
[ "$(completions sonavel-cli pl)" = "play playlist" ]
[ "$(completions sonavel-cli play --sh)" = "--shuffle" ]
[ "$(completions sonavel-cli render --type 3)" = "32 33" ]
[ "$(completions sonavel-cli play --repeat t)" = "title" ]
echo "sonavel-cli installed and completed"
