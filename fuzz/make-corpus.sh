#!/bin/bash
# Seed corpora for the fuzz targets: the shared real-world archives, archives
# made here with Info-ZIP zip and 7-Zip, and their records and entry data cut
# out for the targets that take one record or one stream.
# Usage: make-corpus.sh OUTDIR
set -euo pipefail
out=${1:?usage: make-corpus.sh OUTDIR}
mkdir -p "$out"
out=$(cd "$out" && pwd)  # the packing below runs in another folder
here=$(cd "$(dirname "$0")" && pwd)
testdata=$(cd "$here/../../shared/testdata" 2>/dev/null && pwd || true)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

archives=$out/archives
mkdir -p "$archives"
if [ -n "$testdata" ]; then
  for f in "$testdata"/*; do
    case "$(head -c 2 "$f")" in PK) cp "$f" "$archives/shared-$(basename "$f")" ;; esac
  done
fi

# Small trees of text, binary and empty files, packed in several ways.
src=$work/src
mkdir -p "$src/docs/sub" "$src/empty dir"
seq 1 400 > "$src/docs/numbers.txt"
head -c 700 /dev/urandom > "$src/docs/sub/random.bin"
printf 'hello\n' > "$src/hello.txt"
: > "$src/empty.txt"
(
  cd "$src"
  zip -q -r -X "$archives/deflated.zip" .
  zip -q -r -X -0 "$archives/stored.zip" .
  zip -q -r -X -P fuzz "$archives/traditional.zip" .
  zip -q -r -X -fz "$archives/zip64.zip" .
  printf 'streamed' | zip -q -X "$archives/stream.zip" -
  7z a -bd -tzip -pfuzz -mem=AES256 "$archives/aes256.zip" . >/dev/null
  7z a -bd -tzip -pfuzz -mem=AES128 -mx=0 "$archives/aes128-stored.zip" hello.txt >/dev/null
  7z a -bd -tzip -mx=9 "$archives/7z-deflated.zip" . >/dev/null
)

# Per-record seeds, cut at every signature of the archives.
python3 - "$archives" "$out" <<'PY'
import os, struct, sys, zlib
archives, out = sys.argv[1], sys.argv[2]
dirs = {n: os.path.join(out, n) for n in
        ("central_header", "local_header", "end_record", "extra_field", "inflate",
         "traditional", "aes", "unshrink", "unreduce", "explode", "wildcard")}
for d in dirs.values():
    os.makedirs(d, exist_ok=True)
def put(kind, name, data):
    with open(os.path.join(dirs[kind], name), "wb") as f:
        f.write(data)
for name in sorted(os.listdir(archives)):
    data = open(os.path.join(archives, name), "rb").read()
    stem = os.path.splitext(name)[0]
    put("end_record", stem, data[-300:])
    i = data.find(b"PK\x01\x02")
    n = 0
    while i >= 0:
        put("central_header", f"{stem}-{n}", data[i:i + 300])
        nlen, xlen = struct.unpack_from("<HH", data, i + 28)
        extra = data[i + 46 + nlen:i + 46 + nlen + xlen]
        if extra:
            put("extra_field", f"{stem}-{n}", struct.pack("<HB", xlen, 1) + extra)
        i, n = data.find(b"PK\x01\x02", i + 4), n + 1
    i = data.find(b"PK\x03\x04")
    n = 0
    while i >= 0 and i + 30 <= len(data):
        put("local_header", f"{stem}-{n}", data[i:i + 300])
        flags, method = struct.unpack_from("<HH", data, i + 6)
        csize, usize = struct.unpack_from("<II", data, i + 18)
        nlen, xlen = struct.unpack_from("<HH", data, i + 26)
        body = data[i + 30 + nlen + xlen:][:min(csize, 60000)]
        size3 = struct.pack("<I", usize & 0xFFFFFF)[:3]
        if flags & 1 and method == 99:
            strength = 3 if b"\x01\x99" in data[i + 30 + nlen:i + 30 + nlen + xlen] else 1
            put("aes", f"{stem}-{n}", bytes([strength, 1, 7]) + struct.pack("<I", usize & 0xFFFFF) + body)
        elif flags & 1:
            put("traditional", f"{stem}-{n}", bytes([method == 8]) + struct.pack("<I", usize & 0xFFFFF) + body)
        elif method == 8:
            put("inflate", f"{stem}-{n}", struct.pack("<II", usize & 0xFFFFF, zlib.crc32(b"")) + body)
        elif method == 1:
            put("unshrink", f"{stem}-{n}", size3 + b"\0" + body)
        elif 2 <= method <= 5:
            put("unreduce", f"{stem}-{n}", size3 + bytes([method - 2]) + body)
        elif method == 6:
            put("explode", f"{stem}-{n}", size3 + bytes([flags & 6]) + body)
        i, n = data.find(b"PK\x03\x04", i + 4), n + 1
for n, (pattern, name) in enumerate([(b"*.txt", b"docs\\a.txt"), (b"*[abc]x", b"aax"),
                                     (b"[!a-c]?*", b"dir\\x"), (b"a*b*c*d", b"abcdabcd")]):
    put("wildcard", f"w{n}", pattern + b"\0" + name)
PY
# Whole archives feed the targets that open or extract one.
for kind in open_archive extract; do
  mkdir -p "$out/$kind"
  cp "$archives"/* "$out/$kind/"
done
rm -rf "$archives"
