#!/bin/sh
# Rebuilds the committed archive fixtures of the model tests with Info-ZIP zip.
# zip64-forced.zip: ZIP64 end record and locator, ZIP64 blocks in the headers
# (zip -fz), a folder entry and a UTF-8 name stored without flag bit 11.
set -e
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
mkdir sub
printf 'hello\n' > sub/a.txt
printf 'world world world\n' > 'b é.txt'
touch -d '2024-03-01 12:34:56' sub/a.txt 'b é.txt' sub
rm -f "$here/zip64-forced.zip"
LC_ALL=C.UTF-8 TZ=UTC zip -q -X -fz "$here/zip64-forced.zip" sub sub/a.txt 'b é.txt'
