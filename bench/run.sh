#!/bin/bash
# Compares zipextract with Info-ZIP unzip, 7-Zip and bsdtar on the same
# archives, in one run: a ~300 MB file of mixed real data deflated, stored,
# encrypted with AES-256 (by 7z) and with the traditional cipher (by zip -P),
# ~20,000 small real files deflated, listing an archive of 100,000 entries,
# and 8 MiB of mixed real data shrunk and imploded. Prints the median wall
# time of each tool, the ratio of zipextract to the reference each goal
# names, and peak memory.
#
# Usage: bench/run.sh [RUNS] [CASE ...]
# (the release build goes to $BENCH_BUILD, default build/bench-release)
#   RUNS  measurements per tool and case (default 5)
#   CASE  deflated stored small list aes traditional shrink implode (default: all)
# Data are made once under $BENCH_DIR (default /tmp/tavix-bench) and reused.
set -euo pipefail
cd "$(dirname "$0")/.."
all_cases=(deflated stored small list aes traditional shrink implode)
runs=5
if [[ "${1:-}" =~ ^[1-9][0-9]*$ ]]; then
  runs=$1
  shift
fi
cases=("$@")
[ ${#cases[@]} -gt 0 ] || cases=("${all_cases[@]}")
for c in "${cases[@]}"; do
  if [[ " ${all_cases[*]} " != *" $c "* ]]; then
    echo "bench/run.sh: unknown case '$c' (cases: ${all_cases[*]})" >&2
    exit 2
  fi
done
selected() { [[ " ${cases[*]} " == *" $1 "* ]]; }

work="${BENCH_DIR:-/tmp/tavix-bench}"
build=${BENCH_BUILD:-build/bench-release}
password=bench-password  # a benchmark constant, not a secret

cmake --preset release -B "$build" > /dev/null
cmake --build "$build" -j2 --target zipextract make_legacy_archive > /dev/null
zx="$PWD/$build/tools/zipextract"
make_legacy="$PWD/$build/bench/make_legacy_archive"

mkdir -p "$work"
cd "$work"

# ---- data -------------------------------------------------------------------
# make_once FILE COMMAND...: unless FILE exists, runs COMMAND with {} standing
# for a temporary name that becomes FILE once COMMAND succeeded, so that an
# interrupted run never leaves a partial file for the next one to reuse.
make_once() {
  local file=$1 part="part-$1"
  shift
  [ -e "$file" ] && return 0
  rm -rf "$part"
  "${@//\{\}/$part}"
  mv "$part" "$file"
}

# Real files of every kind (libraries, text, images, ...) until ~300 MB.
concatenate_real_files() {
  find /usr/lib /usr/share -xdev -type f -size +0 -readable 2>/dev/null | sort |
    while read -r f; do cat "$f" 2>/dev/null; done | head -c 300000000 > "$1" || true
}
copy_small_files() {
  mkdir "$1"
  find /usr/share -xdev -type f -size -32k -readable 2>/dev/null | sort | head -20000 |
    tar -cf - -T - 2>/dev/null | tar -xf - -C "$1" || true
}
many_empty_files_archive() {
  rm -rf many && mkdir many
  for d in $(seq 0 99); do
    mkdir "many/d$d"
    (cd "many/d$d" && seq -f "f%g" 0 999 | xargs touch)
  done
  (cd many && zip -q -X -r -0 "../$1" .)
  rm -rf many
}
# Eight 1 MiB slices spread over big.bin, one entry each: libraries, text and
# media alike, as an old installer archive would hold.
slice_big_file() {
  mkdir "$1"
  for i in $(seq 0 7); do
    dd if=big.bin of="$1/part$i.bin" bs=1M skip=$((i * 37)) count=1 status=none
  done
}
# No tool at hand writes these methods: check what our encoder made with an
# independent decoder before timing anything on it.
legacy_archive() {  # method
  make_once "$1.zip" "$make_legacy" "$1" {} legacy/part*.bin
  if ! unzip -tqq "$1.zip" > /dev/null; then
    echo "bench/run.sh: unzip -t refuses $work/$1.zip; removed" >&2
    rm -f "$1.zip"
    exit 1
  fi
}

make_once big.bin concatenate_real_files {}
selected deflated && make_once big-deflated.zip zip -q -X {} big.bin
selected stored && make_once big-stored.zip zip -q -X -0 {} big.bin
if selected small; then
  make_once small copy_small_files {}
  make_once small.zip bash -c 'cd small && zip -q -X -r "../$1" .' _ {}
fi
if selected list; then
  make_once many.zip many_empty_files_archive {}
fi
selected aes && make_once big-aes256.zip 7z a -tzip -mem=AES256 -p"$password" -bso0 -bsp0 {} big.bin
selected traditional && make_once big-traditional.zip zip -q -X -P "$password" {} big.bin
if selected shrink || selected implode; then
  make_once legacy slice_big_file {}
  selected shrink && legacy_archive shrink
  selected implode && legacy_archive implode
fi

# Every input comes into the page cache the same way, by one sequential
# read: how a file was written decides the size of its cached pages, and
# reading small pages took three times as long here. Without this the archives
# zip wrote piece by piece would start behind cp's input.
for f in big.bin big-*.zip small.zip many.zip shrink.zip implode.zip; do
  [ -e "$f" ] || continue
  dd if="$f" iflag=nocache count=0 status=none
  cat "$f" > /dev/null
done

# ---- measuring --------------------------------------------------------------
declare -A T M
# measure CASE TOOL COMMAND...: runs the command $runs times with a fresh
# output folder "out"; T[CASE/TOOL] gets the median seconds, M[CASE/TOOL] the
# peak KiB. Wall time comes from the shell's clock, to the microsecond, for
# the cases that take a fraction of a second. A command that fails stops the
# benchmark: its time would be meaningless.
measure() {
  local key="$1/$2" times=() peak=0 start end m
  shift 2
  for _ in $(seq "$runs"); do
    rm -rf out && mkdir out
    sync
    start=$EPOCHREALTIME
    if ! /usr/bin/time -f "%M" -o time.txt "$@" > /dev/null 2> errors.txt; then
      echo "bench/run.sh: failed ($key): $*" >&2
      cat errors.txt >&2
      exit 1
    fi
    end=$EPOCHREALTIME
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.6f", b - a }')")
    m=$(tail -n 1 time.txt)
    [ "$m" -gt "$peak" ] && peak=$m
  done
  T[$key]=$(printf '%s\n' "${times[@]}" | sort -n | awk \
    '{ v[NR] = $1 } END { printf "%.3f", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }')
  M[$key]=$peak
}

rows() {  # case tool...
  local c=$1 tool
  shift
  for tool in "$@"; do
    printf '%-22s %-11s %9s s %9s KiB\n' "$c" "$tool" "${T[$c/$tool]}" "${M[$c/$tool]}"
  done
}

extract_case() {  # case archive
  measure "$1" zipextract "$zx" extract "$2" -d out --overwrite always
  measure "$1" unzip unzip -q -o "$2" -d out
  measure "$1" 7z 7z x -y -oout "$2"
  measure "$1" bsdtar bsdtar -xf "$2" -C out
  rows "$1" zipextract unzip 7z bsdtar
}

echo "runs per measurement: $runs; data in $work"
if selected deflated; then
  extract_case "deflated 300 MB" big-deflated.zip
fi
if selected stored; then
  extract_case "stored 300 MB" big-stored.zip
  measure "stored 300 MB" cp cp big.bin out/
  rows "stored 300 MB" cp
fi
if selected small; then
  extract_case "20,000 small files" small.zip
fi
if selected list; then
  c="list 100,000 entries"
  measure "$c" zipextract "$zx" list many.zip
  measure "$c" unzip unzip -l many.zip
  measure "$c" 7z 7z l many.zip
  measure "$c" bsdtar bsdtar -tf many.zip
  rows "$c" zipextract unzip 7z bsdtar
fi
if selected aes; then
  c="AES-256 300 MB"
  measure "$c" zipextract "$zx" extract big-aes256.zip -d out --overwrite always -p "$password"
  measure "$c" 7z 7z x -y -p"$password" -oout big-aes256.zip
  rows "$c" zipextract 7z
fi
if selected traditional; then
  c="traditional 300 MB"
  measure "$c" zipextract "$zx" extract big-traditional.zip -d out --overwrite always -p "$password"
  measure "$c" unzip unzip -q -o -P "$password" big-traditional.zip -d out
  rows "$c" zipextract unzip
fi
for method in shrink implode; do
  if selected $method; then
    c="$method 8 MiB"
    measure "$c" zipextract "$zx" extract $method.zip -d out --overwrite always
    measure "$c" unzip unzip -q -o $method.zip -d out
    rows "$c" zipextract unzip
  fi
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0) ? a / b : 0 }'; }
fastest() { awk -v a="$1" -v b="$2" 'BEGIN { print (a < b) ? a : b }'; }
goal() {  # text zipextract-seconds reference-seconds [limit]
  if [ $# -gt 3 ]; then
    printf '  %-52s %s (<= %s)\n' "$1" "$(ratio "$2" "$3")" "$4"
  else
    printf '  %-52s %s\n' "$1" "$(ratio "$2" "$3")"
  fi
}
echo
echo "goals (ratio of zipextract's median to the reference):"
d="deflated 300 MB"
selected deflated && goal "deflated: zipextract / faster of unzip, bsdtar" \
  "${T[$d/zipextract]}" "$(fastest "${T[$d/unzip]}" "${T[$d/bsdtar]}")" 1.00
s="stored 300 MB"
selected stored && goal "stored: zipextract / cp" "${T[$s/zipextract]}" "${T[$s/cp]}" 1.15
m="20,000 small files"
selected small && goal "small files: zipextract / unzip" "${T[$m/zipextract]}" "${T[$m/unzip]}" 1.00
l="list 100,000 entries"
selected list && goal "listing: zipextract / unzip" "${T[$l/zipextract]}" "${T[$l/unzip]}"
a="AES-256 300 MB"
selected aes && goal "AES-256: zipextract / 7z" "${T[$a/zipextract]}" "${T[$a/7z]}" 1.00
t="traditional 300 MB"
selected traditional && goal "traditional: zipextract / unzip" \
  "${T[$t/zipextract]}" "${T[$t/unzip]}" 1.00
for method in shrink implode; do
  selected $method && goal "$method: zipextract / unzip" \
    "${T[$method 8 MiB/zipextract]}" "${T[$method 8 MiB/unzip]}" 1.00
done
# The memory goal is for extraction, whose buffers are fixed; a listing holds
# the whole directory.
peak=0
for k in "${!M[@]}"; do
  [[ "$k" == */zipextract && "$k" != "$l/"* ]] && [ "${M[$k]}" -gt "$peak" ] && peak=${M[$k]}
done
[ "$peak" -gt 0 ] &&
  printf '  %-52s %s KiB (< 16384)\n' "peak memory of zipextract extracting" "$peak"
rm -rf out time.txt errors.txt
