#!/usr/bin/env bash
# Runs tessly-cli and wimplix-cli on hostile targets and sources (special
# files, empty and folder names, odd integers, huge or padded files) and
# prints one table row per case: exit code, first line of stderr, wall time
# and peak memory. Usage: bench/cli/hostile_inputs.sh [FOLDER WITH THE CLIS]
set -uo pipefail
bin=${1:-build/src/cli}
tessly=$(realpath "$bin/tessly-cli")
wimplix=$(realpath "$bin/wimplix-cli")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

"$tessly" demo d >/dev/null
cp d/sample.bmp good.bmp
mkfifo fifo.bmp fifo.png target-fifo.bmp target-fifo.gif
python3 -c "import socket; s = socket.socket(socket.AF_UNIX); s.bind('target-sock.png')"
[ "$(id -u)" = 0 ] && mknod target-dev.bmp c 1 3   # a second /dev/null
mkdir folder
echo old >private.gif && chmod 600 private.gif && ln -s private.gif link.gif
echo old >private.png && chmod 600 private.png && ln -s private.png link.png
# 1.4 GiB files (sparse) that declare small pictures: junk after the picture.
for ext in png jpg; do cp "d/sample.$ext" "padded.$ext"; truncate -s +1400M "padded.$ext"; done
# A PNG that declares 65535 x 65535 and holds no pixels.
python3 - <<'PY'
import struct, zlib
ihdr = struct.pack(">IIBBBBB", 65535, 65535, 8, 2, 0, 0, 0)
chunk = lambda t, d: struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d))
open("huge.png", "wb").write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", ihdr) + chunk(b"IEND", b""))
PY

row() {  # name, then the command
  local name=$1; shift
  local limit=${LIMIT:-5}
  local t0=$(date +%s.%N)
  /usr/bin/time -f "%M" -o mem.txt timeout "$limit" "$@" </dev/null >out.txt 2>err.txt
  local code=$? t1=$(date +%s.%N)
  local msg=$(head -c 300 err.txt | tr '\n' ' ' | sed "s#$work/##g; s/ *$//")
  [ $code = 124 ] && msg="(still blocked after $limit s, killed)"
  printf "| %s | %s | %s | %.2f s | %d MB |\n" "$name" "$code" "$msg" "$(echo "$t1 - $t0" | bc)" \
    $(( $(tail -1 mem.txt 2>/dev/null || echo 0) / 1024 ))
}
state() { stat -c '%F %a' "$1" 2>/dev/null; }

echo "| case | exit | stderr | time | memory |"
echo "|---|---|---|---|---|"
row "convert onto a FIFO" "$tessly" convert good.bmp target-fifo.bmp; echo "|  | | now: $(state target-fifo.bmp) | | |"
row "convert onto a socket" "$tessly" convert good.bmp target-sock.png; echo "|  | | now: $(state target-sock.png) | | |"
if [ -e target-dev.bmp ]; then
  row "convert onto a device node" "$tessly" convert good.bmp target-dev.bmp; echo "|  | | now: $(state target-dev.bmp) | | |"
fi
row "render onto a FIFO" "$wimplix" render --frames 2 good.bmp target-fifo.gif; echo "|  | | now: $(state target-fifo.gif) | | |"
row "render through a link to a 0600 GIF" "$wimplix" render --frames 2 good.bmp link.gif
echo "|  | | link: $(state link.gif), file: $(state private.gif) | | |"
row "convert through a link to a 0600 PNG" "$tessly" convert good.bmp link.png
echo "|  | | link: $(state link.png), file: $(state private.png) | | |"
row "info FIFO" "$tessly" info fifo.bmp
row "convert FIFO" "$tessly" convert fifo.png out.png
row "render FIFO" "$wimplix" render fifo.bmp out.gif
row "info folder" "$tessly" info folder
row "convert to \"\"" "$tessly" convert good.bmp ""; [ -e .bmp ] && echo "|  | | wrote .bmp | | |"
row "convert to folder/" "$tessly" convert good.bmp folder/; [ -e folder/.bmp ] && echo "|  | | wrote folder/.bmp | | |"
row "render to \"\"" "$wimplix" render --frames 2 good.bmp ""
row "--quality ' 50'" "$tessly" convert --quality " 50" good.bmp q1.jpg
row "--quality '+50'" "$tessly" convert --quality "+50" good.bmp q2.jpg
row "--quality '50 '" "$tessly" convert --quality "50 " good.bmp q3.jpg
row "help convert extra" "$tessly" help convert extra
row "list extra" "$tessly" list extra
row "info 65535 x 65535 PNG" "$tessly" info huge.png
LIMIT=60 row "info 1.4 GiB PNG of 256 x 256" "$tessly" info padded.png
LIMIT=60 row "convert 1.4 GiB PNG" "$tessly" convert padded.png p.bmp
LIMIT=60 row "info 1.4 GiB JPEG of 256 x 256" "$tessly" info padded.jpg
LIMIT=60 row "convert 1.4 GiB JPEG" "$tessly" convert padded.jpg j.bmp
