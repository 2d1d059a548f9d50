#!/bin/sh
# Encrypted archives for the crypto suite, made with the machine's Info-ZIP
# zip and 7-Zip: plain.bin (random data over several 32 KiB blocks, then text)
# in traditional and AES entries, stored and deflated; an empty AES entry.
set -eu
out="$1"
password="$2"
rm -rf "$out"
mkdir -p "$out"
cd "$out"
head -c 100003 /dev/urandom > plain.bin
i=0
while [ $i -lt 400 ]; do echo "riga $i del testo in chiaro, ripetuta per la compressione"; i=$((i + 1)); done >> plain.bin

# Info-ZIP always sets flag bit 3 on encrypted entries (check byte from the
# time); 7-Zip leaves it clear (check byte from the CRC).
zip -q -X -0 -P "$password" trad_stored.zip plain.bin
zip -q -X -9 -P "$password" trad_deflated.zip plain.bin
zip -q -X -0 -P "$password" - plain.bin > trad_streamed.zip
7z a -bd -tzip -mem=ZipCrypto -mx=0 -p"$password" trad_crc_check.zip plain.bin > /dev/null
for bits in 128 192 256; do
  7z a -bd -tzip -mem=AES$bits -mx=0 -p"$password" aes${bits}_stored.zip plain.bin > /dev/null
  7z a -bd -tzip -mem=AES$bits -mx=5 -p"$password" aes${bits}_deflated.zip plain.bin > /dev/null
done
: > empty.bin
7z a -bd -tzip -mem=AES256 -p"$password" aes256_empty.zip empty.bin > /dev/null
touch stamp
