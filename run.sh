#!/usr/bin/env bash
# Installs what is missing, builds, and starts the desktop program with the given files. When the
# first argument is a command of the headless front end (info, devices, play, render, playlist,
# help), that front end runs it instead. The program runs in the caller's folder, so relative file
# arguments name the caller's files.
set -euo pipefail
repo="$(cd "$(dirname "$0")" && pwd)"
"$repo/scripts/install-deps.sh" >&2
(
    cd "$repo"
    cmake --preset default >/dev/null
    cmake --build --preset default >&2
)
case "${1:-}" in
    info | devices | play | render | playlist | help | --help | -h)
        exec "$repo/build/default/bin/sonavel-cli" "$@"
        ;;
esac
exec "$repo/build/default/bin/KESTRANE-Sonavel" "$@"
