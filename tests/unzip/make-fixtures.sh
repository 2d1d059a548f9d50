#!/bin/bash
# Archives for the extraction-window tests, made with Info-ZIP zip.
# Usage: make-fixtures.sh OUTDIR
set -euo pipefail
out=$1
rm -rf "$out"
mkdir -p "$out/src/Dati/Livelli" "$out/src/Vuota"
cd "$out/src"
printf 'Tavix\r\n' > Leggimi.txt
printf 'livello uno\r\n' > Dati/Livelli/Uno.txt
seq 1 40000 > Dati/Numeri.txt
zip -q -X -r ../good.zip .
zip -q -X -0 ../stored.zip Leggimi.txt Dati/Numeri.txt
cd "$out"
# No entries: the end record alone.
printf 'PK\005\006\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000\000' > empty.zip
# End record cut off.
head -c $(($(stat -c %s good.zip) - 22)) good.zip > truncated.zip
# The first data byte of the stored Dati/Numeri.txt changed: its CRC fails,
# Leggimi.txt stays good. Offset: two local headers (30 bytes each, no extra
# field with -X), both names and Leggimi.txt's 7 bytes of data.
cp stored.zip badcrc.zip
printf '9' | dd of=badcrc.zip bs=1 seek=$((30 + 11 + 7 + 30 + 15)) conv=notrunc status=none
