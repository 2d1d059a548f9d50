#!/bin/bash
# Compares zipextract with Info-ZIP unzip, 7-Zip and bsdtar on the same
# archives, in one run: a ~300 MB file of mixed real data deflated and
# stored, ~20,000 small real files deflated, and listing an archive of
# 100,000 entries. Prints the median wall time of each tool, the ratio of
# zipextract to the reference the goal names, and peak memory.
#
# Usage: bench/run.sh [RUNS]   (data are built once under $BENCH_DIR, default /tmp/tavix-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-5}"
work="${BENCH_DIR:-/tmp/tavix-bench}"
build=build/bench-release

cmake --preset release -B "$build" > /dev/null
cmake --build "$build" -j2 --target zipextract > /dev/null
zx="$PWD/$build/tools/zipextract"

mkdir -p "$work"
cd "$work"

# ---- data -------------------------------------------------------------------
if [ ! -f big.bin ]; then
  # Real files of every kind (libraries, text, images, ...) until ~300 MB.
  find /usr/lib /usr/share -xdev -type f -size +0 -readable 2>/dev/null | sort |
    while read -r f; do cat "$f" 2>/dev/null; done | head -c 300000000 > big.bin || true
fi
[ -f big-deflated.zip ] || zip -q -X big-deflated.zip big.bin
[ -f big-stored.zip ] || zip -q -X -0 big-stored.zip big.bin
if [ ! -f small.zip ]; then
  rm -rf small && mkdir small
  find /usr/share -xdev -type f -size -32k -readable 2>/dev/null | sort | head -20000 |
    tar -cf - -T - 2>/dev/null | tar -xf - -C small || true
  (cd small && zip -q -X -r ../small.zip .)
fi
if [ ! -f many.zip ]; then
  rm -rf many && mkdir many
  for d in $(seq 0 99); do
    mkdir "many/d$d"
    (cd "many/d$d" && seq -f "f%g" 0 999 | xargs touch)
  done
  (cd many && zip -q -X -r -0 ../many.zip .)
  rm -rf many
fi

# ---- measuring --------------------------------------------------------------
# measure NAME COMMAND...: runs the command $runs times with a fresh output
# folder "out"; prints "median-seconds peak-KiB".
measure() {
  local times=() peak=0 t m
  for _ in $(seq "$runs"); do
    rm -rf out && mkdir out
    sync
    /usr/bin/time -f "%e %M" -o time.txt "$@" > /dev/null 2>&1 || true
    read -r t m < time.txt
    times+=("$t")
    [ "$m" -gt "$peak" ] && peak=$m
  done
  printf '%s\n' "${times[@]}" | sort -n | awk -v peak="$peak" \
    '{ v[NR] = $1 } END { printf "%.3f %d\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2, peak }'
}

row() {  # case tool seconds peak-KiB
  printf '%-22s %-11s %9s s %9s KiB\n' "$1" "$2" "$3" "$4"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }

declare -A T M
bench_case() {  # case archive
  local c="$1" a="$2"
  read -r T["$c/zipextract"] M["$c/zipextract"] < <(measure "$zx" extract "$a" -d out --overwrite always)
  read -r T["$c/unzip"] M["$c/unzip"] < <(measure unzip -q -o "$a" -d out)
  read -r T["$c/7z"] M["$c/7z"] < <(measure 7z x -y -oout "$a")
  read -r T["$c/bsdtar"] M["$c/bsdtar"] < <(measure bsdtar -xf "$a" -C out)
  for tool in zipextract unzip 7z bsdtar; do row "$c" "$tool" "${T[$c/$tool]}" "${M[$c/$tool]}"; done
}

echo "runs per measurement: $runs; data in $work"
bench_case "deflated 300 MB" big-deflated.zip
bench_case "stored 300 MB" big-stored.zip
read -r T["stored 300 MB/cp"] M["stored 300 MB/cp"] < <(measure cp big.bin out/)
row "stored 300 MB" cp "${T[stored 300 MB/cp]}" "${M[stored 300 MB/cp]}"
bench_case "20,000 small files" small.zip
c="list 100,000 entries"
read -r T["$c/zipextract"] M["$c/zipextract"] < <(measure "$zx" list many.zip)
read -r T["$c/unzip"] M["$c/unzip"] < <(measure unzip -l many.zip)
read -r T["$c/7z"] M["$c/7z"] < <(measure 7z l many.zip)
read -r T["$c/bsdtar"] M["$c/bsdtar"] < <(measure bsdtar -tf many.zip)
for tool in zipextract unzip 7z bsdtar; do row "$c" "$tool" "${T[$c/$tool]}" "${M[$c/$tool]}"; done

fastest() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? a : b }'; }
echo
echo "goals (ratio of zipextract's median to the reference):"
d="deflated 300 MB"
printf '  %-52s %s (<= 1.00)\n' "deflated: zipextract / faster of unzip, bsdtar" \
  "$(ratio "${T[$d/zipextract]}" "$(fastest "${T[$d/unzip]}" "${T[$d/bsdtar]}")")"
s="stored 300 MB"
printf '  %-52s %s (<= 1.15)\n' "stored: zipextract / cp" "$(ratio "${T[$s/zipextract]}" "${T[$s/cp]}")"
m="20,000 small files"
printf '  %-52s %s (<= 1.00)\n' "small files: zipextract / unzip" \
  "$(ratio "${T[$m/zipextract]}" "${T[$m/unzip]}")"
l="list 100,000 entries"
printf '  %-52s %s\n' "listing: zipextract / unzip" "$(ratio "${T[$l/zipextract]}" "${T[$l/unzip]}")"
peak=0
for k in "${!M[@]}"; do
  [[ "$k" == */zipextract ]] && [ "${M[$k]}" -gt "$peak" ] && peak=${M[$k]}
done
printf '  %-52s %s KiB (< 16384)\n' "peak memory of zipextract" "$peak"
rm -rf out time.txt
