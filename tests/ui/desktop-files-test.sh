#!/usr/bin/env bash
# Installs the build's desktop files into a scratch prefix and checks them as desktops read them:
# the menu entry, the AppStream metadata, the icons at every size, the MIME types and the link
# that starts the program. Arguments: the build folder and the program folder below the prefix.
set -euo pipefail
build="$1"
program_dir="$2"
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
id=com.kestrane.Sonavel

cmake --install "$build" --component desktop --prefix "$prefix" >/dev/null
share="$prefix/share"
entry="$share/applications/$id.desktop"

desktop-file-validate "$entry"
appstreamcli validate --no-net "$share/metainfo/$id.metainfo.xml"

for size in 16 22 24 32 48 64 128 256; do
    icon="$share/icons/hicolor/${size}x${size}/apps/$id.png"
    # A PNG's width and height are the big-endian words at bytes 16 and 20.
    read -r -a header < <(od -An -tu1 -j16 -N8 "$icon")
    width=$(( (header[0] << 24) | (header[1] << 16) | (header[2] << 8) | header[3] ))
    height=$(( (header[4] << 24) | (header[5] << 16) | (header[6] << 8) | header[7] ))
    if [ "$width" -ne "$size" ] || [ "$height" -ne "$size" ]; then
        echo "$icon is ${width}x${height}, not ${size}x${size}" >&2
        exit 1
    fi
done

update-mime-database "$share/mime" >/dev/null 2>&1
grep -q '^[0-9]*:audio/x-kestrane-sonavel-playlist:\*\.ppl$' "$share/mime/globs2"
# Every type the entry opens is known to the desktop's MIME database or to our own package.
IFS=';' read -r -a types < <(sed -n 's/^MimeType=//p' "$entry")
for type in "${types[@]}"; do
    grep -qxF "$type" /usr/share/mime/types "$share/mime/types" || { echo "unknown MIME type $type" >&2; exit 1; }
done

grep -qx 'Exec=kestrane-sonavel %F' "$entry"
[ "$(realpath -m "$prefix/bin/kestrane-sonavel")" = "$(realpath -m "$prefix/$program_dir/KESTRANE-Sonavel")" ]
echo "desktop files valid"
