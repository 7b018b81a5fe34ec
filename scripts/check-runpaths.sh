#!/usr/bin/env bash
# Checks the run paths (DT_RPATH and DT_RUNPATH) of every ELF file below the given folders. An
# empty entry names the working folder at run time and a relative one a folder below it, so a
# library placed there would be loaded: only absolute and $ORIGIN-based entries pass. Lists each
# file with a run path; exits 1 when an entry is bad or no ELF file was found.
set -euo pipefail
[ $# -ge 1 ] || { echo "usage: $0 FOLDER..." >&2; exit 2; }

elf_files=0
bad=0
while IFS= read -r -d '' file; do
    head -c 4 "$file" 2>/dev/null | cmp -s - <(printf '\177ELF') || continue
    elf_files=$((elf_files + 1))
    paths=$(readelf -d "$file" 2>/dev/null | sed -n 's/.*(\(RPATH\|RUNPATH\)).*\[\(.*\)\]$/\2/p')
    [ -n "$paths" ] || continue
    while IFS= read -r path; do
        verdict=ok
        case ":$path:" in
        *::*) verdict="an empty entry (the working folder)" ;;
        esac
        IFS=: read -ra entries <<<"$path"
        for entry in "${entries[@]}"; do
            case "$entry" in
            /* | '$ORIGIN' | '$ORIGIN/'* | '${ORIGIN}' | '${ORIGIN}/'*) ;;
            *) verdict="a relative entry: $entry" ;;
            esac
        done
        echo "check-runpaths: $file: [$path] $verdict"
        [ "$verdict" = ok ] || bad=$((bad + 1))
    done <<<"$paths"
done < <(find "$@" -type f -print0)

echo "check-runpaths: $elf_files ELF files, $bad bad run paths"
[ "$elf_files" -gt 0 ] || { echo "check-runpaths: no ELF file found in $*" >&2; exit 1; }
[ "$bad" -eq 0 ]
