#!/usr/bin/env bash
# Measures tessly-cli batch: byte-identical to the steps run one by one,
# two cores against one, the overhead per file beyond the work, and peak
# memory against --jobs. Run it on a quiet machine:
#
#   bench/cli/batch_measure.sh [BUILD_CLI_DIR] [FILES] [SIZE]    # defaults: build/src/cli 100 2048
#
# It needs about FILES x 2 MB of space in $TMPDIR (JPEG sources, PNG outputs
# are removed after each run) and taskset, /usr/bin/time. The resize step
# goes to 2000 pixels wide, the largest the resize tool makes today.
set -euo pipefail
cli_dir=${1:-build/src/cli}
files=${2:-100}
size=${3:-2048}
cli=$(realpath "$cli_dir/tessly-cli")
work=$(mktemp -d "${TMPDIR:-/tmp}/tessly-batch-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"

cat > recipe.json <<'EOF'
{"steps": [{"tool": "seam-cut", "options": {"band": 10}},
           {"tool": "resize", "options": {"width": 2000, "type": "wrap-around"}},
           {"tool": "recolor", "options": {"mode": "curves", "curve-red": "0:0,128:150,255:255"}}]}
EOF
echo '{"steps": []}' > empty.json

echo "making $files sources of $size x $size ..."
mkdir -p src tiny
for i in $(seq 1 "$files"); do
  "$cli" clouds --width "$size" --height "$size" --seed "$i" "src/p$i.png" >/dev/null
  "$cli" convert --quality 90 "src/p$i.png" "src/p$i.jpg" >/dev/null
  rm "src/p$i.png"
done
"$cli" clouds --width 8 --height 8 --seed 1 tiny/t.png >/dev/null
for i in $(seq 1 1000); do cp tiny/t.png "tiny/t$i.png"; done
rm tiny/t.png

wall() { # seconds of a command, peak RSS in KiB on the second line
  /usr/bin/time -f "%e %M" -o time.txt "$@" >/dev/null 2>err.txt || { cat err.txt; exit 1; }
  cat time.txt
}

echo
n=$((files < 5 ? files : 5))
echo "== byte-identical: batch against the three commands one by one (first $n files)"
"$cli" batch --recipe recipe.json --out-dir out $(seq -f 'src/p%g.jpg' 1 "$n") >/dev/null
same=0
for i in $(seq 1 "$n"); do
  "$cli" seam-cut --band 10 "src/p$i.jpg" s1.png
  "$cli" resize --width 2000 --type wrap-around s1.png s2.png
  "$cli" recolor --mode curves --curve-red 0:0,128:150,255:255 s2.png chained.png
  cmp -s chained.png "out/p${i}_tile.png" && same=$((same + 1))
done
echo "identical: $same of $n"
rm -rf out s1.png s2.png chained.png

echo
echo "== $files files, one core against two (wall seconds, peak RSS KiB)"
read -r one rss1 < <(wall taskset -c 0 "$cli" batch --jobs 1 --recipe recipe.json --out-dir out src)
rm -rf out
read -r two rss2 < <(wall taskset -c 0,1 "$cli" batch --jobs 2 --recipe recipe.json --out-dir out src)
rm -rf out
read -r single rsss < <(wall "$cli" run recipe.json src/p1.jpg one.png)
echo "one core  (--jobs 1): ${one} s, peak ${rss1} KiB"
echo "two cores (--jobs 2): ${two} s, peak ${rss2} KiB"
echo "ratio two/one: $(echo "scale=3; $two / $one" | bc)"
echo "one picture through run: ${single} s, peak ${rsss} KiB"

echo
echo "== overhead per file beyond the work (the whole run less the time from each file's loading to its saved output)"
overhead() { # report.json -> ms per file
  python3 -c 'import json,sys; r=json.load(open(sys.argv[1])); w=sum(i["seconds"] for i in r["items"]); print("%.2f ms per file over %d files (run %.2f s, work %.2f s)" % ((r["seconds"]-w)*1000/r["files"], r["files"], r["seconds"], w))' "$1"
}
taskset -c 0 "$cli" batch --jobs 1 --recipe recipe.json --out-dir out --report big.json src >/dev/null
rm -rf out
echo "$files pictures of $size: $(overhead big.json)"
taskset -c 0 "$cli" batch --jobs 1 --recipe empty.json --out-dir out --report tiny.json tiny >/dev/null
rm -rf out
echo "1000 pictures of 8 x 8, no steps: $(overhead tiny.json)"
read -r tinywall _ < <(wall taskset -c 0 "$cli" batch --jobs 1 --recipe empty.json --out-dir out tiny)
rm -rf out
echo "  whole process, load and save included: ${tinywall} s for 1000 files"
