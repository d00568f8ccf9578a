#!/usr/bin/env bash
# Makes the seed folder of fuzz_load from the image corpus: each file with a
# first byte that selects its extension in the fuzz target.
# Usage: fuzz/load_seeds.sh [CORPUS] [OUTPUT FOLDER]
set -euo pipefail
corpus=${1:-"$(dirname "$0")/../../shared/corpus"}
out=${2:-fuzz-corpus-load}
mkdir -p "$out"
n=0
while IFS= read -r -d '' f; do
  case "${f##*.}" in
    bmp) i=0 ;; dib) i=1 ;; jpg) i=2 ;; jpeg) i=3 ;; gif) i=4 ;; png) i=5 ;;
    tif) i=6 ;; tiff) i=7 ;; psd | psb) i=8 ;; pdd) i=9 ;; *) continue ;;
  esac
  { printf "\\x$(printf %02x $i)"; cat "$f"; } >"$out/seed-$n"
  n=$((n + 1))
done < <(find "$corpus" -type f -print0)
echo "$n seeds in $out"
