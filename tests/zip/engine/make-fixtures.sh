#!/bin/bash
# Builds the engine's test archives with Info-ZIP zip, and Info-ZIP unzip's
# extraction of each as the reference output. Usage: make-fixtures.sh OUTDIR
set -euo pipefail
out="$1"
stamp="$out/.done-v5"
[ -f "$stamp" ] && exit 0
rm -rf "$out"
mkdir -p "$out/src" "$out/archives" "$out/unzip"
cd "$out/src"

# A small tree: text, binary, an empty file, an empty folder, a file of 70000
# bytes (three output blocks), and names with spaces.
mkdir -p docs/sub "empty dir" data
printf 'hello\n' > a.txt
: > empty.txt
seq 1 30000 > docs/numbers.txt
head -c 70000 /dev/zero | tr '\0' 'x' > docs/sub/seventy.bin
LC_ALL=C awk 'BEGIN { srand(7); for (i = 0; i < 200000; i++) printf "%c", int(rand() * 256) }' \
  > data/random.bin
printf 'spaced out\n' > "docs/with space.txt"
find . -exec touch -h -d '2021-03-04 05:06:08' {} +

z=../archives
zip -q -X -r -0 "$z/stored.zip" .
zip -q -X -r "$z/deflated.zip" .
zip -q -X -r -fz "$z/zip64.zip" .
zip -q -X -r "$z/comment.zip" . -z < <(printf 'archive comment\n.\n')
# Streaming input: zip cannot seek back, so the entry "-" carries a data descriptor.
cat docs/numbers.txt | zip -q -X - - | cat > "$z/stream.zip"
(cd docs && zip -q -X -r "../$z/docs-only.zip" .)
# Split into parts of 64 KiB: set.z01, set.z02, ... set.zip (not in unzip/).
mkdir -p "$out/split"
zip -q -X -r -s 64k "$out/split/set.zip" .
zip -q -X -r -fz -s 64k "$out/split/set64.zip" .
# Classic naming: the same parts as set.001, set.002, ... (each its own disk).
mkdir -p "$out/classic"
n=$(ls "$out"/split/set.z[0-9][0-9] | wc -l)
for ((i = 1; i <= n; i++)); do
  cp "$out/split/set.z$(printf %02d "$i")" "$out/classic/set.$(printf %03d "$i")"
done
cp "$out/split/set.zip" "$out/classic/set.$(printf %03d $((n + 1)))"
# Many entries with long names (short enough for Windows paths below the test
# folders): the central directory is larger than a part
# and runs over two part boundaries (zip moves a header that would be cut to
# the next part whole, so a cut header is hand-built in the tests).
mkdir -p "$out/longnames/src"
(
  cd "$out/longnames/src"
  pad=$(printf 'n%.0s' $(seq 1 100))
  for i in $(seq 1 800); do printf 'entry %d\n' "$i" > "$pad-$i.txt"; done
  find . -exec touch -h -d '2021-03-04 05:06:08' {} +
  zip -q -X -r -s 64k ../set.zip .
)
# Encrypted: the traditional cipher (deflated and stored), and AES-256.
(cd docs && zip -q -X -r -P sekret "../$z/traditional.zip" .)
(cd docs && zip -q -X -r -0 -P sekret "../$z/traditional-stored.zip" .)
(cd docs && 7z a -tzip -psekret -mem=AES256 "../$z/aes.zip" . > /dev/null)

for a in "$out"/archives/*.zip; do
  name=$(basename "$a" .zip)
  mkdir -p "$out/unzip/$name"
  case "$name" in
    aes) 7z x -psekret -o"$out/unzip/$name" "$a" > /dev/null ;;
    traditional*) unzip -q -o -P sekret "$a" -d "$out/unzip/$name" ;;
    *) unzip -q -o "$a" -d "$out/unzip/$name" ;;
  esac
done
touch "$stamp"
