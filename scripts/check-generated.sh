#!/usr/bin/env bash
# Checks that the committed generated pictures are what their generators make now: the artwork
# of scripts/make-artwork.py and the desktop icons of scripts/make-icons.py, each made afresh in
# a scratch folder and compared byte for byte. Lists any that differ or that no generator makes.
set -euo pipefail
cd "$(dirname "$0")/.."
work=$(mktemp -d "${TMPDIR:-/tmp}/sfp-generated.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The artwork generator writes below the folder that holds its scripts/ folder.
mkdir -p "$work/scripts"
cp scripts/make-artwork.py "$work/scripts/"
python3 "$work/scripts/make-artwork.py" >/dev/null
python3 scripts/make-icons.py "$work/softfrontpanel/desktop/icons" >/dev/null
rm -rf "$work/scripts"

status=0
while IFS= read -r made; do
    file=${made#"$work/"}
    if ! cmp -s "$made" "$file"; then
        echo "check-generated: $file is not what its generator makes now"
        status=1
    fi
done < <(find "$work" -type f | sort)
while IFS= read -r file; do
    if [ ! -e "$work/$file" ]; then
        echo "check-generated: $file is committed, but no generator makes it"
        status=1
    fi
done < <(git ls-files softfrontpanel/desktop/icons)
[ "$status" -eq 0 ] && echo "check-generated: the committed artwork and icons are up to date"
exit "$status"
